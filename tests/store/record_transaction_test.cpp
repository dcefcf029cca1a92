#include "store/record_transaction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/store_port.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

std::vector<std::string> g_failures;
void NoteFailure(const std::string& what, const std::string&) { g_failures.push_back(what); }

class RecordTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateDataFolders(); }
  test::ScratchDir scratch_;
};

// Two threads change the same record at once, one its header in place and one its body by
// appending (with a header field of its own): every change of both is in the record.
TEST_F(RecordTransactionTest, ConcurrentChangesAreNotLost) {
  TrackedThreadRecord start;
  ASSERT_TRUE(WriteTrackedRecord("a.cch", start));
  constexpr int kEach = 300;
  std::atomic<int> ready{0};
  auto start_together = [&ready] {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
  };
  std::thread header_writer([&] {
    start_together();
    for (int i = 0; i < kEach; ++i) {
      TrackedRecordTransaction record("a.cch", RecordRead::Header);
      ASSERT_TRUE(record);
      ++record.header().res_count;
      ASSERT_TRUE(record.CommitHeader());
    }
  });
  std::thread body_writer([&] {
    start_together();
    for (int i = 0; i < kEach; ++i) {
      TrackedRecordTransaction record("a.cch", RecordRead::Whole);
      ASSERT_TRUE(record);
      record.body() += "<" + std::to_string(i) + ">";
      ++record.header().last_dat_size;
      ASSERT_TRUE(record.CommitAppend());
    }
  });
  header_writer.join();
  body_writer.join();

  std::optional<TrackedThreadRecord> end = ReadTrackedRecord("a.cch");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->header.res_count, kEach);
  EXPECT_EQ(end->header.last_dat_size, kEach);
  std::string body;
  for (int i = 0; i < kEach; ++i) body += "<" + std::to_string(i) + ">";
  EXPECT_EQ(end->body, body);
  EXPECT_EQ(end->header.body_length, static_cast<std::int32_t>(body.size()));
}

// A transaction on a record that is not there (or is shorter than its header) says so, and
// none of its commits writes a file.
TEST_F(RecordTransactionTest, MissingRecordIsNeverWritten) {
  test::WriteNative("Cache/short.cch", std::string(503, '\0'));
  for (const char* name : {"none.cch", "short.cch"}) {
    for (RecordRead read : {RecordRead::Header, RecordRead::Whole}) {
      TrackedRecordTransaction record(name, read);
      EXPECT_FALSE(record) << name;
      EXPECT_FALSE(record.CommitHeader()) << name;
      EXPECT_FALSE(record.CommitHeaderOrWhole()) << name;
      EXPECT_FALSE(record.CommitAppend()) << name;
      EXPECT_FALSE(record.CommitWhole()) << name;
    }
  }
  EXPECT_FALSE(test::ExistsNative("Cache/none.cch"));
  EXPECT_EQ(test::ReadNative("Cache/short.cch"), std::string(503, '\0'));
}

// A commit that cannot write says so once, also when it tried a second form of the write.
TEST_F(RecordTransactionTest, FailedWriteIsLoggedOnce) {
  using Commit = bool (TrackedRecordTransaction::*)();
  const struct Case {
    const char* name;
    Commit commit;
  } cases[] = {{"header", &TrackedRecordTransaction::CommitHeader},
               {"header or whole", &TrackedRecordTransaction::CommitHeaderOrWhole},
               {"append", &TrackedRecordTransaction::CommitAppend},
               {"whole", &TrackedRecordTransaction::CommitWhole}};
  const std::string path = scratch_.path() + "/Cache/a.cch";
  StorePort port;
  port.failure_reason = NoteFailure;
  for (const Case& c : cases) {
    TrackedThreadRecord r;
    r.body = "body";
    ASSERT_TRUE(WriteTrackedRecord("a.cch", r));
    g_failures.clear();
    {
      StorePortScope noted(&port);
      TrackedRecordTransaction record("a.cch", RecordRead::Whole);
      ASSERT_TRUE(record) << c.name;
      record.body() += " more";
      // A folder where the file was: neither an in-place write nor a replace goes through.
      ASSERT_EQ(::unlink(path.c_str()), 0);
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
      EXPECT_FALSE((record.*c.commit)()) << c.name;
    }
    EXPECT_EQ(g_failures, std::vector<std::string>{"記録書き込み失敗"}) << c.name;
    ASSERT_EQ(::rmdir(path.c_str()), 0);
  }
}

}  // namespace
}  // namespace pio
