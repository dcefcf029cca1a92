// A UI without windows that keeps what the code under test did to them: control texts (with
// every text a control was given, in order, and what was appended), check and enable states,
// progress ranges and positions, message boxes (answered from a queue) and the messages posted
// or sent to the main window. It is the UI of the test's thread for its lifetime (and of the
// workers started meanwhile); the one in use before comes back afterwards. Any thread may call
// it.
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
  RecordingUi();
  ~RecordingUi() override;
  RecordingUi(const RecordingUi&) = delete;
  RecordingUi& operator=(const RecordingUi&) = delete;

  // Answers for the next boxes, oldest first; 0 (closed without a choice) when none is left.
  void Answer(int id);
  // Handles messages sent to the main window (the window procedure's part).
  std::function<std::intptr_t(unsigned, std::uintptr_t, std::intptr_t)> on_send;
  // Called after every SetText is recorded, outside the lock (a test hooks a stop request here).
  std::function<void(ui::Slot, int, const std::string&)> on_text;

  std::vector<ShownBox> Boxes();
  std::vector<MainMessage> Posted();
  std::vector<MainMessage> Sent();
  // Numbers of the messages posted or sent to the main window, in the order they came.
  std::vector<unsigned> MainMessages();
  // Every text SetText gave the control, in order; the last of them ("" when none).
  std::vector<std::string> History(ui::Slot slot, int id);
  std::string LastText(ui::Slot slot, int id);
  // The control's text (as set, plus what was appended since); the text is emptied.
  std::string TakeText(ui::Slot slot, int id);
  // Every progress position given to the bar, in order; the last of them (-1 when none).
  std::vector<int> Positions(ui::Slot slot, int id);
  int LastPos(ui::Slot slot, int id);
  std::pair<int, int> Range(ui::Slot slot, int id);  // {0, 0} when never set
  bool Enabled(ui::Slot slot, int id);               // true until disabled

  // Ui
  bool WindowExists(ui::Slot) override { return true; }
  void ShowWindow(ui::Slot, bool) override {}
  std::string GetText(ui::Slot slot, int id) override;
  void SetText(ui::Slot slot, int id, const std::string& text) override;
  void AppendText(ui::Slot slot, int id, const std::string& text) override;
  int TextLength(ui::Slot slot, int id) override;
  bool IsChecked(ui::Slot slot, int id) override;
  void SetChecked(ui::Slot slot, int id, bool checked) override;
  void EnableControl(ui::Slot slot, int id, bool enabled) override;
  void SetProgressRange(ui::Slot slot, int id, int low, int high) override;
  void SetProgressPos(ui::Slot slot, int id, int pos) override;
  void ListClear(ui::Slot, int) override {}
  void ListAdd(ui::Slot, int, const std::string&) override {}
  void ListDelete(ui::Slot, int, int) override {}
  int ListCount(ui::Slot, int) override { return 0; }
  int ListSelection(ui::Slot, int) override { return -1; }
  void ListSetSelection(ui::Slot, int, int) override {}
  void PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::intptr_t SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  void SetTimer(int, std::uint32_t) override {}
  void KillTimer(int) override {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  void Beep() override {}
  // The balloons shown: headline, text and page, in order.
  struct Balloon {
    std::string headline, text, page;
  };
  std::vector<Balloon> balloons;
  void ShowBalloon(const std::string& headline, const std::string& text, const std::string& page) override {
    balloons.push_back({headline, text, page});
  }

 private:
  using Key = std::pair<ui::Slot, int>;
  std::mutex m_;
  std::map<Key, std::string> text_;
  std::map<Key, std::vector<std::string>> history_;
  std::map<Key, bool> checked_;
  std::map<Key, bool> enabled_;
  std::map<Key, std::vector<int>> positions_;
  std::map<Key, std::pair<int, int>> ranges_;
  std::deque<int> answers_;
  std::vector<ShownBox> boxes_;
  std::vector<MainMessage> posted_, sent_;
  std::vector<unsigned> main_messages_;
  ui::UiScope scope_;  // last: leaves first
};

}  // namespace pio::test
