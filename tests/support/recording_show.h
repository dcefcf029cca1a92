// A show port that keeps what a visit showed, as short lines in order ("posts 1-3", "post 2",
// "done 3", "thread T", "link scan 250", "file", ...), and answers whether the visit's time
// limit is lifted from `limit_lifted`. Log and pane lines go on to the port wired before, so a
// test still reads them where it did. It is the port of the test's thread for its lifetime
// (and of the workers started meanwhile). Any thread may call it.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/show_port.h"

namespace pio::test {

class RecordingShow : public ShowPort {
 public:
  RecordingShow();
  ~RecordingShow() override;
  RecordingShow(const RecordingShow&) = delete;
  RecordingShow& operator=(const RecordingShow&) = delete;

  std::atomic<bool> limit_lifted{false};
  // What was shown since the last call; emptied.
  std::vector<std::string> Take();
  // The main log's texts given through this port, run together; emptied.
  std::string TakeMainLog();

  void MainLog(const std::string& text) override;
  void PaneLog(int pane, const std::string& text) override;
  bool PaneAtLineStart(int pane) override;
  void FailureReasonShown(int pane, const std::string& line) override;
  void ThreadInHand(const std::string& title) override;
  void VisitBegins() override;
  void VisitEnds() override;
  void PostsFrom(int first, int last) override;
  void PostInHand(std::string_view number) override;
  void PostsDone(int next, std::uint32_t elapsed_ms) override;
  void LinkScan(int length) override;
  void LinkAt(int at) override;
  void FetchingFile(bool fetching) override;
  // "job NAME k/n", "job end".
  void JobProgress(const std::string& name, int done, int total) override;
  void JobEnds() override;
  bool VisitLimitLifted() override;
  void Attention() override;
  void CloseRequested() override;

 private:
  void Keep(std::string line);
  ShowPort* const previous_;
  ShowPortScope scope_;
  ShowPort& Next();
  std::mutex mu_;
  std::vector<std::string> shown_;
  std::string main_log_;
};

}  // namespace pio::test
