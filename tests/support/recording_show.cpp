/*
 * Acts as a ShowPort that records the program's progress calls as short text lines for tests. Log
 * and pane calls are forwarded to the port that was current when it was made, or to a default
 * ShowPort when there was none. Recorded lines and main-log text are gathered under a mutex, so
 * calls from other threads can be kept while a test takes them. Take and TakeMainLog hand over
 * what has gathered and clear it.
 */
#include "support/recording_show.h"

namespace pio::test {

RecordingShow::RecordingShow() : previous_(ShowPortScope::Current()), scope_(this) {}
RecordingShow::~RecordingShow() = default;

std::vector<std::string> RecordingShow::Take() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  // The swap under the lock empties the record, so the next Take sees only lines kept afterwards.
  out.swap(shown_);
  return out;
}

std::string RecordingShow::TakeMainLog() {
  std::lock_guard<std::mutex> lock(mu_);
  std::string out;
  out.swap(main_log_);
  return out;
}

void RecordingShow::Keep(std::string line) {
  std::lock_guard<std::mutex> lock(mu_);
  shown_.push_back(std::move(line));
}

ShowPort& RecordingShow::Next() {
  // Used only when no port was current at construction.
  static ShowPort quiet;
  return previous_ ? *previous_ : quiet;
}

void RecordingShow::MainLog(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The text is both kept and forwarded. The lock is released before forwarding, so the next
    // port's work does not run while holding mu_.
    main_log_ += text;
  }
  Next().MainLog(text);
}
// Pane calls are forwarded but not recorded.
void RecordingShow::PaneLog(int pane, const std::string& text) { Next().PaneLog(pane, text); }
bool RecordingShow::PaneAtLineStart(int pane) { return Next().PaneAtLineStart(pane); }
void RecordingShow::FailureReasonShown(int pane, const std::string& line) { Next().FailureReasonShown(pane, line); }

void RecordingShow::ThreadInHand(const std::string& title) { Keep("thread " + title); }
void RecordingShow::VisitBegins() { Keep("begin"); }
void RecordingShow::VisitEnds() { Keep("end"); }
void RecordingShow::PostsFrom(int first, int last) {
  // For example, PostsFrom(3, 7) records "posts 3-7".
  Keep("posts " + std::to_string(first) + "-" + std::to_string(last));
}
void RecordingShow::PostInHand(std::string_view number) { Keep("post " + std::string(number)); }
// The elapsed time is the test clock's and left out: a test compares the posts.
void RecordingShow::PostsDone(int next, std::uint32_t) { Keep("done " + std::to_string(next)); }
void RecordingShow::LinkScan(int length) { Keep("link scan " + std::to_string(length)); }
void RecordingShow::LinkAt(int at) { Keep("link at " + std::to_string(at)); }
void RecordingShow::FetchingFile(bool fetching) { Keep(fetching ? "file" : "file done"); }
void RecordingShow::JobProgress(const std::string& name, int done, int total) {
  Keep("job " + name + " " + std::to_string(done) + "/" + std::to_string(total));
}
void RecordingShow::JobEnds() { Keep("job end"); }
// Reads the atomic limit_lifted without taking mu_.
bool RecordingShow::VisitLimitLifted() { return limit_lifted.load(); }
void RecordingShow::Attention() { Keep("attention"); }
void RecordingShow::CloseRequested() { Keep("close"); }

}  // namespace pio::test
