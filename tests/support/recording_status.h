// A status port that keeps what a job told it: its status lines, its messages and its
// questions (answered from a queue, no when it is empty). Any thread may call it.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/status_port.h"

namespace pio::test {

class RecordingStatus : public StatusPort {
 public:
  void Status(const std::string& line) override;
  void Tell(const Notice& notice) override;
  bool Ask(const Notice& question) override;

  // Answers for the next questions, oldest first.
  void Answer(bool yes);
  std::vector<std::string> Lines();
  std::vector<Notice> Told();
  std::vector<Notice> Asked();

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
  std::vector<Notice> told_, asked_;
  std::deque<bool> answers_;
};

}  // namespace pio::test
