// How a job talks to whoever started it, in the job's own terms: the line that says where it
// is, a message the user acknowledges, a yes/no question. The Windows program shows these in
// the job's dialog and in message boxes, the console on its output; the job knows neither.
// A port shows only what it overrides: the base class says nothing and answers no.
#pragma once
#include <string>

namespace pio {

// The caption of the character's own messages.
inline constexpr const char* kPioTitle = "ピオ";

struct Notice {
  std::string text;
  std::string title = kPioTitle;
  bool warning = false;  // something went wrong; shown with the warning sign
};

class StatusPort {
 public:
  virtual ~StatusPort() = default;
  // Where the job is, one line that replaces the last ("実行中...", the item in hand, "完了").
  virtual void Status(const std::string&) {}
  // A message the user acknowledges before the job goes on.
  virtual void Tell(const Notice&) {}
  // A yes/no question; true for yes. Unanswered, or a front end that cannot ask: no.
  virtual bool Ask(const Notice&) { return false; }
};

}  // namespace pio
