// The visit's progress as gathered from the show port's events: what the status and the
// progress line say, which thread's downloads a visit counts, and when the line shows.
#include "runtime/visit_progress.h"

#include <gtest/gtest.h>

#include <thread>

#include "patrol/post_draft.h"

namespace pio {
namespace {

// Events from a single thread build up the visit, and a download made by a second thread stays
// outside it.
TEST(VisitProgressTest, AVisitsFiguresFromItsEvents) {
  ProgressBoard board;
  // With no visit begun the text is the idle phrase.
  EXPECT_EQ(VisitProgressText(board.Snapshot().visit), "いまはしてないよ");
  board.VisitBegins();
  board.ThreadInHand("スレ");
  // First new post 11, last post 40.
  board.PostsFrom(11, 40);  // ten posts were converted before
  board.FilesAhead(3);
  // The snapshot below counts this as 12 posts converted.
  board.PostsDone(13);
  // Each FileBegins moves on to the next file, so two calls give file 2 of the 3 announced by
  // FilesAhead.
  board.FileBegins();
  board.Downloading(0, false);
  board.Downloading(2048, false);
  // Within one file only its latest count is kept, so the first file adds 4096 bytes and not 0 +
  // 2048 + 4096.
  board.Downloading(4096, true);
  board.FileBegins();
  board.Downloading(1024 * 1024, false);
  // "-" does not replace the title, so the visit still reads "スレ" below.
  board.ThreadInHand("-");  // the dat's download is over; the visit keeps its thread
  // Another helper's download is no part of the visit.
  std::thread([&] { board.Downloading(500 * 1024 * 1024, false); }).join();

  const ProgressSnapshot s = board.Snapshot();
  EXPECT_TRUE(s.visit.active);
  EXPECT_EQ(s.visit.title, "スレ");
  EXPECT_EQ(s.visit.converted, 12);
  EXPECT_EQ(s.visit.last, 40);
  EXPECT_EQ(s.visit.file, 2);
  EXPECT_EQ(s.visit.files, 3);
  // The last count of each file is added up: 4096 + 1048576 = 1052672 bytes, which the text shows
  // as "1.0 MB".
  EXPECT_EQ(s.visit.bytes, 4096u + 1024 * 1024);
  const std::string text = VisitProgressText(s.visit);
  EXPECT_EQ(text.rfind("【スレ】 ", 0), 0u) << text;
  EXPECT_NE(text.find("から レス12/40 リンク先2/3 1.0 MB"), std::string::npos) << text;

  board.VisitEnds();
  // The visit ends, but the 500 MiB download from the other thread is still counted as a download
  // under way.
  EXPECT_FALSE(board.Snapshot().visit.active);
  // The other helper's download still runs, as the longest one under way.
  EXPECT_TRUE(board.Snapshot().download.active);
}

TEST(VisitProgressTest, AJobByThreadItsTimeFromItsLatestName) {
  ProgressBoard board;
  EXPECT_FALSE(board.Snapshot().job.active);
  EXPECT_EQ(JobProgressText(board.Snapshot().job), "いまはしてないよ");
  board.JobProgress("確認", 0, 10);
  // The first report of a name sets the start time, and a later report under the same name keeps
  // it.
  const std::int64_t first = board.Snapshot().job.started_ms;
  board.JobProgress("確認", 4, 10);
  JobSnapshot j = board.Snapshot().job;
  EXPECT_TRUE(j.active);
  EXPECT_EQ(j.started_ms, first);
  EXPECT_EQ(j.done, 4);
  const std::string text = JobProgressText(j);
  EXPECT_EQ(text.rfind("確認 ", 0), 0u) << text;
  EXPECT_NE(text.find("から 4/10"), std::string::npos) << text;
  // Another thread's job ending leaves this one.
  std::thread([&] {
    board.JobProgress("他", 1, 2);
    board.JobEnds();
  }).join();
  EXPECT_EQ(board.Snapshot().job.name, "確認");
  // A new name replaces the job, its name and its total.
  board.JobProgress("削除", 0, 3);
  EXPECT_EQ(board.Snapshot().job.name, "削除");
  EXPECT_EQ(board.Snapshot().job.total, 3);
  board.JobEnds();
  EXPECT_FALSE(board.Snapshot().job.active);
}

// ProgressLineText shows an item only once it has run for at least the given 2000 ms, and prefers
// a visit over a job and a job over a download. The visit starts at 1000, so at 2999 (1999 ms in)
// the line is empty and at 3000 it reads "2秒". The download at 4500 has run 3500 ms and shows
// "3秒", whole seconds cut down.
TEST(VisitProgressTest, TheLineShowsWhatHasLastedLongEnough) {
  ProgressSnapshot visit;
  visit.visit.active = true;
  visit.visit.title = "T";
  visit.visit.started_ms = 1000;
  // Ten bytes still show as "1 KB" in the line.
  visit.visit.bytes = 10;
  ProgressSnapshot download;
  // Active, started at 1000 ms, 1572864 bytes shown as "1.5 MB".
  download.download = {true, 1000, 3 * 1024 * 1024 / 2};
  ProgressSnapshot job;
  job.job = {true, "カタログ作成", 0, 1000, 120, 4000};
  ProgressSnapshot job_and_download = job;
  job_and_download.download = download.download;
  ProgressSnapshot visit_and_job = visit;
  visit_and_job.job = job.job;
  ProgressSnapshot more_files_than_counted = visit;
  // A file number past the count raises the count to match, so the line shows "リンク先4/4".
  more_files_than_counted.visit.file = 4;
  more_files_than_counted.visit.files = 2;
  struct Case {
    const char* name;
    ProgressSnapshot snapshot;
    std::int64_t now_ms;
    std::string line;
  };
  const Case cases[] = {
      {"nothing under way", ProgressSnapshot(), 99999, ""},
      {"a visit not yet long", visit, 2999, ""},
      {"a visit long enough", visit, 3000, "巡回中【T】 1 KB 2秒"},
      {"a download long enough", download, 4500, "ダウンロード中 1.5 MB 3秒"},
      {"more files than counted", more_files_than_counted, 5000, "巡回中【T】 リンク先4/4 1 KB 4秒"},
      {"a job not yet long", job, 2500, ""},
      {"a job long enough", job, 3000, "カタログ作成中 120/4000 2秒"},
      {"a job before a download", job_and_download, 3000, "カタログ作成中 120/4000 2秒"},
      {"a visit before a job", visit_and_job, 3000, "巡回中【T】 1 KB 2秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProgressLineText(c.snapshot, c.now_ms, 2000), c.line);
  }
}

TEST(VisitProgressTest, TheDraftCountsTheFilesAVisitIsAboutToFetch) {
  struct Case {
    const char* text;
    int files;
  };
  const Case cases[] = {
      {"", 0},
      {"名無し<><>日付<> ttp://a.example/x.jpg と http://b.example/y.PNG <>\n", 2},
      {"h<><>d<> tp://a.example/z.zip ttp://a.example/page.html http://a.example/dir/ <>\n", 1},
      {"a<><>d<> ttp://a.example/1.gif <>\nb<><>d<> ttp://a.example/2.jpeg ttp://a.example/3.jpeg <>\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Drafts the whole text from offset 0 with a default CommandWatch, and counts only the links
    // found.
    EXPECT_EQ(DraftNewPosts(c.text, 0, CommandWatch{}).links.size(), static_cast<std::size_t>(c.files));
  }
}

}  // namespace
}  // namespace pio
