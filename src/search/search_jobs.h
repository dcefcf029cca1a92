// The search of the archive as the program runs it: the index kept beside the saved pages
// (Cache\search.db), and the search job with its request and outcome. The index follows every
// page written and every archive operation; at start it is brought up to date with Save\ on a
// thread of its own (built whole when it is missing, damaged or of another layout), so the
// patrol never waits for it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "search/index.h"
#include "search/query.h"

namespace pio {

// The index's file in Cache\.
inline constexpr char kSearchIndexName[] = "search.db";
// The results page in Save\, written by every search (UTF-8, links to each post).
inline constexpr char kSearchPageName[] = "search.html";

struct SearchRequest {
  std::string text;       // the query (UTF-8: the index holds characters Shift_JIS cannot)
  search::Query filters;  // filters given apart from the text (the console's options)
  int limit = 100;
};

struct SearchOutcome {
  enum class Kind { Found, NoneFound, Malformed, Unavailable };
  Kind kind = Kind::Unavailable;
  std::string why;  // Malformed: what is wrong (Shift_JIS)
  std::vector<search::Hit> hits;
  bool building = false;      // the index was still being brought up to date
  bool page_written = false;  // Save\search.html lists the hits
};

// The filters as a form or a command line gives them, each apart from the query's text (UTF-8);
// a field not given is none (an empty one given is the query's own "key:" with nothing).
struct SearchFilterFields {
  std::optional<std::string> board{}, title{}, name{}, id{}, since{}, until{}, state{};
};

// Makes `filters` from the fields, each value read as the query's own key:value word reads it
// but whole (spaces included); a name that starts with the trip mark looks among the trips.
// False for a malformed field, with a sentence saying why (Shift_JIS).
bool SetSearchFilters(const SearchFilterFields& fields, search::Query& filters, std::string& why);

// A hit's snippet on one line of plain text: the match between "[" and "]".
std::string SnippetLine(const std::string& snippet);

// Who wrote a hit: the name, then the trip when there is one.
std::string HitAuthor(const search::Hit& hit);

// The saved page of a hit, at its post: a store path with the post's anchor (the number's "nN",
// which the viewer leaves as it is).
std::string SearchHitPage(const search::Hit& hit);

// Opens the index and brings it up to date with Save\ on a thread of its own (a progress line
// in the log while it builds). Later page writes and archive operations update it.
void StartSearchIndex();
// The same on the calling thread, for a run of the program that does not stay resident (its
// progress lines go to the command's standard error).
void SyncSearchIndexNow();
// True while the index is being brought up to date with Save\ (its answers may miss posts).
bool SearchIndexBuilding();
// Waits for the thread of StartSearchIndex to finish (it stops between two threads) and closes
// the index.
void StopSearchIndex();
// A page was written to Save\<folder>: its posts are read into the index after it.
void SearchPageWritten(const std::string& folder, const std::string& page);
// A live page grown in place (see PageGrownHook): when the index holds exactly the posts it had,
// the new ones are read from `added` and the page is not read; else the page is read as after
// any write.
void SearchPageGrown(const std::string& folder, const std::string& head, const std::string& added,
                     std::size_t body_before);
// An archive operation deleted, moved or emptied these folders of Save\.
void SearchFoldersChanged(const std::vector<std::string>& folders);

// Runs a search and writes the results page.
SearchOutcome RunSearch(const SearchRequest& request);

// The results page's bytes: every hit with a link to the post in its saved page.
std::string SearchResultsPage(const std::string& query, const std::vector<search::Hit>& hits);

}  // namespace pio
