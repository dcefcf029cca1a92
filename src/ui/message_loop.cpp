/*
 * A queue and a timer table, guarded by one mutex, that stand in for the Win32 message loop of the
 * main window. Any thread adds work with Post, Send or SetTimer and signals cv_; the main thread
 * calls Pump, which takes one queued message, or else the earliest due timer, and runs its handler
 * with the lock released. A Send from another thread blocks on sent_cv_ until Pump marks its entry
 * done or Close runs. Close empties the queue and timers and refuses new posts until Open.
 */
#include "ui/message_loop.h"

#include "platform/clock.h"

namespace pio::ui {

MessageLoop::MessageLoop() : main_thread_(std::this_thread::get_id()) {}

void MessageLoop::SetHandlers(MessageHandler on_message, TimerHandler on_timer) {
  std::lock_guard<std::mutex> lock(mu_);
  on_message_ = std::move(on_message);
  on_timer_ = std::move(on_timer);
}

void MessageLoop::Post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return;
    queue_.push_back(std::make_shared<Pending>(Pending{msg, wparam, lparam}));
  }
  cv_.notify_all();
}

// On the main thread the handler runs at once, bypassing the queue and closed_; queuing there
// would wait on a Pump that only this same thread could run.
std::intptr_t MessageLoop::Send(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  if (std::this_thread::get_id() == main_thread_) return Dispatch(msg, wparam, lparam);
  auto p = std::make_shared<Pending>(Pending{msg, wparam, lparam, true});
  std::unique_lock<std::mutex> lock(mu_);
  if (closed_) return 0;
  queue_.push_back(p);
  cv_.notify_all();
  // The main loop either handles it or, once the main window is gone, never will.
  sent_cv_.wait(lock, [&] { return p->done || closed_; });
  // result is still 0 when Close, not Pump, ended the wait.
  return p->result;
}

// The handler is copied under the lock and called without it, so it may itself Post, Send or set
// timers, and SetHandlers may replace it meanwhile.
std::intptr_t MessageLoop::Dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    handler = on_message_;
  }
  return handler ? handler(msg, wparam, lparam) : 0;
}

void MessageLoop::SetTimer(int id, std::uint32_t period_ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    Timer& t = timers_[id];
    t.period = period_ms;
    t.due = Clock::now() + std::chrono::milliseconds(platform::ScaledPeriod(period_ms));
  }
  cv_.notify_all();
}

void MessageLoop::KillTimer(int id) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    timers_.erase(id);
  }
  cv_.notify_all();
}

bool MessageLoop::TimerActive(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  return timers_.count(id) != 0;
}

std::uint32_t MessageLoop::TimerPeriod(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.period;
}

std::int64_t MessageLoop::TimerDueInMs(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.due - Clock::now()).count();
  return left < 0 ? 0 : left;
}

void MessageLoop::Close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    timers_.clear();
    queue_.clear();
  }
  cv_.notify_all();
  sent_cv_.notify_all();
}

void MessageLoop::Open() {
  std::lock_guard<std::mutex> lock(mu_);
  closed_ = false;
}

bool MessageLoop::Closed() {
  std::lock_guard<std::mutex> lock(mu_);
  return closed_;
}

void MessageLoop::Wake() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    wake_ = true;
  }
  cv_.notify_all();
}

bool MessageLoop::Pump(int max_wait_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  auto deadline = Clock::now() + std::chrono::milliseconds(max_wait_ms < 0 ? 0 : max_wait_ms);
  for (;;) {
    if (closed_) return false;
    if (!queue_.empty()) {
      auto p = queue_.front();
      queue_.pop_front();
      lock.unlock();
      std::intptr_t r = Dispatch(p->msg, p->wparam, p->lparam);
      lock.lock();
      if (p->sent) {
        p->result = r;
        p->done = true;
        sent_cv_.notify_all();
      }
      return true;
    }
    // Like WM_TIMER, a timer is looked at only when no message is waiting.
    auto now = Clock::now();
    int due_id = 0;
    Clock::time_point next = deadline;
    Clock::time_point earliest_due = now;
    // Picks the due timer with the earliest due time (on a tie, the later id in map order) and, in
    // the same pass, the soonest due time of any timer, which bounds the wait below.
    for (auto& [id, t] : timers_) {
      if (t.due <= earliest_due) {
        due_id = id;
        earliest_due = t.due;
      }
      if (t.due < next) next = t.due;
    }
    if (due_id) {
      Timer& t = timers_[due_id];
      // The next firing counts one period from now, not from the missed due time, so a late timer
      // fires once rather than catching up.
      t.due = now + std::chrono::milliseconds(platform::ScaledPeriod(t.period));
      TimerHandler handler = on_timer_;
      lock.unlock();
      if (handler) handler(due_id);
      return true;
    }
    if (wake_) {
      wake_ = false;
      return false;
    }
    if (now >= deadline) return false;
    cv_.wait_until(lock, next);
  }
}

}  // namespace pio::ui
