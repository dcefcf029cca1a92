// The query language of a search: words separated by spaces must all be found; "-word" must
// not be; "…" keeps spaces inside one phrase; key:value words filter (board:, title:, name:,
// trip:, id:, since:, until:, state:live|fallen|skipped). Text is UTF-8.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "search/saved_posts.h"

namespace pio::search {

struct Query {
  std::vector<std::string> words;     // each found in the body, folded characters in order
  std::vector<std::string> excluded;  // none of these in the body
  // Filters: folded substrings of the thread's board name and title, of the post's name and
  // trip; the ID as it is; the post's day (yyyymmdd) within since..until; the thread's state.
  std::string board, title, name, trip, id;
  int since = 0, until = 0;
  std::optional<ThreadState> state;
};

// Adds what `text` says to `query`. False for a malformed query, with a sentence saying why
// in `why` (Shift_JIS).
bool ParseQuery(const std::string& text, Query& query, std::string& why);

// Sets the filter of one key of the query's filter words (board, title, name, trip, id, since,
// until, state) to `value` as it is, spaces included. False for an empty or malformed value,
// with a sentence saying why (Shift_JIS).
bool ApplyFilter(const std::string& key, const std::string& value, Query& query, std::string& why);

// A day as "2024-05-01", "2024/05/01" or "20240501"; none otherwise.
std::optional<int> ParseDay(const std::string& text);

// False (with `why`) for a query that would list every post or cannot be asked: one without a
// word or filter, or with a range that ends before it starts.
bool CheckQuery(const Query& query, std::string& why);

}  // namespace pio::search
