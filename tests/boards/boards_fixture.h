// Shared set-up of the board-patrol suites: a scratch data root with its folders, the test UI,
// a test clock, the commander's and TainakaRitsu's queues, and builders of board records
// and list entries.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/thread_queue.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"
#include "support/ui_model.h"

namespace pio::test {

// Program time that moves only when a test says so; local time advances 1 ms per reading so
// record stamps stay distinct. The wall clock starts at the real one, so the dates a server
// of the tests sends are not in its future.
class TestClock : public platform::ClockSource {
 public:
  std::uint32_t tick = 5'000'000;
  std::int64_t unix_time = static_cast<std::int64_t>(std::time(nullptr));
  std::uint32_t Tick() override { return tick; }
  std::int64_t UnixTime() override { return unix_time; }
  platform::LocalTime Local() override {
    ++ms_;
    return platform::LocalTime{2009,
                               1,
                               5,
                               7,
                               static_cast<int>(ms_ / 60000 % 60),
                               static_cast<int>(ms_ / 1000 % 60),
                               static_cast<int>(ms_ % 1000)};
  }

 private:
  long long ms_ = 0;
};

// Everything a board-patrol test needs, installed for the test's lifetime.
class BoardsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Messages posted so far to a worker, in order (taken off its queue).
  std::vector<ThreadMessage> Drain(Worker worker);
  // The TainakaRitsu pane as written so far.
  std::string RitsuPane();

  ScratchDir scratch_;
  TestUi ui_;  // the test thread's UI from construction to destruction
  TestClock clock_;
  TestServices services_{&clock_};
  std::shared_ptr<MessageQueue> commander_, ritsu_;
};

// A ".ita" board record.
BoardRecord BoardRecordFor(const std::string& board_url, const std::string& title,
                           const std::vector<std::string>& keywords, const std::vector<std::string>& ng = {});
// One ita.bbs entry's bytes.
std::string BoardListEntryBytes(const std::string& title, const std::string& board_url);
// Cache\ names with a given suffix, sorted.
std::vector<std::string> CacheFiles(const std::string& suffix);

}  // namespace pio::test
