// The recent alerts, one line each, in Cache\Alerts.txt (a file an older version never reads).
#pragma once
#include <string>
#include <vector>

namespace pio {

// Adds a line (no line break in it) and keeps the last 100; replace-written, so a reader sees
// the list before or after. False when it could not be written.
[[nodiscard]] bool AppendAlertLine(const std::string& line);
// The lines kept, oldest first.
std::vector<std::string> RecentAlertLines();

}  // namespace pio
