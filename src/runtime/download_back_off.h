// Downloads held back after they failed by their size bound or their deadline: a broken or
// hostile server (a body inflating to gigabytes, one that drips) would otherwise cost the
// whole bound at every visit. Kept in memory only, by a key the caller chooses.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/http.h"

namespace pio {

class DownloadBackOff {
 public:
  explicit DownloadBackOff(std::uint32_t hold_ms) : hold_ms_(hold_ms) {}

  // True while `key` failed that way less than the hold's length ago (program time, `now`
  // from the tick count). `first` is set when this is the first time the hold keeps the
  // download back, so that it is told once.
  bool Held(const std::string& key, std::uint32_t now, bool& first);
  // A download of `key` ended with `failure`: one over the size bound or past the deadline
  // starts a hold, anything else ends one.
  void Note(const std::string& key, HttpFailure failure, std::uint32_t now);

 private:
  struct Hold {
    std::uint32_t since = 0;
    bool told = false;
  };
  const std::uint32_t hold_ms_;
  std::mutex mu_;
  std::map<std::string, Hold> holds_;
};

}  // namespace pio
