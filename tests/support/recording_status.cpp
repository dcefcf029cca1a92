/*
 * Keeps a job's status lines, notices and questions in three lists behind one mutex, and answers
 * each question from a queue that Answer fills. Lines, Told and Asked return copies, so a test may
 * read them while a job is still calling in.
 */
#include "support/recording_status.h"

namespace pio::test {

void RecordingStatus::Status(const std::string& line) {
  std::lock_guard<std::mutex> lock(mu_);
  lines_.push_back(line);
}

void RecordingStatus::Tell(const Notice& notice) {
  std::lock_guard<std::mutex> lock(mu_);
  told_.push_back(notice);
}

bool RecordingStatus::Ask(const Notice& question) {
  std::lock_guard<std::mutex> lock(mu_);
  asked_.push_back(question);
  // With nothing queued the question is answered no, and it is still recorded in asked_.
  if (answers_.empty()) return false;
  bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

void RecordingStatus::Answer(bool yes) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.push_back(yes);
}

std::vector<std::string> RecordingStatus::Lines() {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

std::vector<Notice> RecordingStatus::Told() {
  std::lock_guard<std::mutex> lock(mu_);
  return told_;
}

std::vector<Notice> RecordingStatus::Asked() {
  std::lock_guard<std::mutex> lock(mu_);
  return asked_;
}

}  // namespace pio::test
