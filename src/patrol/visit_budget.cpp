#include "patrol/visit_budget.h"

#include "platform/clock.h"
#include "runtime/disk_space.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"

namespace pio {
namespace {

bool RoomFor(std::uint64_t bytes) {
  const std::uint64_t free_bytes = FreeDiskNow();
  return free_bytes >= kLowDiskBytes && free_bytes - kLowDiskBytes >= bytes;
}

// The periodic job runs the disk check; it prompts the user and pauses the patrol.
void AskForDiskCheck() { PostToWorker(Worker::NagatoYuki, TM_WORK); }

}  // namespace

VisitBudget* VisitBudget::Current() { return platform::ThreadScoped<VisitBudget>::Current(); }

std::uint32_t VisitBudget::RemainingMs() const {
  // Signed, so a deadline already passed reads as none left even across the tick's wrap.
  const auto left = static_cast<std::int32_t>(deadline_tick_ - platform::TickCount());
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

bool VisitBudget::MaySave(std::uint64_t bytes) {
  if (low_disk_ || over_cap_) return false;
  if (saved_ + bytes > kMaxSavedBytes) {
    over_cap_ = true;
    return false;
  }
  if (!RoomFor(bytes)) {
    low_disk_ = true;
    AskForDiskCheck();
    return false;
  }
  return true;
}

const char* VisitBudget::EndNote() const {
  if (low_disk_) return "\r\n　ディスクがいっぱいになりそう。続きは後回しね。\r\n";
  if (over_cap_) return "\r\n　いっぱい保存したから、続きは後回しね。\r\n";
  return nullptr;
}

bool DiskHasRoomFor(std::uint64_t bytes) {
  if (RoomFor(bytes)) return true;
  AskForDiskCheck();
  return false;
}

}  // namespace pio
