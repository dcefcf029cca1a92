// The options the 420-byte settings block has no room for: following a series to its next
// part, the alerts, their words and the command an alert runs. Kept in Cache\Follow.ini, a
// file an older version never reads, so the block keeps its meaning for it.
#pragma once
#include <string>
#include <vector>

namespace pio {

struct FollowSettings {
  bool follow = true;   // a data folder without the file follows series
  bool alerts = false;  // and has no alerts
  std::vector<std::string> alert_words;
  // The user's command for an alert, its words separated by spaces; run without a shell.
  std::string on_alert;

  bool operator==(const FollowSettings&) const = default;
};

// The settings as the file holds them now; the defaults when it is missing. Lines the
// program does not know are passed over.
FollowSettings CurrentFollowSettings();
// Replace-writes the file (crash-safe): a reader sees the old settings or the new.
[[nodiscard]] bool StoreFollowSettings(const FollowSettings& settings);

}  // namespace pio
