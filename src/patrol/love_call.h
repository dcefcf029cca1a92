// Remote commands the user posts into a tracked thread.
#pragma once
#include <string>

namespace pio {

// Result codes of ParseLoveCall.
constexpr int LOVE_CALL_NONE = 0;  // not tested (option off, or not the master's post)
constexpr int LOVE_CALL_SKIP = 1;
constexpr int LOVE_CALL_SURE = 2;
constexpr int LOVE_CALL_CLOSE = 3;
constexpr int LOVE_CALL_NOT_SAGE = 101;
constexpr int LOVE_CALL_NO_PHRASE = 102;
constexpr int LOVE_CALL_NO_COMMAND = 103;
constexpr int LOVE_CALL_BAD_URL = 104;

// Reads a command from a post's raw mail and body fields; SURE registers the thread.
int ParseLoveCall(const std::string& mail, const std::string& body);

// The conversion's check of one post (raw fields as split from the dat line). When the
// option is on and `name` equals the master signature of the settings: announces the post
// with the thread `title` in the main log, beeps, runs ParseLoveCall and logs its answer.
// Returns its code, or LOVE_CALL_NONE when the post was not tested.
int CheckLoveCall(const std::string& title, const std::string& name, const std::string& mail, const std::string& body);

}  // namespace pio
