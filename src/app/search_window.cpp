#include "app/search_window.h"

#include <optional>
#include <string>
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

// A field left empty filters nothing.
std::optional<std::string> Field(int id) {
  std::string text = ui::TheUi().GetTextUtf8(Slot::Search, id);
  if (text.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return text;
}

// One hit on one line (UTF-8): where it is, who wrote it, and the match in its words.
std::string HitLine(const search::Hit& h) {
  std::string name = h.name;
  if (!h.trip.empty()) name += (name.empty() ? "" : " ") + h.trip;
  return h.title + " >>" + std::to_string(h.number) + "  " + h.date + "  " + name + "  " + SnippetLine(h.snippet);
}

std::string StatusOf(const SearchOutcome& outcome) {
  using Kind = SearchOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Found:
      return NumberText(static_cast<std::int32_t>(outcome.hits.size())) + "件見つかったよ。" +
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
  u.SetText(Slot::Search, sw::kStatus, StatusOf(outcome));
}

bool OnSearchHitChosen() {
  const int chosen = ui::TheUi().ListSelection(Slot::Search, search_window::kResults);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= g_pages.size()) return false;
  ui::TheUi().OpenPage(g_pages[static_cast<std::size_t>(chosen)]);
  return true;
}

}  // namespace pio
