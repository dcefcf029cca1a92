// The parts of the HTTP seam both adapters share.
#include <algorithm>
#include <atomic>

#include "platform/clock.h"
#include "platform/http.h"

namespace pio::platform {
namespace {
std::atomic<bool (*)()> g_stop_requested{nullptr};
std::atomic<void (*)(std::uint32_t)> g_received{nullptr};
}  // namespace

void SetTransferHooks(const TransferHooks& hooks) {
  g_stop_requested.store(hooks.stop_requested);
  g_received.store(hooks.received);
}

bool TransferStopRequested() {
  bool (*stop)() = g_stop_requested.load();
  return stop && stop();
}

void TransferReceived(std::uint32_t bytes) {
  if (void (*received)(std::uint32_t) = g_received.load()) received(bytes);
}

std::uint32_t RealDeadlineMs(std::uint32_t program_ms) {
  // Half a minute at least: a scaled clock (demos, the Wine suite) must not make a local
  // answer on a busy machine, or a reply a test holds back on purpose, look like a hung one.
  constexpr std::uint32_t kShortest = 30000;
  return std::max(kShortest, ScaledPeriod(program_ms));
}

bool AppendWithinLimit(std::string& body, const char* piece, std::size_t n, std::uint64_t limit) {
  const std::uint64_t wanted = body.size() + static_cast<std::uint64_t>(n);
  if (wanted > limit) return false;
  if (wanted > body.capacity()) {
    const std::uint64_t doubled = std::max<std::uint64_t>(wanted, 2 * static_cast<std::uint64_t>(body.capacity()));
    body.reserve(static_cast<std::size_t>(std::min(limit, doubled)));
  }
  body.append(piece, n);
  return true;
}

}  // namespace pio::platform
