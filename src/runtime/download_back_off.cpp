/*
 * Keeps per-key holds in a mutex-guarded map: Note starts or clears a hold, and Held reports it
 * and drops it once it has expired.
 */
#include "runtime/download_back_off.h"

namespace pio {

bool DownloadBackOff::Held(const std::string& key, std::uint32_t now, bool& first) {
  std::lock_guard<std::mutex> lock(mu_);
  first = false;
  auto it = holds_.find(key);
  if (it == holds_.end()) return false;
  // Unsigned subtraction still gives the elapsed ticks when the 32-bit tick count wraps between
  // `since` and `now`.
  if (now - it->second.since >= hold_ms_) {
    holds_.erase(it);
    return false;
  }
  first = !it->second.told;
  it->second.told = true;
  return true;
}

void DownloadBackOff::Note(const std::string& key, HttpFailure failure, std::uint32_t now) {
  std::lock_guard<std::mutex> lock(mu_);
  if (failure == HttpFailure::TooLarge || failure == HttpFailure::Timeout) holds_[key] = Hold{now, false};
  else holds_.erase(key);
}

}  // namespace pio
