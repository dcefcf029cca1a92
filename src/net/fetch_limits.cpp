#include <algorithm>

#include "net/http.h"
#include "platform/clock.h"

namespace pio {

// Far above any real answer of each kind, so only a broken or hostile server meets them. A
// dat of 1000 long posts is about 1 MB, a subject list a few hundred KB, the board table
// about 100 KB, the version reply a few hundred bytes, the program about 1 MB.
FetchLimits LimitsOf(FetchKind kind) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  switch (kind) {
    case FetchKind::Dat: return {64 * kMiB, 180000};
    case FetchKind::SubjectList: return {64 * kMiB, 180000};
    case FetchKind::BoardTable: return {4 * kMiB, 120000};
    case FetchKind::ThreadPage: return {16 * kMiB, 120000};
    case FetchKind::VersionReply: return {4096, 30000};
    case FetchKind::UpdateProgram: return {32 * kMiB, 600000};
    case FetchKind::LinkedFile: return {64 * kMiB, 300000};
  }
  return {4096, 30000};
}

std::uint32_t RealDeadlineMs(std::uint32_t program_ms) {
  // Half a minute at least: a scaled clock (demos, the Wine suite) must not make a local
  // answer on a busy machine, or a reply a test holds back on purpose, look like a hung one.
  constexpr std::uint32_t kShortest = 30000;
  return std::max(kShortest, platform::ScaledPeriod(program_ms));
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

}  // namespace pio
