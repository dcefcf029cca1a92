// The main window's message queue and timers for a front end without a window system: what
// the Win32 message loop does for the Windows program. The console front end runs it, and so
// does the tests' model of the windows. The thread that constructs it is its main thread.
#pragma once
#include <condition_variable>  // and the clocks: <chrono> itself does not build with the CP932 literals
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/ui.h"

namespace pio::ui {

class MessageLoop {
 public:
  MessageLoop();

  // Handler of the main window's messages (AM_*, WM_CLOSE) and of its timers. Called on the
  // main thread only, from Pump() or from Send() on the main thread.
  using MessageHandler = std::function<std::intptr_t(unsigned, std::uintptr_t, std::intptr_t)>;
  using TimerHandler = std::function<void(int)>;
  void SetHandlers(MessageHandler on_message, TimerHandler on_timer);

  void Post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);
  // Handled at once on the main thread; from another thread it waits until the main thread has
  // handled it, or until the main window is gone (then 0).
  std::intptr_t Send(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

  // Periods in program time, converted to real time with the clock's scale.
  void SetTimer(int id, std::uint32_t period_ms);
  void KillTimer(int id);
  bool TimerActive(int id);
  std::uint32_t TimerPeriod(int id);  // 0 when not set
  // Real milliseconds until the timer fires next; -1 when it is not set.
  std::int64_t TimerDueInMs(int id);

  // The main window is gone, and its timers and waiting messages with it; Open() makes a new one.
  void Close();
  void Open();
  bool Closed();

  // Handles at most one due timer or queued message, waiting up to `max_wait_ms` real time
  // for one. Returns false when nothing was handled.
  bool Pump(int max_wait_ms);
  // Wakes a Pump() that is waiting (used by signal handling).
  void Wake();

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    std::uint32_t period = 0;
    Clock::time_point due;
  };
  struct Pending {
    unsigned msg;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    bool sent = false;
    bool done = false;
    std::intptr_t result = 0;
  };

  std::intptr_t Dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

  std::mutex mu_;
  std::condition_variable cv_;       // new message, timer change or wake
  std::condition_variable sent_cv_;  // a sent message was handled
  std::map<int, Timer> timers_;
  std::deque<std::shared_ptr<Pending>> queue_;
  bool closed_ = false;
  bool wake_ = false;
  std::thread::id main_thread_;
  MessageHandler on_message_;
  TimerHandler on_timer_;
};

// A UI whose main window is nothing but a message loop: its messages and timers go to the
// loop, which closes with it; the rest shows nothing. Front ends and models without a window
// system build on it.
class LoopUi : public QuietUi {
 public:
  MessageLoop& Loop() { return loop_; }

  bool WindowExists(Slot slot) override { return slot == Slot::Main && !loop_.Closed(); }
  void PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override { loop_.Post(msg, wparam, lparam); }
  std::intptr_t SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override {
    return loop_.Send(msg, wparam, lparam);
  }
  void SetTimer(int id, std::uint32_t period_ms) override { loop_.SetTimer(id, period_ms); }
  void KillTimer(int id) override { loop_.KillTimer(id); }
  void DestroyMainWindow() override { loop_.Close(); }

 private:
  MessageLoop loop_;
};

}  // namespace pio::ui
