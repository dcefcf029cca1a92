#include "patrol/fallen_answer.h"

#include <map>
#include <mutex>

namespace pio {
namespace {

// The old server's page for a dat that is not there.
constexpr const char* kOldServerPage = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">";

// What the service's pages for a thread no longer in its board say: fallen, kept in the
// past-log, waiting to be put there, no such thread. Looked for in pages only: a dat's posts
// say such things too.
constexpr const char* kFallenWords[] = {
    "dat落ち", "DAT落ち", "過去ログ倉庫", "html化待ち", "HTML化待ち", "そんな板orスレッドないです",
};

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

struct OtherPages {
  std::uint32_t first = 0;  // when the run began
  int count = 0;
};
std::mutex g_mu;
std::map<std::string, OtherPages> g_other_pages;

}  // namespace

DatAnswer ReadDatAnswer(const std::string& text) {
  if (Holds(text, kOldServerPage)) return DatAnswer::FallenPage;
  // A dat's posts never hold a raw "<div ": the service writes "<" in a post as "&lt;".
  if (Holds(text, "<div ")) {
    for (const char* words : kFallenWords)
      if (Holds(text, words)) return DatAnswer::FallenPage;
    return DatAnswer::OtherPage;
  }
  // Every dat line separates its fields by "<>". A page of other lines taken for the dat
  // would have the saved posts matched against it and marked as removed from the server.
  const std::size_t first_line_end = text.find('\n');
  if (first_line_end != std::string::npos && text.substr(0, first_line_end).find("<>") == std::string::npos)
    return DatAnswer::OtherPage;
  return DatAnswer::Dat;
}

bool OtherPagePersists(const std::string& record, std::uint32_t now) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto [it, fresh] = g_other_pages.try_emplace(record, OtherPages{now, 0});
  OtherPages& run = it->second;
  // A clock that went back (a restart of a sped-up run) starts the run anew.
  if (!fresh && static_cast<std::int32_t>(now - run.first) < 0) run = OtherPages{now, 0};
  ++run.count;
  if (run.count < kOtherPagesToEnd || now - run.first < kOtherPagesSpanMs) return false;
  g_other_pages.erase(it);
  return true;
}

void ForgetOtherPages(const std::string& record) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_other_pages.erase(record);
}

}  // namespace pio
