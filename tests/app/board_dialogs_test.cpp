// The registration dialogs between their controls and the board jobs, and the board jobs
// queued on the commander under the dialogs' and the menu's messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "app/board_dialog.h"
#include "app/board_queue.h"
#include "app/commander.h"
#include "app/thread_dialog.h"
#include "runtime/messages.h"
#include "runtime/thread_queue.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/recording_ui.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

using ui::Slot;

// Builds one board-list entry with only its title and URL set. Concatenating such byte strings
// forms a whole list.
std::string ListEntry(const std::string& title, const std::string& board_url) {
  BoardListEntry entry;
  entry.board_title = title;
  entry.board_url = board_url;
  return entry.Bytes();
}

// Keeps only the message numbers, in posted order, and drops the worker. Posts here may go to
// either queue.
std::vector<unsigned> Numbers(const std::vector<test::Posted>& posted) {
  std::vector<unsigned> out;
  for (const test::Posted& p : posted) out.push_back(p.msg);
  return out;
}

// Both the NagatoYuki and TainakaRitsu queues exist, so posts to either succeed. The tracked list
// is emptied before and after each test, so registrations start from no tracked threads.
class RegistrationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    SetTrackedListText("");
    CreateWorkerQueue(Worker::NagatoYuki);
    CreateWorkerQueue(Worker::TainakaRitsu);
    test::TakePosted();
  }
  void TearDown() override {
    test::TakePosted();
    SetTrackedListText("");
  }
  // The commander's share: every queued message handled in turn, as its loop does; their
  // numbers.
  std::vector<unsigned> RunCommander() {
    std::shared_ptr<MessageQueue> queue = WorkerQueue(Worker::NagatoYuki);
    Commander commander;
    std::vector<unsigned> handled;
    ThreadMessage m;
    // Size is checked first, so Get is called only when a message is waiting.
    while (queue->Size() > 0 && queue->Get(m)) {
      EXPECT_TRUE(commander.Handle(m));
      handled.push_back(m.msg);
    }
    return handled;
  }
  // Each call returns only pane lines written since the previous call.
  std::string YukiPane() { return ui.TakeText(Slot::Show, debug_ids::kYukiPane); }

  test::ScratchDir dir;
  test::RecordingUi ui;
};

TEST_F(RegistrationDialogs, BoardTitleShowsOnlyForAnExactListAddress) {
  const std::string list = ListEntry("VIP", "http://ex.2ch.net/vip/");
  ui.SetText(Slot::Ita, ita_dialog::kAddress, "http://ex.2ch.net/vip/");
  ShowBoardTitle(list);
  // The title shows only when the address equals a listed board URL exactly. A longer address
  // clears it.
  EXPECT_EQ(ui.LastText(Slot::Ita, ita_dialog::kBoardTitle), "VIP");
  ui.SetText(Slot::Ita, ita_dialog::kAddress, "http://ex.2ch.net/vip/x");
  ShowBoardTitle(list);
  EXPECT_EQ(ui.LastText(Slot::Ita, ita_dialog::kBoardTitle), "");
  // With no list in memory the shown title is left as it is.
  ui.SetText(Slot::Ita, ita_dialog::kBoardTitle, "VIP");
  ShowBoardTitle("");
  // The history has three writes: the two earlier ShowBoardTitle results and the test's own
  // SetText. The call with an empty list added none.
  EXPECT_EQ(ui.History(Slot::Ita, ita_dialog::kBoardTitle).size(), 3u);
}

TEST_F(RegistrationDialogs, RegisterReadsEveryEditAndClosesOnlyWhenRegistered) {
  ui.SetText(Slot::Ita, ita_dialog::kAddress, "http://live.2ch.net/news/");
  ui.SetText(Slot::Ita, ita_dialog::kBoardTitle, "ニュース速報");
  EXPECT_FALSE(OnBoardRegisterClicked());  // no first keyword
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].caption, "vip");
  EXPECT_EQ(ui.Boxes()[0].type, ui::MB_OK_);
  // rfind from position 0 checks that the box text starts with this message; more text may follow
  // it.
  EXPECT_EQ(ui.Boxes()[0].text.rfind("入力項目が不十分か、板URL間違ってるよ。", 0), 0u);

  // The NG word is 16 full-width characters, one more than the 15 the refusal names, so
  // registration is refused even though a first keyword is set.
  ui.SetText(Slot::Ita, ita_dialog::kNgWords[0], "一二三四五六七八九十百千万億兆京");
  ui.SetText(Slot::Ita, ita_dialog::kKeywords[0], "一");
  EXPECT_FALSE(OnBoardRegisterClicked());
  ASSERT_EQ(ui.Boxes().size(), 2u);
  EXPECT_EQ(ui.Boxes()[1].caption, "ピオ");
  EXPECT_EQ(ui.Boxes()[1].text, "マスター、検索キーワードとNGワードは半角30文字（全角15文字）までにしてね。");

  ui.SetText(Slot::Ita, ita_dialog::kNgWords[0], "");
  // Keywords 1 to 3 become "b", "c" and "d", so the fourth keyword is checked as "d".
  for (int i = 1; i < 4; ++i)
    ui.SetText(Slot::Ita, ita_dialog::kKeywords[i], std::string(1, static_cast<char>('a' + i)));
  ui.SetText(Slot::Ita, ita_dialog::kNgWords[1], "除外");
  // Posts from the refused attempts are discarded, so only the successful registration's posts are
  // compared.
  test::TakePosted();
  ASSERT_TRUE(OnBoardRegisterClicked());
  // The box count stays at 2, so the successful registration showed no box.
  EXPECT_EQ(ui.Boxes().size(), 2u);
  const std::set<std::string> files = test::NamesIn("Cache");
  std::string written;
  // The record is found by its .ita suffix, because its file name is not known in advance.
  for (const std::string& name : files)
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ita") written = *ReadDataFile(FOLDER_CACHE, name);
  const BoardRecord record = BoardRecord::Parse(written);
  EXPECT_EQ(record.board_url, "http://live.2ch.net/news/");
  EXPECT_EQ(record.board_title, "ニュース速報");
  EXPECT_EQ(record.keywords[0], "一");
  EXPECT_EQ(record.keywords[3], "d");
  EXPECT_EQ(record.ng_words[0], "");
  EXPECT_EQ(record.ng_words[1], "除外");
  // A successful registration posts a list refresh and then a work request, in that order.
  EXPECT_EQ(Numbers(test::TakePosted()), (std::vector<unsigned>{TM_REFRESH_LIST, TM_WORK}));
}

// Each dialog event must post exactly these messages in this order. A reload updates the board
// table, frees and reloads the list, and then looks the title up again.
TEST_F(RegistrationDialogs, BoardDialogAsksTheCommanderInOrder) {
  struct Case {
    void (*action)();
    std::vector<unsigned> asked;
  } cases[] = {
      {OnBoardDialogOpened, {TM_LOAD_BOARD_LIST}},
      {OnBoardAddressChanged, {TM_FIND_BOARD_TITLE}},
      {ReloadBoardList, {TM_UPDATE_BOARD_TABLE, TM_FREE_BOARD_LIST, TM_LOAD_BOARD_LIST, TM_FIND_BOARD_TITLE}},
      {OnBoardDialogClosing, {TM_FREE_BOARD_LIST}},
  };
  for (const Case& c : cases) {
    c.action();
    EXPECT_EQ(Numbers(test::TakePosted()), c.asked);
  }
}

// This fixture adds a served thread page and a cached list whose single entry is the served /news/
// board, so a typed thread address can resolve both its title and its board.
class ThreadDialog : public RegistrationDialogs {
 protected:
  void SetUp() override {
    RegistrationDialogs::SetUp();
    // The body is served only at the address with "1" appended, so every title fetch counts
    // against that one path.
    address_ = bbs_.Url("/test/read.cgi/news/1234567890/");
    bbs_.SetBody("/test/read.cgi/news/1234567890/1", "<html><head><title>テストスレ</title></head></html>",
                 "text/html");
    ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "ita.bbs", ListEntry("ニュース速報", bbs_.Url("/news/")), 0));
  }
  // Type sets the address, posts the change, and drains every resulting message before returning.
  void Type(const std::string& address) {
    ui.SetText(Slot::Sure, sure_dialog::kAddress, address);
    OnThreadAddressChanged();
    RunCommander();
  }
  std::string Shown(int id) { return ui.LastText(Slot::Sure, id); }

  test::FakeBbs bbs_;
  std::string address_;
};

// Typed faster than the commander handles the requests: each key posts one, and all of them
// would find the finished address in the box. Only the last change's request fetches; a change
// made after it has been handled fetches again.
TEST_F(ThreadDialog, RequestsQueuedBehindALaterChangeFetchNothing) {
  // Each prefix posts one request, and every one of them finds the full address in the box by the
  // time it is handled.
  for (std::size_t n = 1; n <= address_.size(); ++n) {
    ui.SetText(Slot::Sure, sure_dialog::kAddress, address_.substr(0, n));
    OnThreadAddressChanged();
  }
  const std::vector<unsigned> handled = RunCommander();
  // One message is handled per typed character, plus one more that the single fetch posted.
  ASSERT_EQ(handled.size(), address_.size() + 1);  // and the download's byte count
  // Only one of the address_.size() queued requests reached the server.
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/1234567890/1"), 1u);
  EXPECT_EQ(Shown(sure_dialog::kTitle), "テストスレ");
  EXPECT_EQ(Shown(sure_dialog::kBoardTitle), "ニュース速報");

  Type(address_);
  // A change made after the queue has drained fetches again, bringing the count to 2.
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/1234567890/1"), 2u);
}

TEST_F(ThreadDialog, AnIncompleteAddressClearsTheTitleAndKeepsTheBoard) {
  Type(address_);
  ASSERT_EQ(Shown(sure_dialog::kBoardTitle), "ニュース速報");
  // Without its last character the address is no longer a complete thread form, so the title is
  // cleared while the board title stays.
  Type(address_.substr(0, address_.size() - 1));
  EXPECT_EQ(Shown(sure_dialog::kTitle), "");
  EXPECT_EQ(Shown(sure_dialog::kBoardTitle), "ニュース速報");
  // Registering with an incomplete address is refused with a plain OK box.
  EXPECT_FALSE(OnThreadRegisterClicked());
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].caption, "vip");
  EXPECT_EQ(ui.Boxes()[0].type, ui::MB_OK_);
  // An address of no known board clears it.
  bbs_.SetBody("/test/read.cgi/other/55/1", "<title>よそのスレ</title>", "text/html");
  // The thread's board is not in the cached list, so its title is found but the board title is
  // cleared.
  Type(bbs_.Url("/test/read.cgi/other/55/"));
  EXPECT_EQ(Shown(sure_dialog::kTitle), "よそのスレ");
  EXPECT_EQ(Shown(sure_dialog::kBoardTitle), "");
}

TEST_F(ThreadDialog, ATrackedThreadIsRegisteredAgainOnlyOnYes) {
  Type(address_);
  // The first registration of an untracked thread succeeds without asking anything.
  ASSERT_TRUE(OnThreadRegisterClicked());
  EXPECT_TRUE(ui.Boxes().empty());
  // The next box is answered No, so the repeated registration is refused after a yes/no question.
  ui.Answer(ui::ID_NO);
  EXPECT_FALSE(OnThreadRegisterClicked());
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(ui.Boxes()[0].text, "そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?");
  EXPECT_EQ(ui.Boxes()[0].type, ui::MB_YESNO_);
  ui.Answer(ui::ID_YES);
  // On Yes the registration goes through, with no further box.
  EXPECT_TRUE(OnThreadRegisterClicked());
  EXPECT_EQ(ui.Boxes().size(), 2u);
  std::size_t records = 0;
  for (const std::string& name : test::NamesIn("Cache")) records += name.find(".cch") != std::string::npos;
  // Only names containing ".cch" are counted. Exactly one proves the forced registration replaced
  // the record rather than adding a second one.
  EXPECT_EQ(records, 1u);  // the thread's record is replaced, never doubled
}

// A front end without the dialogs queues the jobs under the same messages: the commander
// writes the same lines, and the outcome comes back.
TEST_F(RegistrationDialogs, QueuedJobsRunUnderTheDialogsMessages) {
  // The menu fetch points at port 1 on the loopback address, so both board-list jobs report
  // NotFetched.
  setenv("PIO_MENU_URL", "http://127.0.0.1:1/bbstable.html", 1);
  std::optional<BoardListUpdate> update, moved;
  // The outer optional tells apart a callback that never ran from one that ran with no title.
  std::optional<std::optional<ThreadTitle>> found;
  ASSERT_TRUE(QueueBoardListUpdate([&](BoardListUpdate u) { update = u; }));
  ASSERT_TRUE(QueueBoardMoves([&](BoardListUpdate u) { moved = u; }));
  // The address stops at the board directory with no thread number, so no title is looked for.
  ASSERT_TRUE(QueueThreadTitle("http://127.0.0.1:1/test/read.cgi/news/", [&](const auto& f) { found = f; }));
  EXPECT_EQ(RunCommander(), (std::vector<unsigned>{TM_UPDATE_BOARD_TABLE, TM_BOARD_MOVE, TM_FETCH_THREAD_TITLE}));
  EXPECT_EQ(update, BoardListUpdate::NotFetched);
  EXPECT_EQ(moved, BoardListUpdate::NotFetched);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, std::nullopt);  // not the complete thread form
  // The failed fetch's reason, on a line of its own, is the fetch's; the rest are the commander's.
  std::string pane = YukiPane();
  // Each failure line is removed from its marker through its CRLF, because its reason text comes
  // from the fetch. What remains must match the commander's lines exactly.
  for (std::size_t at; (at = pane.find("板一覧取得失敗")) != std::string::npos;)
    pane.erase(at, pane.find("\r\n", at) + 2 - at);
  EXPECT_EQ(pane,
            "板一覧を更新...\r\n完了\r\n"
            "板移転の処理...\r\n　bbstable.htmlリロード...\r\n完了\r\n　ファイル書き換え処理中...完了\r\n全終了。\r\n"
            "スレタイ取得要求...完了\r\n");
  // Unsetting the variable keeps the override from reaching later tests.
  unsetenv("PIO_MENU_URL");
}

}  // namespace
}  // namespace pio
