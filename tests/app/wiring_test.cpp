// The services reach a thread only through the wiring it was given: two programs in one
// process (two fixtures) keep apart, a nested wiring gives way to the outer one again, a
// worker takes along the wiring of the thread that started it, and a thread given none sees
// the quiet defaults.
#include "app/wiring.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/workers.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "runtime/log.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/thread_queue.h"
#include "store/store_port.h"
#include "support/ui_model.h"

namespace pio {
namespace {

class FixedClock : public platform::ClockSource {
 public:
  explicit FixedClock(std::uint32_t tick) : tick_(tick) {}
  std::uint32_t Tick() override { return tick_; }
  platform::LocalTime Local() override { return {2009, 1, 5, 7, 3, 5, 0}; }

 private:
  std::uint32_t tick_;
};

// Keeps the main log's and the panes' lines.
class KeptShow : public ShowPort {
 public:
  void MainLog(const std::string& text) override { Keep("log " + text); }
  void PaneLog(int pane, const std::string& text) override { Keep(std::to_string(pane) + " " + text); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }

 private:
  void Keep(std::string line) {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back(std::move(line));
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// One program's start-up, as a front end builds it.
struct Program {
  explicit Program(std::uint32_t tick) : clock(tick), services(&ui, &show, &clock) {}
  ui::QuietUi ui;
  KeptShow show;
  FixedClock clock;
  Services services;
};

// What a thread reached through its wiring.
struct Seen {
  ui::Ui* ui = nullptr;
  std::uint32_t tick = 0;
  bool stop = false, transfer_stop = false;
};

// Runs on a thread of its own, which has only `wiring` (or nothing, for nullptr): logs `line`
// through the store's port and reports what it reached.
Seen SeenFrom(const Wiring* wiring, const std::string& line) {
  Seen seen;
  std::thread([&] {
    std::optional<WiringScope> wired;
    if (wiring) wired.emplace(*wiring);
    StoreLog(line);
    seen.ui = &ui::TheUi();
    seen.tick = platform::TickCount();
    seen.stop = StopRequested();
    seen.transfer_stop = platform::TransferStopRequested();
  }).join();
  return seen;
}

TEST(Wiring, TwoProgramsInOneProcessKeepTheirOwnServices) {
  Program a(1000), b(2000);
  a.services.stop() = true;
  const Seen from_a = SeenFrom(&a.services.wiring(), "a\r\n");
  const Seen from_b = SeenFrom(&b.services.wiring(), "b\r\n");
  const Seen from_none = SeenFrom(nullptr, "none\r\n");

  EXPECT_EQ(from_a.ui, &a.ui);
  EXPECT_EQ(from_b.ui, &b.ui);
  EXPECT_EQ(from_a.tick, 1000u);
  EXPECT_EQ(from_b.tick, 2000u);
  EXPECT_TRUE(from_a.stop && from_a.transfer_stop) << "a's stop request reaches a's jobs and transfers";
  EXPECT_FALSE(from_b.stop || from_b.transfer_stop) << "and nothing of b's";
  EXPECT_EQ(a.show.Lines(), std::vector<std::string>{"log a\r\n"});
  EXPECT_EQ(b.show.Lines(), std::vector<std::string>{"log b\r\n"});

  // A thread given no wiring: a quiet UI, no stop request, the store's lines go nowhere.
  EXPECT_NE(from_none.ui, &a.ui);
  EXPECT_NE(from_none.ui, &b.ui);
  EXPECT_FALSE(from_none.ui->WindowExists(ui::Slot::Main));
  EXPECT_FALSE(from_none.stop || from_none.transfer_stop);
}

TEST(Wiring, AnInnerWiringGivesWayToTheOuterOne) {
  Program outer(1000), inner(2000);
  std::thread([&] {
    WiringScope outer_wired(outer.services.wiring());
    {
      WiringScope inner_wired(inner.services.wiring());
      EXPECT_EQ(&ui::TheUi(), &inner.ui);
      EXPECT_EQ(platform::TickCount(), 2000u);
      SetStopRequested(true);
      AppendLog("inner\r\n");
    }
    EXPECT_EQ(&ui::TheUi(), &outer.ui);
    EXPECT_EQ(platform::TickCount(), 1000u);
    EXPECT_FALSE(StopRequested());
    AppendLog("outer\r\n");
    const Wiring now = ThisThreadWiring();
    EXPECT_EQ(now.ui, outer.services.wiring().ui);
    EXPECT_EQ(now.stop, outer.services.wiring().stop);
    EXPECT_EQ(now.store, outer.services.wiring().store);
  }).join();
  EXPECT_TRUE(inner.services.stop().load());
  EXPECT_FALSE(outer.services.stop().load());
  EXPECT_EQ(inner.show.Lines(), std::vector<std::string>{"log inner\r\n"});
  EXPECT_EQ(outer.show.Lines(), std::vector<std::string>{"log outer\r\n"});
}

TEST(Wiring, AWorkerUsesTheWiringOfTheThreadThatStartedIt) {
  Program started_by(1000), other(2000);
  std::thread([&] {
    WiringScope wired(started_by.services.wiring());
    StartWorker(Worker::TainakaRitsu);
  }).join();
  const std::string hello = std::to_string(PANE_TAINAKARITSU) + " テスト。大丈夫よ大丈夫！\r\n";
  auto answered = [&] {
    for (const std::string& line : started_by.show.Lines())
      if (line == hello) return true;
    return false;
  };
  EXPECT_TRUE(test::TestUi::WaitUntil(answered));
  // The worker counts itself in its starter's program, not in the other one's.
  ProgramState& program = *started_by.services.wiring().program;
  EXPECT_EQ(program.running_workers.load(), 1);
  EXPECT_EQ(other.services.wiring().program->running_workers.load(), 0);
  // Its queue is its program's: the other program's threads do not reach it.
  auto post_from = [](const Program& p, unsigned msg) {
    bool posted = false;
    std::thread([&] {
      WiringScope wired(p.services.wiring());
      posted = PostToWorker(Worker::TainakaRitsu, msg);
    }).join();
    return posted;
  };
  EXPECT_FALSE(post_from(other, TM_HELLO));
  EXPECT_TRUE(post_from(started_by, WM_QUIT_MSG));
  EXPECT_TRUE(test::TestUi::WaitUntil([&] { return program.running_workers.load() == 0; }));
  ReleaseWorkers();
  EXPECT_TRUE(other.show.Lines().empty());
}

}  // namespace
}  // namespace pio
