// Where the patrol's visit in hand is and which downloads run, gathered from the show port's
// events for whoever shows it while it lasts (`pio status`, the console's progress line). Any
// thread may tell it and read it.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pio {

// Milliseconds of a clock that never goes back, for how long something has lasted.
std::int64_t SteadyMs();

struct VisitSnapshot {
  bool active = false;
  std::string title;            // Shift_JIS; empty until the visit names its thread
  std::time_t since = 0;        // wall clock
  std::int64_t started_ms = 0;  // SteadyMs
  // The conversion's posts: `converted` of them done up to `last`; 0 before it starts.
  int converted = 0, last = 0;
  // Linked files: the one in hand is `file`, of `files` counted so far.
  int file = 0, files = 0;
  std::uint64_t bytes = 0;  // downloaded by the visit so far, the transfer in hand included
};

struct DownloadSnapshot {
  bool active = false;
  std::int64_t started_ms = 0;
  std::uint64_t bytes = 0;
};

// A long job (the catalogue's build, an archive operation): `done` of `total` steps.
struct JobSnapshot {
  bool active = false;
  std::string name;             // Shift_JIS
  std::time_t since = 0;        // wall clock
  std::int64_t started_ms = 0;  // SteadyMs
  int done = 0, total = 0;
};

struct ProgressSnapshot {
  VisitSnapshot visit;
  JobSnapshot job;            // the longest-running job under way on any thread
  DownloadSnapshot download;  // the longest-running download under way on any thread
};

class ProgressBoard {
 public:
  void VisitBegins();
  void VisitEnds();
  void ThreadInHand(const std::string& title);
  void PostsFrom(int first, int last);
  void PostsDone(int next);
  void FileBegins();
  void FilesAhead(int count);
  void Downloading(std::uint64_t so_far, bool ended);
  // A job of the calling thread; one under a new name starts its time anew.
  void JobProgress(const std::string& name, int done, int total);
  void JobEnds();
  ProgressSnapshot Snapshot() const;

 private:
  mutable std::mutex mu_;
  VisitSnapshot visit_;
  std::thread::id visit_thread_;
  std::uint64_t visit_done_bytes_ = 0;  // of the visit's transfers already over
  std::map<std::thread::id, DownloadSnapshot> downloads_;
  std::map<std::thread::id, JobSnapshot> jobs_;
};

// The visit in progress for `pio status`, one line without its label (Shift_JIS): the thread,
// since when, posts converted of total, the linked file in hand, bytes so far.
std::string VisitProgressText(const VisitSnapshot& visit);
// The job under way for `pio status`, one line without its label (Shift_JIS): its name, since
// when, steps done of total.
std::string JobProgressText(const JobSnapshot& job);
// The console's progress line (Shift_JIS) at `now_ms` (SteadyMs): for a visit, a job or a
// download that has lasted `after_ms` or more, in that order; empty when there is none.
std::string ProgressLineText(const ProgressSnapshot& snapshot, std::int64_t now_ms, std::int64_t after_ms);
// "512 KB", "1.5 MB" (Shift_JIS digits are ASCII).
std::string ByteAmountText(std::uint64_t bytes);

}  // namespace pio
