/*
 * Loads and stores the follow settings as name=value lines in Cache\Follow.ini. One mutex is held
 * around each file read and each replace-write, so within this process a read never meets a write
 * half done.
 */
#include "store/follow_settings.h"

#include <mutex>

#include "store/data_file.h"

namespace pio {
namespace {

constexpr const char* kFile = "Follow.ini";
std::mutex g_mu;  // a read never meets a write of this process half done

// Only the exact value "on" is true; "On", "1" or an empty value all read as off.
bool OnOff(const std::string& value) { return value == "on"; }
const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

FollowSettings CurrentFollowSettings() {
  std::lock_guard<std::mutex> lock(g_mu);
  FollowSettings s;
  const std::string text = ReadDataFile(FOLDER_CACHE, kFile).value_or("");
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    // Setting from past the LF ends the loop after the last line, whether or not the file ends
    // with an LF.
    from = end + 1;
    // Dropping the CR lets the CRLF lines StoreFollowSettings writes read back the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    // A repeated follow, alerts or on_alert line overrides the earlier one, while each non-empty
    // word line adds another word.
    if (name == "follow") s.follow = OnOff(value);
    else if (name == "alerts") s.alerts = OnOff(value);
    else if (name == "word" && !value.empty()) s.alert_words.push_back(value);
    else if (name == "on_alert") s.on_alert = value;
  }
  return s;
}

bool StoreFollowSettings(const FollowSettings& s) {
  std::string text = std::string("follow=") + OnOff(s.follow) + "\r\nalerts=" + OnOff(s.alerts) + "\r\n";
  for (const std::string& word : s.alert_words) text += "word=" + word + "\r\n";
  text += "on_alert=" + s.on_alert + "\r\n";
  // The lock covers only the write; the text is built before it.
  std::lock_guard<std::mutex> lock(g_mu);
  return ReplaceDataFile(FOLDER_CACHE, kFile, text);
}

}  // namespace pio
