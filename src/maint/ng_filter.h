// The NG image filter: byte lengths of the files in NG\, kept in Cache\gyaaaaa.ng and in
// memory. UpdateNgList, LoadNgList and IsNgSize are declared in maint/maint_jobs.h.
#pragma once
#include <cstdint>

namespace pio {

constexpr const char* kNgListFile = "gyaaaaa.ng";

// Number of entries a check compares against (0 = filtering off).
std::int32_t NgEntryCount();

// pio update-ng: the menu item's update of the list, on the main thread. Returns the exit
// status, 0.
int ConsoleUpdateNg();

}  // namespace pio
