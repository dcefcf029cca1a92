// What one visit may still spend on the files its posts link to: time up to the visit's limit,
// and bytes on disk (a cap per visit, and never into the low-disk reserve).
#pragma once
#include <cstdint>

#include "platform/thread_scope.h"

namespace pio {

class VisitBudget {
 public:
  // Bytes one visit may save; the posts after the one that reaches it wait for the next visit.
  static constexpr std::uint64_t kMaxSavedBytes = 256ull * 1024 * 1024;

  // Becomes this thread's current budget until destroyed. `deadline_tick` is program time.
  explicit VisitBudget(std::uint32_t deadline_tick) : deadline_tick_(deadline_tick) {}
  VisitBudget(const VisitBudget&) = delete;
  VisitBudget& operator=(const VisitBudget&) = delete;

  // The budget of the visit running on this thread; nullptr outside a visit.
  static VisitBudget* Current();

  void SetDeadline(std::uint32_t deadline_tick) { deadline_tick_ = deadline_tick; }
  // Program milliseconds left before the deadline; 0 once it has passed.
  std::uint32_t RemainingMs() const;

  // True when a file of `bytes` may be written now. A file over the cap or into the low-disk
  // reserve is refused and spends the budget; low disk also asks the commander for its disk
  // check (once per visit), which enters the low-disk state as its periodic check would.
  bool MaySave(std::uint64_t bytes);
  void Saved(std::uint64_t bytes) { saved_ += bytes; }

  // Why the visit should end after the post in hand (a log line), or nullptr to go on.
  const char* EndNote() const;

 private:
  std::uint32_t deadline_tick_;
  std::uint64_t saved_ = 0;
  bool over_cap_ = false;
  bool low_disk_ = false;
  platform::ThreadScoped<VisitBudget> current_{this};
};

// The free-space test alone, for files saved outside a visit: true when `bytes` still leave
// the low-disk reserve free; otherwise asks the commander for its disk check.
bool DiskHasRoomFor(std::uint64_t bytes);

}  // namespace pio
