// NagatoYuki's state and handlers. Lives on the commander thread only.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/list_views.h"
#include "runtime/disk_space.h"  // the disk check reads FreeDiskNow
#include "runtime/thread_queue.h"

namespace pio {

// What the commander counts, as the windows show it: the tracked threads (debug window) and
// the download total (main window, under its unit's label). Any thread may read it.
struct CommanderCounts {
  std::int32_t tracked_threads = 0;
  std::int32_t download_total = 0;  // in whole units
  // "総DL量(MByte)" and the like; nullptr until the commander names its unit (or for a unit it
  // has no label for), when the window's own caption stays.
  const char* total_label = nullptr;
};
CommanderCounts CurrentCounts();

class Commander {
 public:
  // Before the first wait: download unit label, backlog bar, tracked count.
  void Prepare();
  // Logs and handles one message (the prefix is already logged); false when not understood.
  bool Handle(const ThreadMessage& m);
  // After every message: saves the tracked list when it changed and nothing else is waiting.
  void AfterMessage();
  void CleanUp();

 private:
  void AddDownloaded(std::uint32_t bytes);
  void PeriodicJob();
  int DiskCheck(int state);
  void Backlog(std::uintptr_t kind);
  void TrackedCount(std::uintptr_t kind);
  void RefreshList();
  void DeleteSelected();
  void FindBoardTitle();

  std::uint32_t last_tick_ = 0;   // tick of the last running-time update
  std::uint64_t elapsed_ms_ = 0;  // since the thread started
  std::uint8_t download_unit_ = 0;
  std::int64_t byte_remainder_ = 0;
  std::int32_t download_total_ = 0;
  bool urls_dirty_ = false;
  int disk_state_ = 0;
  std::int32_t backlog_ = 0;
  bool paused_by_backlog_ = false;
  std::int32_t tracked_count_ = 0;
  std::int32_t patrol_position_ = 0;
  std::optional<Listing> listing_;  // what the list box shows
  int selection_to_restore_ = 0;
  std::string board_list_;
};

}  // namespace pio
