// Whether a dat download that came as 200 is the dat, the service's page for a thread that
// fell out of its board, or some other page (a busy server, a maintenance notice). One other
// page says nothing of the thread: the tracking ends only when such pages persist.
#pragma once
#include <cstdint>
#include <string>

namespace pio {

enum class DatAnswer {
  Dat,         // the thread's dat
  FallenPage,  // an HTML page that says the thread fell (not found, past-log, waiting for it)
  OtherPage,   // an HTML page that says nothing of the kind
};
DatAnswer ReadDatAnswer(const std::string& text);

// Other pages answered for one record in a row end its tracking once there were
// kOtherPagesToEnd of them over at least kOtherPagesSpanMs: a busy spell of the service lasts
// minutes, a fallen thread's server answers so for good. Kept in memory only, per record; a
// visit that finds the dat again starts anew.
constexpr int kOtherPagesToEnd = 3;
constexpr std::uint32_t kOtherPagesSpanMs = 1800000;

// Notes an other page for `record` at `now` (program ticks); true when the run of them has
// lasted long enough to take the thread for fallen.
bool OtherPagePersists(const std::string& record, std::uint32_t now);
// The server answered as a dat server (the dat itself, or a size that did not change), or the
// tracking ended: the run of other pages, if any, is over.
void ForgetOtherPages(const std::string& record);

}  // namespace pio
