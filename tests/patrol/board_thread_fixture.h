// A tracked thread of the fake BBS's board ("/test/read.cgi/board/123/", its dat at
// "/board/dat/123.dat") in a scratch data root, visited with the test's clock.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "patrol/patrol.h"
#include "patrol/patrol_fixture.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio::test {

class BoardThreadTest : public ::testing::Test {
 protected:
  static constexpr const char* kRecord = "20090105070305042.cch";
  static constexpr const char* kDatPath = "/board/dat/123.dat";

  ScratchDir scratch;
  FakeBbs bbs;
  WindowModel window;
  TestClock clock;
  TestServices services{&clock};

  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    SetTrackedListText("");
  }
  std::string ThreadUrl(const std::string& key) { return bbs.Url("/test/read.cgi/board/" + key + "/"); }
  // The thread as the search leaves it, titled `title` (its folder too).
  void Store(const std::string& title) {
    TrackedThreadRecord r;
    r.header.link_file = "20090101000000000.ita";
    r.header.thread_url = ThreadUrl("123");
    r.header.dat_url = bbs.Url(kDatPath);
    r.header.title = title;
    r.header.board_name = "テスト板";
    r.header.origin = ThreadOrigin::Search;
    r.header.folder = title;
    ASSERT_TRUE(WriteTrackedRecord(kRecord, r));
    AddTracked(r.header.thread_url);
  }
  // A visit the five-minute rule allows.
  void Visit() {
    clock.tick += 400000;
    PatrolThread(kRecord);
  }
};

}  // namespace pio::test
