/*
 * Implements the shared board-patrol fixture: SetUp gives each test a later program tick, creates
 * the data folders, empties the tracked list and opens the two worker queues, which TearDown
 * destroys before emptying the list again. Drain takes what a test's code posted off one of those
 * queues. BoardRecordFor and BoardListEntryBytes build the records and entries that tests compare
 * byte for byte, and CacheFiles lists Cache files in a fixed order.
 */
#include "boards_fixture.h"

#include <algorithm>

#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/tracked_list.h"
#include "ui/control_ids.h"

namespace pio::test {

void BoardsTest::SetUp() {
  // Program time only moves forward across tests: the search remembers its last pass.
  static std::uint32_t next_tick = 5'000'000;
  // The static counter survives from test to test, so the first test runs at tick 5,000,000, the
  // next at 15,000,000, and so on.
  clock_.tick = next_tick;
  next_tick += 10'000'000;
  CreateDataFolders();
  SetTrackedListText("");
  commander_ = CreateWorkerQueue(Worker::NagatoYuki);
  ritsu_ = CreateWorkerQueue(Worker::TainakaRitsu);
}

void BoardsTest::TearDown() {
  DestroyWorkerQueue(Worker::NagatoYuki);
  DestroyWorkerQueue(Worker::TainakaRitsu);
  SetTrackedListText("");
}

std::vector<ThreadMessage> BoardsTest::Drain(Worker worker) {
  std::shared_ptr<MessageQueue>& q = worker == Worker::NagatoYuki ? commander_ : ritsu_;
  std::vector<ThreadMessage> out;
  ThreadMessage m;
  while (q->Size() > 0 && q->Get(m)) out.push_back(m);
  return out;
}

std::string BoardsTest::RitsuPane() { return ui_.GetText(ui::Slot::Show, debug_ids::kRitsuPane); }

BoardRecord BoardRecordFor(const std::string& board_url, const std::string& title,
                           const std::vector<std::string>& keywords, const std::vector<std::string>& ng) {
  BoardRecord r;
  r.board_url = board_url;
  r.subject_url = board_url + "subject.txt";
  r.board_title = title;
  // Words beyond the record's fixed slots are dropped, and unfilled slots keep the record's
  // defaults.
  for (std::size_t i = 0; i < keywords.size() && i < r.keywords.size(); ++i) r.keywords[i] = keywords[i];
  for (std::size_t i = 0; i < ng.size() && i < r.ng_words.size(); ++i) r.ng_words[i] = ng[i];
  return r;
}

std::string BoardListEntryBytes(const std::string& title, const std::string& board_url) {
  BoardListEntry e;
  e.board_title = title;
  e.board_url = board_url;
  return e.Bytes();
}

std::vector<std::string> CacheFiles(const std::string& suffix) {
  std::vector<std::string> names = platform::ListFilesWithSuffix("Cache", suffix);
  // Sorted so that tests can index names and compare them whatever order the listing returns.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pio::test
