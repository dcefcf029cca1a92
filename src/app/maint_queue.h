// The version check on its way to the commander, for the menu and for a front end without it.
#pragma once
#include <functional>

#include "maint/maint_jobs.h"

namespace pio {

// The menu's "バージョンうpチェック": its line in the log, then TM_VERSION_CHECK, under which the
// commander asks the version server and hands the reply to `then` (on the commander); without
// `then`, to the main window, which offers a newer version. False when no commander runs.
bool QueueVersionCheck(std::function<void(const VersionReply&)> then = nullptr);

}  // namespace pio
