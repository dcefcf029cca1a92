/*
 * Stands in for the UI by recording, under m_, each control change, message box and main-window
 * message, keyed by window slot and control id. SetText stores both the current text and its
 * history, while AppendText changes only the current text, so TakeText sees appends and History
 * does not. Message boxes answer from the queue that Answer fills. SendMain and SetText call the
 * test's hooks only after the lock is released. The readers return copies.
 */
#include "support/recording_ui.h"

#include "runtime/messages.h"

namespace pio::test {

// scope_ makes this object the thread's UI as soon as it is built, and because it is declared last
// it is torn down before the recorded maps.
RecordingUi::RecordingUi() : scope_(this) {}

RecordingUi::~RecordingUi() = default;

void RecordingUi::Answer(int id) {
  std::lock_guard<std::mutex> l(m_);
  answers_.push_back(id);
}

std::vector<ShownBox> RecordingUi::Boxes() {
  std::lock_guard<std::mutex> l(m_);
  return boxes_;
}

std::vector<MainMessage> RecordingUi::Posted() {
  std::lock_guard<std::mutex> l(m_);
  return posted_;
}

std::vector<MainMessage> RecordingUi::Sent() {
  std::lock_guard<std::mutex> l(m_);
  return sent_;
}

std::vector<unsigned> RecordingUi::MainMessages() {
  std::lock_guard<std::mutex> l(m_);
  return main_messages_;
}

std::vector<std::string> RecordingUi::History(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = history_.find({slot, id});
  // A control never given a text through SetText yields an empty list, and no map entry is added.
  return it == history_.end() ? std::vector<std::string>() : it->second;
}

std::string RecordingUi::LastText(ui::Slot slot, int id) {
  std::vector<std::string> all = History(slot, id);
  return all.empty() ? std::string() : all.back();
}

std::string RecordingUi::TakeText(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  std::string out;
  // Swapping with the map entry empties the current text and leaves history_ alone; operator[]
  // adds an empty entry for an unknown control, so the result is then "".
  out.swap(text_[{slot, id}]);
  return out;
}

std::vector<int> RecordingUi::Positions(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = positions_.find({slot, id});
  return it == positions_.end() ? std::vector<int>() : it->second;
}

int RecordingUi::LastPos(ui::Slot slot, int id) {
  std::vector<int> all = Positions(slot, id);
  return all.empty() ? -1 : all.back();
}

std::pair<int, int> RecordingUi::Range(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = ranges_.find({slot, id});
  return it == ranges_.end() ? std::make_pair(0, 0) : it->second;
}

bool RecordingUi::Enabled(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = enabled_.find({slot, id});
  // A control never passed to EnableControl counts as enabled.
  return it == enabled_.end() || it->second;
}

std::string RecordingUi::GetText(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = text_.find({slot, id});
  return it == text_.end() ? std::string() : it->second;
}

void RecordingUi::SetText(ui::Slot slot, int id, const std::string& text) {
  {
    std::lock_guard<std::mutex> l(m_);
    text_[{slot, id}] = text;
    history_[{slot, id}].push_back(text);
  }
  // The hook runs after m_ is released, so it may call this object again (GetText, for example)
  // without blocking on the non-recursive mutex.
  if (on_text) on_text(slot, id, text);
}

void RecordingUi::AppendText(ui::Slot slot, int id, const std::string& text) {
  std::lock_guard<std::mutex> l(m_);
  text_[{slot, id}] += text;
}

// The length includes what was appended, because GetText returns the current text.
int RecordingUi::TextLength(ui::Slot slot, int id) { return static_cast<int>(GetText(slot, id).size()); }

bool RecordingUi::IsChecked(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> l(m_);
  auto it = checked_.find({slot, id});
  return it != checked_.end() && it->second;
}

void RecordingUi::SetChecked(ui::Slot slot, int id, bool checked) {
  std::lock_guard<std::mutex> l(m_);
  checked_[{slot, id}] = checked;
}

void RecordingUi::EnableControl(ui::Slot slot, int id, bool enabled) {
  std::lock_guard<std::mutex> l(m_);
  enabled_[{slot, id}] = enabled;
}

void RecordingUi::SetProgressRange(ui::Slot slot, int id, int low, int high) {
  std::lock_guard<std::mutex> l(m_);
  ranges_[{slot, id}] = {low, high};
}

void RecordingUi::SetProgressPos(ui::Slot slot, int id, int pos) {
  std::lock_guard<std::mutex> l(m_);
  // Every position is kept; for example SetProgressPos 10 and then 20 gives Positions {10, 20} and
  // LastPos 20.
  positions_[{slot, id}].push_back(pos);
}

void RecordingUi::PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  std::lock_guard<std::mutex> l(m_);
  std::string text;
  // For a message-box post, wparam carries a pointer to the text. It is copied at post time, so
  // the record does not depend on that buffer later; other messages keep an empty text.
  if (msg == AM_MESSAGE_BOX && wparam) text = reinterpret_cast<const char*>(wparam);
  posted_.push_back({msg, wparam, lparam, text});
  main_messages_.push_back(msg);
}

std::intptr_t RecordingUi::SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  {
    std::lock_guard<std::mutex> l(m_);
    sent_.push_back({msg, wparam, lparam, std::string()});
    main_messages_.push_back(msg);
  }
  // Without an on_send hook every sent message returns 0.
  return on_send ? on_send(msg, wparam, lparam) : 0;
}

int RecordingUi::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard<std::mutex> l(m_);
  boxes_.push_back({text, caption, type});
  // With no answer queued the box returns 0, and it is still recorded.
  if (answers_.empty()) return 0;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace pio::test
