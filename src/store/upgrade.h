// One-time conversion of the files left by an older version (settings below 16).
#pragma once

namespace pio {

// Converts Cache\ in place according to the old settings file's version. Does not close any
// dialog; the caller does.
void UpgradeStore();

}  // namespace pio
