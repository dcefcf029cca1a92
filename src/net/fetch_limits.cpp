#include "net/http.h"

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

}  // namespace pio
