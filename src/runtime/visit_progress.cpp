/*
 * Gathers what the helpers are doing onto one mutex-guarded board: a single visit owned by the
 * thread that began it, plus one download and one job per thread. Snapshot copies the visit and
 * picks the download and job running longest. The text functions turn a snapshot into status lines
 * and into one progress line.
 */
#include "runtime/visit_progress.h"

#include <cstdio>

#include "platform/clock.h"

namespace pio {
namespace {

// Wall-clock time of day as HH:MM:SS, for example 09:05:03.
std::string Local(std::time_t t) {
  const platform::LocalTime lt = platform::LocalTimeAt(static_cast<std::int64_t>(t));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", lt.hour, lt.minute, lt.second);
  return text;
}

std::string Of(int done, int total) { return std::to_string(done) + "/" + std::to_string(total); }

// The visit's figures, as both the status and the progress line give them.
std::string Figures(const VisitSnapshot& v) {
  std::string out;
  if (v.last > 0) out += " レス" + Of(v.converted, v.last);
  // The total is never below the current file number: file 5 with 3 files ahead shows 5/5.
  if (v.files > 0 || v.file > 0) out += " リンク先" + Of(v.file, v.files < v.file ? v.file : v.files);
  out += " " + ByteAmountText(v.bytes);
  return out;
}

}  // namespace

std::int64_t SteadyMs() { return platform::RealMs(); }

void ProgressBoard::VisitBegins() {
  std::lock_guard<std::mutex> lock(mu_);
  visit_ = VisitSnapshot();
  visit_.active = true;
  visit_.since = std::time(nullptr);
  // Steady milliseconds time the progress line; the wall-clock `since` is only displayed.
  visit_.started_ms = SteadyMs();
  // Only this thread's files and downloads count toward the visit.
  visit_thread_ = std::this_thread::get_id();
  visit_done_bytes_ = 0;
}

void ProgressBoard::VisitEnds() {
  std::lock_guard<std::mutex> lock(mu_);
  visit_ = VisitSnapshot();
}

void ProgressBoard::ThreadInHand(const std::string& title) {
  std::lock_guard<std::mutex> lock(mu_);
  // "-" marks the end of the thread's download; the visit keeps its name until it ends.
  if (visit_.active && title != "-") visit_.title = title;
}

void ProgressBoard::PostsFrom(int first, int last) {
  std::lock_guard<std::mutex> lock(mu_);
  // Posts before `first` count as converted, so PostsFrom(11, 20) shows 10/20.
  visit_.converted = first > 0 ? first - 1 : 0;
  visit_.last = last;
}

void ProgressBoard::PostsDone(int next) {
  std::lock_guard<std::mutex> lock(mu_);
  // `next` is the post after the last one converted, so 15 means 14 done; zero or less leaves the
  // count unchanged.
  if (next > 0) visit_.converted = next - 1;
}

void ProgressBoard::FileBegins() {
  std::lock_guard<std::mutex> lock(mu_);
  if (visit_.active && std::this_thread::get_id() == visit_thread_) ++visit_.file;
}

void ProgressBoard::FilesAhead(int count) {
  std::lock_guard<std::mutex> lock(mu_);
  if (visit_.active && count > 0) visit_.files += count;
}

void ProgressBoard::Downloading(std::uint64_t so_far, bool ended) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::thread::id self = std::this_thread::get_id();
  const bool visits = visit_.active && self == visit_thread_;
  if (ended) {
    downloads_.erase(self);
    if (visits) {
      // Finished downloads add up in visit_done_bytes_, and a running download adds its bytes on
      // top: 300 KB done plus 50 KB in hand shows 350 KB.
      visit_done_bytes_ += so_far;
      visit_.bytes = visit_done_bytes_;
    }
    return;
  }
  DownloadSnapshot& d = downloads_[self];
  // The clock starts once per download, and the entry is erased at the end, so the next download
  // starts afresh.
  if (!d.active) {
    d.active = true;
    d.started_ms = SteadyMs();
  }
  d.bytes = so_far;
  if (visits) visit_.bytes = visit_done_bytes_ + so_far;
}

void ProgressBoard::JobProgress(const std::string& name, int done, int total) {
  std::lock_guard<std::mutex> lock(mu_);
  JobSnapshot& j = jobs_[std::this_thread::get_id()];
  // A new name on the same thread restarts the job's clock; the same name only updates the counts.
  if (!j.active || j.name != name) {
    j.active = true;
    j.name = name;
    j.since = std::time(nullptr);
    j.started_ms = SteadyMs();
  }
  j.done = done;
  j.total = total;
}

void ProgressBoard::JobEnds() {
  std::lock_guard<std::mutex> lock(mu_);
  jobs_.erase(std::this_thread::get_id());
}

ProgressSnapshot ProgressBoard::Snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  ProgressSnapshot s;
  s.visit = visit_;
  for (const auto& [thread, d] : downloads_)
    if (!s.download.active || d.started_ms < s.download.started_ms) s.download = d;
  for (const auto& [thread, j] : jobs_)
    if (!s.job.active || j.started_ms < s.job.started_ms) s.job = j;
  return s;
}

std::string ByteAmountText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  char text[32];
  // Below 1 MiB the size is rounded up to whole KB, so 1 byte shows 1 KB and 0 shows 0 KB; from 1
  // MiB on it is shown in MB with one decimal.
  if (bytes < kMiB) std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  else std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / kMiB);
  return text;
}

std::string VisitProgressText(const VisitSnapshot& v) {
  if (!v.active) return "いまはしてないよ";
  return "【" + (v.title.empty() ? std::string("?") : v.title) + "】 " + Local(v.since) + "から" + Figures(v);
}

std::string JobProgressText(const JobSnapshot& j) {
  if (!j.active) return "いまはしてないよ";
  return j.name + " " + Local(j.since) + "から " + Of(j.done, j.total);
}

std::string ProgressLineText(const ProgressSnapshot& s, std::int64_t now_ms, std::int64_t after_ms) {
  // A part shows only once it has run for `after_ms`. The visit comes first, then a job, then a
  // download; an empty string means none of them qualifies.
  if (s.visit.active && now_ms - s.visit.started_ms >= after_ms)
    return "巡回中【" + (s.visit.title.empty() ? std::string("?") : s.visit.title) + "】" + Figures(s.visit) + " " +
           std::to_string((now_ms - s.visit.started_ms) / 1000) + "秒";
  if (s.job.active && now_ms - s.job.started_ms >= after_ms)
    return s.job.name + "中 " + Of(s.job.done, s.job.total) + " " + std::to_string((now_ms - s.job.started_ms) / 1000) +
           "秒";
  if (s.download.active && now_ms - s.download.started_ms >= after_ms)
    return "ダウンロード中 " + ByteAmountText(s.download.bytes) + " " +
           std::to_string((now_ms - s.download.started_ms) / 1000) + "秒";
  return std::string();
}

}  // namespace pio
