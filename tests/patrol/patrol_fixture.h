// Shared pieces of the patrol suites: a debug/main window model that remembers what the
// patrol wrote, and a clock the test drives.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/runtime.h"
#include "platform/clock.h"
#include "ui/ui.h"

#include "support/runtime_stand_in.h"

namespace pio::test {

// Remembers every text, bar position and range written, per (slot, id).
class WindowModel : public ui::Ui {
 public:
  using Key = std::pair<int, int>;
  static Key K(ui::Slot slot, int id) { return {static_cast<int>(slot), id}; }

  std::map<Key, std::vector<std::string>> texts;
  std::map<Key, std::vector<int>> positions;
  std::map<Key, std::pair<int, int>> ranges;
  std::map<Key, bool> checked;
  std::vector<unsigned> posted_main;
  std::string main_log;  // every text appended to a main-window control
  static constexpr int kPatrolPane = 1020;  // IzumiKonata's debug pane
  std::string patrol_log;

  std::string TakePatrolLog() {
    std::lock_guard<std::mutex> lock(mu_);
    std::string out;
    out.swap(patrol_log);
    return out;
  }
  // Called on every SetText, after it is recorded (a test hooks a stop request here).
  std::function<void(ui::Slot, int, const std::string&)> on_text;

  std::string LastText(ui::Slot slot, int id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto& v = texts[K(slot, id)];
    return v.empty() ? std::string() : v.back();
  }
  int LastPos(ui::Slot slot, int id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto& v = positions[K(slot, id)];
    return v.empty() ? -1 : v.back();
  }

  bool WindowExists(ui::Slot) override { return true; }
  void ShowWindow(ui::Slot, bool) override {}
  std::string GetText(ui::Slot slot, int id) override { return LastText(slot, id); }
  void SetText(ui::Slot slot, int id, const std::string& text) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      texts[K(slot, id)].push_back(text);
    }
    if (on_text) on_text(slot, id, text);
  }
  void AppendText(ui::Slot slot, int id, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (slot == ui::Slot::Main) main_log += text;
    if (slot == ui::Slot::Show && id == kPatrolPane) patrol_log += text;
  }
  int TextLength(ui::Slot, int) override { return 0; }
  bool IsChecked(ui::Slot slot, int id) override {
    std::lock_guard<std::mutex> lock(mu_);
    return checked[K(slot, id)];
  }
  void SetChecked(ui::Slot slot, int id, bool c) override {
    std::lock_guard<std::mutex> lock(mu_);
    checked[K(slot, id)] = c;
  }
  void EnableControl(ui::Slot, int, bool) override {}
  void SetProgressRange(ui::Slot slot, int id, int low, int high) override {
    std::lock_guard<std::mutex> lock(mu_);
    ranges[K(slot, id)] = {low, high};
  }
  void SetProgressPos(ui::Slot slot, int id, int pos) override {
    std::lock_guard<std::mutex> lock(mu_);
    positions[K(slot, id)].push_back(pos);
  }
  void ListClear(ui::Slot, int) override {}
  void ListAdd(ui::Slot, int, const std::string&) override {}
  void ListDelete(ui::Slot, int, int) override {}
  int ListCount(ui::Slot, int) override { return 0; }
  int ListSelection(ui::Slot, int) override { return -1; }
  void ListSetSelection(ui::Slot, int, int) override {}
  void PostMain(unsigned msg, std::uintptr_t, std::intptr_t) override {
    std::lock_guard<std::mutex> lock(mu_);
    posted_main.push_back(msg);
  }
  std::intptr_t SendMain(unsigned msg, std::uintptr_t, std::intptr_t) override {
    std::lock_guard<std::mutex> lock(mu_);
    posted_main.push_back(msg);
    return 0;
  }
  void SetTimer(int, std::uint32_t) override {}
  void KillTimer(int) override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return 0; }
  void Beep() override {}

 private:
  std::mutex mu_;
};

// Program time under the test's control: a fixed local time (2009-01-05 09:05) and a tick
// that moves by `step` each time it is read.
class TestClock : public platform::ClockSource {
 public:
  std::atomic<std::uint32_t> tick{10000000};
  std::atomic<std::uint32_t> step{0};
  std::uint32_t Tick() override { return tick.fetch_add(step.load()); }
  platform::LocalTime Local() override { return {2009, 1, 5, 9, 5, 7, 0}; }
};

// Messages posted to the commander since the last call.
inline std::vector<unsigned> TakeCommanderMessages() {
  std::vector<unsigned> out;
  for (const Posted& p : TakePosted())
    if (p.worker == Worker::NagatoYuki) out.push_back(p.msg);
  return out;
}

// The same, for suites that keep one per fixture.
struct CommanderInbox {
  CommanderInbox() { TakePosted(); }
  std::vector<unsigned> Take() { return TakeCommanderMessages(); }
};

}  // namespace pio::test
