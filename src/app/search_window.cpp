#include "app/search_window.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_jobs.h"
#include "store/text.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;
namespace sw = search_window;

// The pages of the hits listed, in the list's order (main thread only).
std::vector<std::string> g_pages;

// A field's value without the spaces around it (half- or full-width); a field left empty
// filters nothing.
std::optional<std::string> Field(int id) {
  const std::string text = ui::TheUi().GetTextUtf8(Slot::Search, id);
  constexpr std::string_view kWideSpace = "\xE3\x80\x80";
  std::string_view value = text;
  for (;;) {
    if (value.starts_with(' ')) value.remove_prefix(1);
    else if (value.starts_with(kWideSpace)) value.remove_prefix(kWideSpace.size());
    else if (value.ends_with(' ')) value.remove_suffix(1);
    else if (value.ends_with(kWideSpace)) value.remove_suffix(kWideSpace.size());
    else break;
  }
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

// One hit on one line (UTF-8): where it is, who wrote it, and the match in its words.
std::string HitLine(const search::Hit& h) {
  return h.title + " >>" + std::to_string(h.number) + "  " + h.date + "  " + HitAuthor(h) + "  " +
         SnippetLine(h.snippet);
}

std::string StatusOf(const SearchOutcome& outcome, int limit) {
  using Kind = SearchOutcome::Kind;
  const std::string count = NumberText(static_cast<std::int32_t>(outcome.hits.size()));
  switch (outcome.kind) {
    case Kind::Found:
      // The list stops at the limit: more may match than it shows.
      return (outcome.hits.size() >= static_cast<std::size_t>(limit)
                  ? count + "件以上見つかったよ。新しいスレから" + count + "件を並べたよ。"
                  : count + "件見つかったよ。") +
             (outcome.building ? "索引はまだ作っている途中だから、全部じゃないかも。" : "");
    case Kind::NoneFound:
      return std::string("見つからなかったよ。") +
             (outcome.building ? "索引はまだ作っている途中だから、後でもう一度探してね。" : "");
    case Kind::Malformed: return outcome.why;
    case Kind::Unavailable: break;
  }
  return "検索の索引が開けなかったよ。";
}

}  // namespace

void InitSearchWindow() {
  g_pages.clear();
  ui::TheUi().ListClear(Slot::Search, sw::kResults);
  ui::TheUi().SetText(Slot::Search, sw::kStatus, "");
}

void OnSearchAsked() {
  ui::Ui& u = ui::TheUi();
  SearchRequest request;
  request.text = u.GetTextUtf8(Slot::Search, sw::kQuery);
  std::string why;
  SearchOutcome outcome;
  if (SetSearchFilters({Field(sw::kBoard), std::nullopt, Field(sw::kName), Field(sw::kId), Field(sw::kSince),
                        Field(sw::kUntil), std::nullopt},
                       request.filters, why)) {
    outcome = RunSearch(request);
  } else {
    outcome.kind = SearchOutcome::Kind::Malformed;
    outcome.why = why;
  }
  g_pages.clear();
  u.ListClear(Slot::Search, sw::kResults);
  for (const search::Hit& h : outcome.hits) {
    u.ListAddUtf8(Slot::Search, sw::kResults, HitLine(h));
    g_pages.push_back(SearchHitPage(h));
  }
  u.SetText(Slot::Search, sw::kStatus, StatusOf(outcome, request.limit));
}

bool OnSearchHitChosen() {
  const int chosen = ui::TheUi().ListSelection(Slot::Search, search_window::kResults);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= g_pages.size()) return false;
  ui::TheUi().OpenPage(g_pages[static_cast<std::size_t>(chosen)]);
  return true;
}

}  // namespace pio
