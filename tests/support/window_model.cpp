/*
 * UiModel keeps its windows in memory, in an array indexed by slot, each window holding a map of
 * controls built from a window table. Every method takes mu_ and acts through Find, which yields
 * null for a missing window or control, so calls on those do nothing and reads return defaults
 * such as "", 0, -1 or false. Message boxes, dialogs and opened pages are recorded, and each box
 * returns the fixed answer set by SetBoxAnswer. Creating the main window also opens the loop, and
 * destroying it clears every window.
 */
#include "support/window_model.h"

#include "ui/control_ids.h"
#include "ui/windows.h"

namespace pio::ui {
namespace {
int SlotIndex(Slot s) { return static_cast<int>(s); }
}  // namespace

void UiModel::CreateWindowFrom(Slot slot, const WindowSpec& spec) {
  if (slot == Slot::Main) Loop().Open();
  std::lock_guard<std::mutex> lock(mu_);
  Window& w = windows_[SlotIndex(slot)];
  // Resetting the slot drops controls left by an earlier window in it, so a recreated window
  // starts from its table alone.
  w = Window();
  w.exists = true;
  w.shown = (spec.style & style::WS_VISIBLE) != 0;
  for (const ControlSpec& c : spec.controls) {
    Control& ctl = w.controls[c.id];
    ctl.kind = c.kind;
    // List boxes and progress bars get no caption text; a null caption gives an empty text.
    if (c.kind != ControlKind::ListBox && c.kind != ControlKind::ProgressBar) ctl.text = c.caption ? c.caption : "";
    // WS_DISABLED in a control's style makes it start disabled, just as WS_VISIBLE in the window's
    // style decides whether the window starts shown.
    ctl.enabled = (c.style & style::WS_DISABLED) == 0;
  }
}

void UiModel::DestroyWindow(Slot slot) {
  std::lock_guard<std::mutex> lock(mu_);
  windows_[SlotIndex(slot)] = Window();
}

// Every caller holds mu_. The pointer goes into the window's map and stays usable only while the
// lock is held and the slot is not reset.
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
  // Showing a window that does not exist is ignored, so IsShown stays false for it.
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
  // An unknown control reports disabled here.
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
    // Clearing the items also drops the selection.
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
  // The selection follows its item. With items a, b, c and selection 2, deleting index 0 moves the
  // selection to 1, while deleting index 2 sets it to -1. With selection 1, deleting index 2
  // leaves the selection as it was.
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

int UiModel::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard<std::mutex> lock(mu_);
  boxes_.push_back(Box{text, caption, type});
  // Each box gets the same value, box_answer_, and no queue is used.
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

int UiModel::ShowDialog(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  dialogs_.push_back(name);
  // Each dialog returns 0 after being recorded.
  return 0;
}

void UiModel::OpenPage(const std::string& page) {
  std::lock_guard<std::mutex> lock(mu_);
  opened_.push_back(page);
}

std::vector<std::string> UiModel::OpenedPages() {
  std::lock_guard<std::mutex> lock(mu_);
  return opened_;
}

void UiModel::CreateDebugWindow() {
  CreateWindowFrom(Slot::Show, DebugWindowSpec());
  SetProgressRange(Slot::Show, debug_ids::kTimerBar, 0, 6000);  // the ten-minute bar counts tenths of a second
}

void UiModel::DestroyMainWindow() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (Window& w : windows_) w = Window();  // the owned windows go with their owner
  }
  // The base class runs after mu_ is released, so if it calls back into this model it does not
  // block on the lock.
  LoopUi::DestroyMainWindow();
}

}  // namespace pio::ui
