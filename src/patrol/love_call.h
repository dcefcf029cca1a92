// Remote commands the user posts into a tracked thread.
#pragma once
#include <string>
#include <string_view>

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

// A command as a post's text gives it, before anything is done about it.
struct LoveCall {
  int code = LOVE_CALL_NONE;  // SURE: `address` is to be registered
  std::string address;

  bool operator==(const LoveCall&) const = default;
};
// Reads a command from a post's raw mail and body fields. SURE stands for an address that
// looks like a thread's; whether it is one is known only once it is registered.
LoveCall ReadLoveCall(std::string_view mail, std::string_view body);

// Reads a command from a post's raw mail and body fields; SURE registers the thread.
int ParseLoveCall(const std::string& mail, const std::string& body);

// What a visit does about the master's post in the thread `title`: announces it in the main
// log, beeps, registers the thread of a SURE (BAD_URL when that fails) and logs the answer.
// Returns the command's final code.
int ActOnLoveCall(const std::string& title, const LoveCall& call);

// The conversion's check of one post (raw fields as split from the dat line). When the
// option is on and `name` equals the master signature of the settings: ActOnLoveCall.
// Returns its code, or LOVE_CALL_NONE when the post was not tested.
int CheckLoveCall(const std::string& title, const std::string& name, const std::string& mail, const std::string& body);

}  // namespace pio
