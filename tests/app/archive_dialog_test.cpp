// The archive dialog between its controls and the archive jobs: what each button queues on
// the commander and with which fields, the refusals and the stored destination, and the close
// refusal while work is queued.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/archive_dialog.h"
#include "app/commander.h"
#include "archive/archive_jobs.h"
#include "runtime/messages.h"
#include "runtime/thread_queue.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "support/recording_ui.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

namespace ad = archive_dialog;
using ui::Slot;

// Drains every post the recording support has seen since the last drain and returns the message
// numbers in posting order. Each post must have been addressed to NagatoYuki, so a post to any
// other worker fails the calling test.
std::vector<unsigned> PostedMessages() {
  std::vector<unsigned> out;
  for (const test::Posted& p : test::TakePosted()) {
    EXPECT_EQ(p.worker, Worker::NagatoYuki);
    out.push_back(p.msg);
  }
  return out;
}

// SetUp runs in a set order. Data folders and a fresh settings block exist before
// InitArchiveDialog reads the stored destination. The queue is created after that, and TakePosted
// then discards anything posted during setup, so each test starts with no recorded posts.
class ArchiveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    InitArchiveDialog();
    CreateWorkerQueue(Worker::NagatoYuki);  // the commander, as while the program runs
    test::TakePosted();
  }
  // Messages a test leaves unhandled go away with the queue instead of reaching the next test.
  void TearDown() override { DestroyWorkerQueue(Worker::NagatoYuki); }
  // This is the destination the Move button stores in the in-memory settings. An empty string
  // means nothing was stored.
  std::string StoredDestination() { return Settings().archive_folder; }
  // The commander's share: the next `n` queued messages handled in turn, as its loop does.
  // Returns their numbers.
  std::vector<unsigned> RunCommander(int n) {
    std::shared_ptr<MessageQueue> queue = WorkerQueue(Worker::NagatoYuki);
    // A new Commander is built on each call, so nothing the handler keeps between messages carries
    // over from one RunCommander call to the next.
    Commander commander;
    std::vector<unsigned> handled;
    // The loop stops early once the queue is empty. Asking for more messages than were queued then
    // returns fewer numbers, and the size check below fails with "messages queued".
    for (int i = 0; i < n && queue->Size() > 0; ++i) {
      ThreadMessage m;
      queue->Get(m);
      EXPECT_TRUE(commander.Handle(m));
      handled.push_back(m.msg);
    }
    EXPECT_EQ(handled.size(), static_cast<std::size_t>(n)) << "messages queued";
    return handled;
  }

  test::ScratchDir dir;
  test::RecordingUi ui;
};

TEST_F(ArchiveDialog, EachButtonQueuesItsOperationOnTheCommander) {
  // Each run button is paired with the one message number it must post.
  const std::pair<int, unsigned> buttons[] = {{ad::kEarly, TM_DELETE_EARLY_FALLEN},
                                              {ad::kSkip, TM_DELETE_SKIPPED},
                                              {ad::kWordRun, TM_DELETE_BY_WORD},
                                              {ad::kImageless, TM_DELETE_IMAGELESS}};
  for (auto [button, msg] : buttons) {
    OnArchiveButton(button);
    OnArchiveButton(button);  // pressed twice: queued twice
    EXPECT_EQ(PostedMessages(), (std::vector<unsigned>{msg, msg}));
  }
  // Four buttons pressed twice each gives 8. Each press raised the busy count, and nothing was
  // handled because RunCommander is never called in this test.
  EXPECT_EQ(ArchiveBusyCount(), 8);
  // The posted record was just drained, so an empty result proves Close posted nothing.
  OnArchiveButton(ad::kClose);  // not a run button
  EXPECT_TRUE(PostedMessages().empty());
}

TEST_F(ArchiveDialog, EachOperationWritesItsOwnStatusLineAndCommanderLines) {
  struct Case {
    int button, status;
    const char* before;  // the commander's pane line before the run
  };
  // kWordRun is covered by its own test, where the status history also lists each deleted folder
  // name.
  const Case cases[] = {
      {ad::kEarly, ad::kEarlyStatus, ">>20前で落ちるなんて..."},
      {ad::kSkip, ad::kSkipStatus, "スキップしたファイルを削除..."},
      {ad::kImageless, ad::kImagelessStatus, "マスターって本当に画像好きなのね..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    OnArchiveButton(c.button);
    // Exactly one message is handled per press, so after the three cases the busy count is back to
    // 0.
    RunCommander(1);
    EXPECT_EQ(ui.History(Slot::DatDown, c.status), (std::vector<std::string>{"実行中...", "完了"}));
    // TakeText consumes the pane text, so each case sees only its own line: the operation's
    // opening words, then "完了" and CRLF.
    EXPECT_EQ(ui.TakeText(Slot::Show, debug_ids::kYukiPane), std::string(c.before) + "完了\r\n");
  }
  EXPECT_EQ(ArchiveBusyCount(), 0);
}

TEST_F(ArchiveDialog, TheWordIsTakenFromItsFieldAtThePress) {
  // Only the folder whose name contains "news" is expected to be deleted; "other" must survive.
  test::WriteNative("Save/Pio news/index.html", "<html></html>");
  test::WriteNative("Save/other/index.html", "<html></html>");
  ui.SetText(Slot::DatDown, ad::kWord, "news");
  OnArchiveButton(ad::kWordRun);
  ui.SetText(Slot::DatDown, ad::kWord, "");  // changed before the commander gets to it
  RunCommander(1);
  EXPECT_EQ(test::NamesIn("Save"), (std::set<std::string>{"other"}));
  // Between the running and done states, the status shows each removed folder's name, here "Pio
  // news".
  EXPECT_EQ(ui.History(Slot::DatDown, ad::kWordStatus), (std::vector<std::string>{"実行中...", "Pio news", "完了"}));
  EXPECT_EQ(ui.TakeText(Slot::Show, debug_ids::kYukiPane), "単語検索で削除...完了\r\n");
}

TEST_F(ArchiveDialog, CloseIsRefusedUntilEveryQueuedOperationHasEnded) {
  OnArchiveButton(ad::kSkip);
  OnArchiveButton(ad::kSkip);
  // Two presses are still queued, so closing is refused and one box with this text and caption is
  // shown.
  EXPECT_FALSE(ArchiveDialogMayClose());
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].text, "マスター、命令実行中ですよ。終わるまで待ってください。");
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  RunCommander(1);
  // One of the two queued operations is still pending, so closing is refused again, and a second
  // box appears.
  EXPECT_FALSE(ArchiveDialogMayClose());
  RunCommander(1);
  EXPECT_EQ(ui.History(Slot::DatDown, ad::kSkipStatus).back(), "完了");
  EXPECT_TRUE(ArchiveDialogMayClose());
  // There are two boxes, one per refused attempt. The close that was allowed added none.
  EXPECT_EQ(ui.Boxes().size(), 2u);
  // An operation queued before the dialog opened again never drives the count below zero.
  OnArchiveButton(ad::kSkip);
  // Reopening the dialog while a press is still queued must not let the later completion push the
  // count below zero. If it did, the next press would bring the count only back to zero and the
  // close would wrongly be allowed.
  InitArchiveDialog();
  RunCommander(1);
  OnArchiveButton(ad::kSkip);
  EXPECT_FALSE(ArchiveDialogMayClose());
}

TEST_F(ArchiveDialog, PressWithoutACommanderIsNotCountedSoTheDialogCanClose) {
  // Before start-up has run the workers (no connection), nothing would ever end the job.
  DestroyWorkerQueue(Worker::NagatoYuki);
  // After the queue is destroyed a post must fail. If it succeeds, this build cannot reach the
  // uncounted path, so the test is skipped rather than failed.
  if (PostToWorker(Worker::NagatoYuki, TM_HELLO)) GTEST_SKIP() << "posts cannot fail in this build";
  OnArchiveButton(ad::kSkip);
  // The failed post is not counted, so no refusal box is shown and the dialog may close.
  EXPECT_EQ(ArchiveBusyCount(), 0);
  EXPECT_TRUE(ArchiveDialogMayClose());
  EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(ArchiveDialog, OperationsFromAnotherThreadKeepTheCountExact) {
  // All 200 presses are counted on the test thread and handled on another. An exact final 0 shows
  // that no increment or decrement was lost across threads.
  for (int i = 0; i < 200; ++i) OnArchiveButton(ad::kImageless);
  std::thread commander = test::WiredThread([this] { EXPECT_EQ(RunCommander(200).size(), 200u); });
  // Joining before reading the count guarantees all 200 messages were handled.
  commander.join();
  EXPECT_EQ(ArchiveBusyCount(), 0);
}

TEST_F(ArchiveDialog, MissingDestinationIsRefusedAndNotStored) {
  ui.SetText(Slot::DatDown, ad::kDestination, "NoSuchFolder");
  // A folder that does not exist is refused with one OK box. Nothing is posted or counted, and the
  // setting is left empty.
  OnArchiveButton(ad::kMove);
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].text, "指定されたフォルダが見つからないみたいなんですけど。。。");
  EXPECT_EQ(ui.Boxes()[0].type, ui::MB_OK_);
  EXPECT_TRUE(PostedMessages().empty());
  EXPECT_EQ(ArchiveBusyCount(), 0);
  EXPECT_EQ(StoredDestination(), "");
}

TEST_F(ArchiveDialog, ExistingDestinationIsQueuedStoredAndShownAtTheNextOpening) {
  std::filesystem::create_directories("Archive");
  // The index carries a Pio-SureMode of DOWN. This folder is the one the move is expected to carry
  // into Archive.
  test::WriteNative("Save/x/index.html", "<html><head><meta Pio-SureMode=\"DOWN\"></head></html>");
  ui.SetText(Slot::DatDown, ad::kDestination, "Archive");
  OnArchiveButton(ad::kMove);
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(StoredDestination(), "Archive");
  // The raw settings bytes 214 through 221 must hold "Archive" followed by its terminating NUL.
  EXPECT_EQ(Settings().Bytes().substr(214, 8), std::string("Archive\0", 8));

  // The request carries the destination: emptying the field after the press changes nothing.
  ui.SetText(Slot::DatDown, ad::kDestination, "");
  // Only TM_MOVE_DAT_FALLEN was queued. The move still works with the field emptied, so the
  // destination travelled in the request.
  EXPECT_EQ(RunCommander(1), (std::vector<unsigned>{TM_MOVE_DAT_FALLEN}));
  EXPECT_TRUE(test::ExistsNative("Archive/x/index.html"));
  EXPECT_EQ(ui.History(Slot::DatDown, ad::kMoveStatus), (std::vector<std::string>{"実行中...", "x", "完了"}));
  EXPECT_EQ(ui.TakeText(Slot::Show, debug_ids::kYukiPane), "DAT落ちしたファイルの移動、実行...完了\r\n");
  EXPECT_EQ(ArchiveBusyCount(), 0);
  InitArchiveDialog();
  // Reopening fills the destination field from the stored setting.
  EXPECT_EQ(ui.GetText(Slot::DatDown, ad::kDestination), "Archive");
}

TEST_F(ArchiveDialog, DestinationTooLongForTheSettingsIsRefusedInWords) {
  // An existing folder whose path is longer than the 200 bytes the settings can hold.
  std::string longest = dir.path() + "/" + std::string(100, 'a') + "/" + std::string(100, 'b');
  std::filesystem::create_directories(longest);
  ASSERT_GT(longest.size(), kMaxArchiveDestination);
  ui.SetText(Slot::DatDown, ad::kDestination, longest);
  OnArchiveButton(ad::kMove);
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(ui.Boxes()[0].text,
            "マスター、その移動先は長すぎてピオには覚えられないよ。。。\r\n200バイトまでの場所にしてね。");
  // The refusal posts nothing and stores nothing, so the setting keeps its empty value.
  EXPECT_TRUE(PostedMessages().empty());
  EXPECT_EQ(StoredDestination(), "");

  // Exactly 200 bytes fits.
  std::string fits = longest.substr(0, kMaxArchiveDestination);
  std::filesystem::create_directories(fits);
  ui.SetText(Slot::DatDown, ad::kDestination, fits);
  OnArchiveButton(ad::kMove);
  // At exactly the limit the press is accepted: one post, and the full path is stored.
  EXPECT_EQ(PostedMessages().size(), 1u);
  EXPECT_EQ(StoredDestination(), fits);
}

TEST_F(ArchiveDialog, PickedFolderAlwaysEndsInASeparator) {
  // A path without a trailing separator gets a backslash appended.
  SetPickedArchiveFolder("C:\\Users\\master\\Archive");
  EXPECT_EQ(ui.GetText(Slot::DatDown, ad::kDestination), "C:\\Users\\master\\Archive\\");
  // A root that already ends in a separator is kept as is, not doubled.
  SetPickedArchiveFolder("D:\\");
  EXPECT_EQ(ui.GetText(Slot::DatDown, ad::kDestination), "D:\\");
}

}  // namespace
}  // namespace pio
