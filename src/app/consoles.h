// The debug window "Show": the check boxes that pause the patrols and the main window's box
// that shows it. Its control ids are in ui/control_ids.h, the log writers in runtime/.
#pragma once

namespace pio {

// Timer 2 / timer 3 follow the debug window's "Ritsu" / "Konata" boxes.
void ApplyRitsuCheckbox();
void ApplyKonataCheckbox();
// Shows or hides the debug window after the main window's "Debug" box.
void ShowDebugWindowPerCheckbox();

}  // namespace pio
