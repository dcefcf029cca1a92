// Arbitrary dat bytes converted (markup filter, references, address links) and written as a
// page: the posts of the page hold no markup of the server's making that runs. They are read
// back the way a browser splits tags, apart from the program's own reading, and checked for
// the property of tests/support/post_markup_check.h: the conversion's own tags in their
// shapes, the BBS's tags with harmless attributes, nothing else. The thread's title (the
// first line's last field) reaches the page as text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "patrol/convert.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/records.h"
#include "store/tracked_thread.h"
#include "support/post_markup_check.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "live markup from server text: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  const std::string dat = pio::fuzz::Text(data, size);
  pio::TrackedThreadRecord record;
  record.header.thread_url = "http://127.0.0.1/test/read.cgi/fuzz/1234567890/";
  record.header.folder = "fuzz";
  // The title as the first line carries it, cut to the record's field.
  std::string_view first = std::string_view(dat).substr(0, dat.find('\n'));
  std::size_t title_at = 0;
  for (int field = 0; field < 4 && title_at != std::string_view::npos; ++field) {
    title_at = first.find("<>", title_at);
    if (title_at != std::string_view::npos) title_at += 2;
  }
  std::string title = title_at == std::string_view::npos ? std::string() : std::string(first.substr(title_at));
  title = title.substr(0, std::min(title.size(), pio::TrackedThreadHeader::kTitleCapacity)).c_str();
  record.header.title = title;
  const pio::ConvertResult r = pio::ConvertNewPosts(dat, record, pio::platform::TickCount());
  if (r.outcome == pio::ConvertOutcome::Converted) {
    record.header.res_count = static_cast<std::uint16_t>(r.res_count);
    const std::string page = pio::BuildThreadPage(record.header, record.body, pio::PAGE_BE, pio::platform::LocalTime{});
    const std::string_view posts = pio::test::PostsOfPage(page);
    if (posts.size() != record.body.size()) Fail("the page does not hold the posts as converted");
    const std::string live = pio::test::LiveMarkupIn(posts);
    if (!live.empty()) Fail(live);
    const std::size_t at = page.find("<title>") + 7;
    const std::string written = record.header.title;
    // Every '<' of the title became "&lt;": the title's text holds none.
    std::size_t lts = 0;
    for (char c : written) lts += c == '<';
    const std::size_t end = at + written.size() + 3 * lts;
    if (page.substr(at, end - at).find('<') != std::string::npos)
      Fail("title markup in [" + page.substr(at, end - at) + "]");
  }
  std::error_code ec;
  std::filesystem::remove_all("Save", ec);
  std::filesystem::create_directory("Save", ec);
  return 0;
}
