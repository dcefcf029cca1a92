// A UI that keeps what the code under test did to the windows: control texts (with every
// text a control was given, in order), check and enable states, message boxes (answered from
// a queue), and the messages posted or sent to the main window.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui.h"

namespace pio::test {

struct ShownBox {
  std::string text, caption;
  unsigned type;
};

struct MainMessage {
  unsigned msg;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  std::string text;  // for AM_MESSAGE_BOX: the text wparam points to
};

class RecordingUi : public ui::Ui {
 public:
  using Key = std::pair<ui::Slot, int>;

  RecordingUi() { ui::SetUi(this); }
  ~RecordingUi() override { ui::SetUi(nullptr); }

  // Answers for the next boxes, oldest first; 0 (closed without a choice) when none is left.
  void Answer(int id) { std::lock_guard<std::mutex> l(m_); answers_.push_back(id); }
  // Handles messages sent to the main window (the window procedure's part).
  std::function<std::intptr_t(unsigned, std::uintptr_t, std::intptr_t)> on_send;

  std::vector<ShownBox> Boxes() { std::lock_guard<std::mutex> l(m_); return boxes_; }
  std::vector<MainMessage> Posted() { std::lock_guard<std::mutex> l(m_); return posted_; }
  std::vector<MainMessage> Sent() { std::lock_guard<std::mutex> l(m_); return sent_; }
  std::vector<std::string> History(ui::Slot s, int id) { std::lock_guard<std::mutex> l(m_); return history_[{s, id}]; }
  bool Enabled(ui::Slot s, int id) {
    std::lock_guard<std::mutex> l(m_);
    auto it = enabled_.find({s, id});
    return it == enabled_.end() || it->second;
  }

  bool WindowExists(ui::Slot) override { return true; }
  void ShowWindow(ui::Slot, bool) override {}
  std::string GetText(ui::Slot s, int id) override { std::lock_guard<std::mutex> l(m_); return text_[{s, id}]; }
  void SetText(ui::Slot s, int id, const std::string& t) override {
    std::lock_guard<std::mutex> l(m_);
    text_[{s, id}] = t;
    history_[{s, id}].push_back(t);
  }
  void AppendText(ui::Slot s, int id, const std::string& t) override { std::lock_guard<std::mutex> l(m_); text_[{s, id}] += t; }
  int TextLength(ui::Slot s, int id) override { std::lock_guard<std::mutex> l(m_); return static_cast<int>(text_[{s, id}].size()); }
  bool IsChecked(ui::Slot s, int id) override { std::lock_guard<std::mutex> l(m_); return checked_[{s, id}]; }
  void SetChecked(ui::Slot s, int id, bool c) override { std::lock_guard<std::mutex> l(m_); checked_[{s, id}] = c; }
  void EnableControl(ui::Slot s, int id, bool e) override { std::lock_guard<std::mutex> l(m_); enabled_[{s, id}] = e; }
  void SetProgressRange(ui::Slot, int, int, int) override {}
  void SetProgressPos(ui::Slot, int, int) override {}
  void ListClear(ui::Slot, int) override {}
  void ListAdd(ui::Slot, int, const std::string&) override {}
  void ListDelete(ui::Slot, int, int) override {}
  int ListCount(ui::Slot, int) override { return 0; }
  int ListSelection(ui::Slot, int) override { return -1; }
  void ListSetSelection(ui::Slot, int, int) override {}
  void PostMain(unsigned msg, std::uintptr_t w, std::intptr_t l) override {
    std::lock_guard<std::mutex> g(m_);
    posted_.push_back({msg, w, l, msg == 0x801D && w ? std::string(reinterpret_cast<const char*>(w)) : std::string()});
  }
  std::intptr_t SendMain(unsigned msg, std::uintptr_t w, std::intptr_t l) override {
    {
      std::lock_guard<std::mutex> g(m_);
      sent_.push_back({msg, w, l, std::string()});
    }
    return on_send ? on_send(msg, w, l) : 0;
  }
  void SetTimer(int, std::uint32_t) override {}
  void KillTimer(int) override {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
    std::lock_guard<std::mutex> l(m_);
    boxes_.push_back({text, caption, type});
    if (answers_.empty()) return 0;
    int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  void Beep() override {}

 private:
  std::mutex m_;
  std::map<Key, std::string> text_;
  std::map<Key, std::vector<std::string>> history_;
  std::map<Key, bool> checked_;
  std::map<Key, bool> enabled_;
  std::deque<int> answers_;
  std::vector<ShownBox> boxes_;
  std::vector<MainMessage> posted_, sent_;
};

}  // namespace pio::test
