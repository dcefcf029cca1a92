// The tracked-thread patrol's two steps, callable on their own (tests, the worker loop).
#pragma once
#include <string>

namespace pio {

// One TM_WORK: the next Cache\*.cch in turn (wrapping at the end), visited by PatrolThread.
void PatrolNext();
// Visits one record file of Cache\ by name: size check, download, conversion, page, record;
// or ends the tracking (SKIP, DAT fallen, save folder gone).
void PatrolThread(const std::string& name);

}  // namespace pio
