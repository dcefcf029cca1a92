/*
 * Keeps a rolling list of alert lines in Cache\Alerts.txt. Each append rereads the file, adds its
 * line, drops the oldest beyond kKept and replace-writes the result, all under one mutex so two
 * appends cannot lose each other's line.
 */
#include "store/alert_log.h"

#include <mutex>

#include "store/data_file.h"

namespace pio {
namespace {

constexpr const char* kFile = "Alerts.txt";
constexpr std::size_t kKept = 100;
std::mutex g_mu;

}  // namespace

std::vector<std::string> RecentAlertLines() {
  std::vector<std::string> lines;
  const std::string text = ReadDataFile(FOLDER_CACHE, kFile).value_or("");
  // A final line with no trailing newline is not returned; AppendAlertLine ends every line it
  // writes with one.
  for (std::size_t from = 0, lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
    lines.push_back(text.substr(from, lf - from));
  return lines;
}

bool AppendAlertLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_mu);
  std::vector<std::string> lines = RecentAlertLines();
  lines.push_back(line);
  if (lines.size() > kKept) lines.erase(lines.begin(), lines.end() - kKept);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return ReplaceDataFile(FOLDER_CACHE, kFile, text);
}

}  // namespace pio
