// The conversion's pure step alone: arbitrary dat bytes drafted after a few posts already
// converted, with a master's signature to watch for, with no data folder, server or window set
// up. The draft must describe its own markup: posts in order one after another, each file
// link's room inside its post's body right before the address's text, each bar position
// inside its body; and completed with waiting links, each waiting link is found again at the
// offset the later retry looks for it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "patrol/linkify.h"
#include "patrol/post_draft.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "draft: %s\n", what.c_str());
  std::abort();
}

void Check(const pio::PostsDraft& d, int res_count, const pio::CommandWatch& watch) {
  std::size_t at = 0, link = 0, stop = 0;
  int number = res_count;
  for (const pio::DraftPost& p : d.posts) {
    if (p.number != ++number) Fail("posts out of order");
    if (p.begin != at || p.body_at < p.begin || p.end < p.body_at) Fail("fragments not one after another");
    if (p.first_link != link || p.end_link < link || p.first_stop != stop || p.end_stop < stop)
      Fail("links or bar positions not in post order");
    for (std::size_t i = p.first_link; i < p.end_link; ++i) {
      const pio::FoundLink& l = d.links[i];
      if (l.at < p.body_at || l.at > p.end || d.markup.compare(l.at, l.written.size() + 4, l.written + "</a>") != 0)
        Fail("a link's room is not before its text: " + l.written);
      if (i > p.first_link && l.at < d.links[i - 1].at) Fail("links out of order");
      if (l.stop < p.first_stop || l.stop >= p.end_stop) Fail("a link without its bar position");
      if (pio::KindOfAddress(pio::FullAddress(l.written)) == pio::FileKind::None) Fail("a link with no file to fetch");
    }
    for (std::size_t s = p.first_stop; s < p.end_stop; ++s)
      if (d.stops[s] <= 0 || d.stops[s] > p.scan_length) Fail("a bar position outside the body");
    if (p.command.code != pio::LOVE_CALL_NONE && !watch.on) Fail("a command while no one commands");
    at = p.end;
    link = p.end_link;
    stop = p.end_stop;
  }
  if (at != d.markup.size() || link != d.links.size() || stop != d.stops.size()) Fail("left-over markup or links");

  // Completed with every file waiting, each is found again at its offset from its post's div.
  const std::vector<pio::LinkResult> results(d.links.size(), {pio::LinkFate::Waiting, "kept"});
  std::string out = d.markup;
  std::vector<pio::PendingLink> pending;
  pio::CompleteDraft(out, d, d.posts.size(), results, &pending);
  if (pending.size() != results.size()) Fail("a waiting link not listed");
  std::size_t grown = 0, k = 0;
  for (const pio::DraftPost& p : d.posts) {
    const std::size_t body = p.body_at + grown;
    for (std::size_t i = p.first_link; i < p.end_link; ++i, ++k) {
      const std::string failed = pio::FailedLinkMarkup(pending[k].written);
      if (pending[k].post != p.number || out.compare(body + pending[k].offset, failed.size(), failed) != 0)
        Fail("a waiting link not at its offset");
      grown += failed.size() - pending[k].written.size() - 4;
    }
  }
  if (out.size() != d.markup.size() + grown) Fail("the completed markup is not the draft and its tags");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte: how many posts are already converted; the second part: the signature.
  const int res_count = size > 0 ? data[0] % 4 : 0;
  const std::vector<std::string> parts = pio::fuzz::Parts(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0, 2);
  const pio::CommandWatch watch{!parts[0].empty(), parts[0]};
  Check(pio::DraftNewPosts(parts[1], res_count, watch), res_count, watch);
  return 0;
}
