// The three worker loops driven through their queues.
#include <atomic>
#include <memory>
#include <thread>

#include "app_fixture.h"
#include "runtime/thread_queue.h"

namespace pio::test {
namespace {

using WorkersTest = AppTest;

struct Texts {
  Worker worker;
  const char* greeting;
  const char* reply;
  const char* unknown;
  const char* farewell;
};
const Texts kTexts[] = {
    {Worker::NagatoYuki, "...起動完了。指示を請う。\r\n", "テストメッセージ受信\r\n", "理解不能なメッセージ受信\r\n",
     "私の役目は終えた。存在を抹消する。"},
    {Worker::TainakaRitsu, "起動できたよ！\r\n", "テスト。大丈夫よ大丈夫！\r\n", "何？　もう一回言って？\r\n",
     "バイバイ。また明日。"},
    {Worker::IzumiKonata, "起きたぁ～今行く～\r\n", "え？　テストの知識って将来使わないでしょ？\r\n", "ん！？？\r\n",
     "ふぅ～疲れた。"},
};

TEST_F(WorkersTest, GreetRepliesAndFarewellsWithTheMessageCounter) {
  for (const Texts& t : kTexts) {
    EXPECT_FALSE(PostToWorker(t.worker, TM_HELLO)) << "no queue before the worker runs";
  }
  for (const Texts& t : kTexts) StartWorker(t.worker);
  EXPECT_EQ(ThisProgram().running_workers.load(), 3);
  for (const Texts& t : kTexts) {
    SCOPED_TRACE(WorkerName(t.worker));
    ASSERT_TRUE(PostToWorker(t.worker, 0x80FF));
    ASSERT_TRUE(ui.WaitForText(ui::Slot::Show, PaneId(t.worker), t.unknown));
    // The TM_HELLO of StartWorker is always the first message.
    EXPECT_EQ(Pane(t.worker), std::string(t.greeting) + "[1] " + t.reply + "[2] " + t.unknown);
  }
  StopWorkers();
  for (const Texts& t : kTexts) {
    SCOPED_TRACE(WorkerName(t.worker));
    EXPECT_EQ(Pane(t.worker), std::string(t.greeting) + "[1] " + t.reply + "[2] " + t.unknown + t.farewell);
    EXPECT_FALSE(PostToWorker(t.worker, TM_HELLO)) << "no queue after the worker left";
  }
  EXPECT_EQ(ThisProgram().running_workers.load(), 0);
}

TEST_F(WorkersTest, RitsuWorksThroughItsQueueTheOthersLeaveAfterTheMessageInHand) {
  // Hold every worker at its greeting so that the whole queue is filled before it reads any.
  ui.CloseGate();
  for (const Texts& t : kTexts) StartWorker(t.worker);
  for (const Texts& t : kTexts) {
    ASSERT_TRUE(PostToWorker(t.worker, TM_HELLO));
    ASSERT_TRUE(PostToWorker(t.worker, TM_HELLO));
  }
  RequestWorkersStop();
  ui.OpenGate();
  ASSERT_TRUE(TestUi::WaitUntil([] { return ThisProgram().running_workers.load() == 0; }));
  for (const Texts& t : kTexts) {
    SCOPED_TRACE(WorkerName(t.worker));
    std::string handled = std::string("[1] ") + t.reply;
    if (t.worker == Worker::TainakaRitsu) handled += std::string("[2] ") + t.reply + "[3] " + t.reply;
    EXPECT_EQ(Pane(t.worker), t.greeting + handled + t.farewell);
  }
}

TEST_F(WorkersTest, KonataReportsEachJobToTheCommanderBeforeDoingIt) {
  StartWorker(Worker::NagatoYuki);
  StartWorker(Worker::IzumiKonata);
  ASSERT_TRUE(PostToWorker(Worker::IzumiKonata, TM_WORK));
  ASSERT_TRUE(ui.WaitForText(ui::Slot::Show, debug_ids::kYukiPane, "バッファカウンタ更新(-)(-1)\r\n"));
  EXPECT_EQ(ui.ProgressPos(ui::Slot::Show, debug_ids::kBacklogBar), -1);
}

// The console's calls travel as closures in the commander's queue items: posted from several
// threads at once, each runs once, in the order its sender posted it.
TEST_F(WorkersTest, CommanderRunsEachPostedCallOnceInItsSendersOrder) {
  StartCommander();
  constexpr int kSenders = 4, kCalls = 250;
  int last[kSenders];  // written on the commander thread only, read after `ran` says all are done
  for (int& l : last) l = -1;
  std::atomic<int> ran{0}, out_of_turn{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    // Threads of the program, as the front end starts them: its wiring holds its workers' queues.
    senders.push_back(WiredThread([&, s] {
      for (int i = 0; i < kCalls; ++i) {
        EXPECT_TRUE(PostCallToWorker(Worker::NagatoYuki, [&, s, i] {
          if (last[s] != i - 1) out_of_turn.fetch_add(1);
          last[s] = i;
          ran.fetch_add(1);
        }));
      }
    }));
  }
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(TestUi::WaitUntil([&] { return ran.load() == kSenders * kCalls; }));
  SyncCommander();
  EXPECT_EQ(ran.load(), kSenders * kCalls);
  EXPECT_EQ(out_of_turn.load(), 0);
  for (int l : last) EXPECT_EQ(l, kCalls - 1);
}

// A call that cannot be queued, or is still queued when the worker leaves, is dropped unrun and
// what it holds is freed with it.
TEST_F(WorkersTest, UnrunCallsAreFreedWithTheirQueue) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  EXPECT_FALSE(PostCallToWorker(Worker::IzumiKonata, [held] { ++*held; }));
  std::shared_ptr<MessageQueue> queue = CreateWorkerQueue(Worker::IzumiKonata);
  EXPECT_TRUE(PostCallToWorker(Worker::IzumiKonata, [held] { ++*held; }));
  EXPECT_EQ(queue->Size(), 1u);
  EXPECT_EQ(*held, 0);
  held.reset();
  EXPECT_FALSE(watch.expired()) << "the queued call holds its captures";
  DestroyWorkerQueue(Worker::IzumiKonata);
  queue.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace pio::test
