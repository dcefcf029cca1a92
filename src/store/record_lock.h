// Record files are written by several threads (patrol, commander, search, dialogs). Every
// read-modify-write of one record file holds that file's lock, so no update is lost.
#pragma once
#include <mutex>
#include <string>

namespace pio {

// Lock for the record file `name` in Cache\ (for example "20090105070305042.cch").
std::unique_lock<std::mutex> LockRecord(const std::string& name);

}  // namespace pio
