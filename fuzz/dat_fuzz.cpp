// A downloaded dat converted into a tracked thread's record: line split, references, address
// links (their downloads fail at once), post pieces, the first-visit folder and the page.
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "patrol/convert.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/records.h"
#include "store/tracked_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  const std::string dat = pio::fuzz::Text(data, size);
  pio::TrackedThreadRecord record;
  record.header.thread_url = "http://127.0.0.1/test/read.cgi/fuzz/1234567890/";
  record.header.title = "fuzz";
  record.header.folder = "fuzz";
  pio::ConvertResult first = pio::ConvertNewPosts(dat, record, pio::platform::TickCount());
  // A second visit with the same dat finds nothing new, or the rest of a cut one.
  pio::ConvertNewPosts(dat, record, pio::platform::TickCount());
  if (first.outcome == pio::ConvertOutcome::Converted)
    pio::BuildThreadPage(record.header, record.body, pio::PAGE_BE, pio::platform::LocalTime{});
  std::error_code ec;
  std::filesystem::remove_all("Save", ec);
  std::filesystem::create_directory("Save", ec);
  return 0;
}
