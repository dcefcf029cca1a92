/*
 * A windowless model of the program's windows: each Slot holds a Window whose controls, keyed by
 * id, keep the text, check, enabled, progress and list state that setters write and getters read
 * back, and that CreateWindowFrom fills from a WindowSpec. Message boxes and dialogs are only
 * recorded and get a preset answer. The main window's queue and timers work as MessageLoop's do,
 * sharing the one mutex with the window state. DestroyMainWindow wipes every window, the queue and
 * the timers and releases waiting senders; creating Slot::Main again reopens it.
 */
#include "ui/model.h"

#include "platform/clock.h"
#include "ui/control_ids.h"
#include "ui/windows.h"

namespace pio::ui {
namespace {
// The enumerator's value is the index into windows_, so Slot's values serve as positions in that
// array.
int SlotIndex(Slot s) { return static_cast<int>(s); }
}  // namespace

UiModel::UiModel() : main_thread_(std::this_thread::get_id()) {}

void UiModel::SetHandlers(MessageHandler on_message, TimerHandler on_timer) {
  std::lock_guard<std::mutex> lock(mu_);
  on_message_ = std::move(on_message);
  on_timer_ = std::move(on_timer);
}

// Replaces whatever the slot held, so a second creation starts from blank controls; rows sharing
// an id merge into one Control, the later row's settings winning. List boxes and progress bars get
// no text from their caption.
void UiModel::CreateWindowFrom(Slot slot, const WindowSpec& spec) {
  std::lock_guard<std::mutex> lock(mu_);
  Window& w = windows_[SlotIndex(slot)];
  w = Window();
  w.exists = true;
  w.shown = (spec.style & style::WS_VISIBLE) != 0;
  for (const ControlSpec& c : spec.controls) {
    Control& ctl = w.controls[c.id];
    ctl.kind = c.kind;
    if (c.kind != ControlKind::ListBox && c.kind != ControlKind::ProgressBar) ctl.text = c.caption ? c.caption : "";
    ctl.enabled = (c.style & style::WS_DISABLED) == 0;
  }
  // Creating the main window reopens the queue that DestroyMainWindow closed; other slots leave it
  // as it is.
  if (slot == Slot::Main) main_destroyed_ = false;
}

void UiModel::DestroyWindow(Slot slot) {
  std::lock_guard<std::mutex> lock(mu_);
  windows_[SlotIndex(slot)] = Window();
}

// The caller must already hold mu_: every accessor below locks first and then calls it, and a
// missing window or id yields nullptr, which each accessor turns into a no-op or a zero, empty or
// -1 answer.
UiModel::Control* UiModel::Find(Slot slot, int id) {
  Window& w = windows_[SlotIndex(slot)];
  if (!w.exists) return nullptr;
  auto it = w.controls.find(id);
  return it == w.controls.end() ? nullptr : &it->second;
}

bool UiModel::WindowExists(Slot slot) {
  std::lock_guard<std::mutex> lock(mu_);
  return windows_[SlotIndex(slot)].exists;
}

void UiModel::ShowWindow(Slot slot, bool show) {
  std::lock_guard<std::mutex> lock(mu_);
  Window& w = windows_[SlotIndex(slot)];
  // Showing a window that does not exist is ignored rather than creating it.
  if (w.exists) w.shown = show;
}

bool UiModel::IsShown(Slot slot) {
  std::lock_guard<std::mutex> lock(mu_);
  return windows_[SlotIndex(slot)].shown;
}

std::string UiModel::GetText(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? c->text : std::string();
}

void UiModel::SetText(Slot slot, int id, const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) c->text = text;
}

void UiModel::AppendText(Slot slot, int id, const std::string& text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) c->text += text;
}

int UiModel::TextLength(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? static_cast<int>(c->text.size()) : 0;
}

bool UiModel::IsChecked(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c && c->checked;
}

void UiModel::SetChecked(Slot slot, int id, bool checked) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) c->checked = checked;
}

void UiModel::EnableControl(Slot slot, int id, bool enabled) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) c->enabled = enabled;
}

bool UiModel::IsEnabled(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c && c->enabled;
}

void UiModel::SetProgressRange(Slot slot, int id, int low, int high) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) {
    c->low = low;
    c->high = high;
  }
}

void UiModel::SetProgressPos(Slot slot, int id, int pos) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) c->pos = pos;
}

int UiModel::ProgressPos(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? c->pos : 0;
}

int UiModel::ProgressHigh(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? c->high : 0;
}

void UiModel::ListClear(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) {
    c->items.clear();
    c->selection = -1;
  }
}

void UiModel::ListAdd(Slot slot, int id, const std::string& line) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Control* c = Find(slot, id)) c->items.push_back(line);
}

void UiModel::ListDelete(Slot slot, int id, int index) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->items.erase(c->items.begin() + index);
  // Keeps the selection on the same item: with items a, b, c and b selected (1), deleting a moves
  // it to 0, deleting b clears it to -1, and deleting c leaves it at 1.
  if (c->selection == index) c->selection = -1;
  else if (c->selection > index) --c->selection;
}

int UiModel::ListCount(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

int UiModel::ListSelection(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? c->selection : -1;
}

void UiModel::ListSetSelection(Slot slot, int id, int index) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  if (!c) return;
  // As a list box does: an index outside the list selects nothing.
  c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

std::vector<std::string> UiModel::ListItems(Slot slot, int id) {
  std::lock_guard<std::mutex> lock(mu_);
  Control* c = Find(slot, id);
  return c ? c->items : std::vector<std::string>();
}

void UiModel::PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (main_destroyed_) return;
    queue_.push_back(std::make_shared<Pending>(Pending{msg, wparam, lparam}));
  }
  cv_.notify_all();
}

// On the main thread the handler is called directly, even after DestroyMainWindow; from any other
// thread the call is dropped with 0 once the main window is gone.
std::intptr_t UiModel::SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  if (std::this_thread::get_id() == main_thread_) return Dispatch(msg, wparam, lparam);
  auto p = std::make_shared<Pending>(Pending{msg, wparam, lparam, true});
  std::unique_lock<std::mutex> lock(mu_);
  if (main_destroyed_) return 0;
  queue_.push_back(p);
  cv_.notify_all();
  // The main loop either handles it or, once the main window is gone, never will.
  sent_cv_.wait(lock, [&] { return p->done || main_destroyed_; });
  return p->result;
}

// Copied under the lock and called outside it, so the handler can use the accessors here, which
// lock mu_ themselves.
std::intptr_t UiModel::Dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  MessageHandler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    handler = on_message_;
  }
  return handler ? handler(msg, wparam, lparam) : 0;
}

void UiModel::SetTimer(int id, std::uint32_t period_ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    Timer& t = timers_[id];
    t.period = period_ms;
    t.due = Clock::now() + std::chrono::milliseconds(platform::ScaledPeriod(period_ms));
  }
  cv_.notify_all();
}

void UiModel::KillTimer(int id) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    timers_.erase(id);
  }
  cv_.notify_all();
}

bool UiModel::TimerActive(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  return timers_.count(id) != 0;
}

std::uint32_t UiModel::TimerPeriod(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.period;
}

std::int64_t UiModel::TimerDueInMs(int id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.due - Clock::now()).count();
  return left < 0 ? 0 : left;
}

// Every box is recorded in order and answered with box_answer_ whatever its type, so the answer
// must be set with SetBoxAnswer before the box is shown.
int UiModel::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard<std::mutex> lock(mu_);
  boxes_.push_back(Box{text, caption, type});
  return box_answer_;
}

std::vector<UiModel::Box> UiModel::Boxes() {
  std::lock_guard<std::mutex> lock(mu_);
  return boxes_;
}

void UiModel::SetBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mu_);
  box_answer_ = answer;
}

std::vector<std::string> UiModel::Dialogs() {
  std::lock_guard<std::mutex> lock(mu_);
  return dialogs_;
}

// Only records the dialog's name; the dialog never runs, and every caller gets 0.
int UiModel::ShowDialog(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  dialogs_.push_back(name);
  return 0;
}

// Two calls that each take the lock in turn; holding mu_ across both would deadlock, since
// std::mutex is not recursive.
void UiModel::CreateDebugWindow() {
  CreateWindowFrom(Slot::Show, DebugWindowSpec());
  SetProgressRange(Slot::Show, debug_ids::kTimerBar, 0, 6000);  // the ten-minute bar counts tenths of a second
}

// Also ends sent waits: SendMain's predicate sees main_destroyed_ and returns the 0 its entry
// still holds.
void UiModel::DestroyMainWindow() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (Window& w : windows_) w = Window();  // the owned windows go with their owner
    main_destroyed_ = true;
    timers_.clear();
    queue_.clear();
  }
  cv_.notify_all();
  sent_cv_.notify_all();
}

bool UiModel::MainDestroyed() {
  std::lock_guard<std::mutex> lock(mu_);
  return main_destroyed_;
}

void UiModel::Wake() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    wake_ = true;
  }
  cv_.notify_all();
}

bool UiModel::Pump(int max_wait_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  auto deadline = Clock::now() + std::chrono::milliseconds(max_wait_ms < 0 ? 0 : max_wait_ms);
  for (;;) {
    if (main_destroyed_) return false;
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
    // The same choice as MessageLoop::Pump: the earliest overdue timer runs, and next becomes the
    // soonest due time, or the deadline if that is earlier, for the wait below.
    for (auto& [id, t] : timers_) {
      if (t.due <= earliest_due) {
        due_id = id;
        earliest_due = t.due;
      }
      if (t.due < next) next = t.due;
    }
    if (due_id) {
      Timer& t = timers_[due_id];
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
    // A post, a timer change, Wake or destruction can end this wait early; the loop then looks at
    // everything again until the deadline ends it.
    cv_.wait_until(lock, next);
  }
}

}  // namespace pio::ui
