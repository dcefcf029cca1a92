// Which thread continues a series: titles read with their part number set aside, and the
// addresses a thread's late posts give for its next part. Pure text on Shift_JIS bytes.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pio {

// A title read as a series: `key` is the title compared loosely (spaces dropped, ASCII and
// full-width letters in lower case, every bracket one kind) with the part number replaced by
// a placeholder; `bare` drops the number and the word before it ("Part", "その") as well, so
// a first part that carries no number can be matched against its second. `number` is none
// when the title holds no part number.
struct SeriesTitle {
  std::string key;
  std::string bare;
  std::optional<int> number;
};

// The part number is the last number the title marks as one (after "Part", "その", "★",
// "第" and the like, or before "スレ目"), else its last stand-alone run of digits; Arabic,
// full-width and (when marked) kanji numerals.
SeriesTitle ReadSeriesTitle(const std::string& title);

// `candidate` is the part after `current`: the same series with the number one higher (a
// title without a number counts as the first part).
bool IsNextPartTitle(const std::string& current, const std::string& candidate);
// `candidate` belongs to the series of `current` with a higher number; how a thread linked
// from the current part's late posts is checked (a part may have been skipped).
bool IsLaterPartTitle(const std::string& current, const std::string& candidate);

// The thread addresses that the late posts of `dat` (after the 900th, or among the last 50)
// link to on the board of `thread_url`, with a newer key than it, in the order they appear,
// each once. Any other address, of another board or an older thread, is left out.
std::vector<std::string> LaterThreadLinks(const std::string& dat, const std::string& thread_url);

// Whether thread key `a` is newer than `b` (keys are decimal creation times).
bool IsNewerKey(const std::string& a, const std::string& b);

}  // namespace pio
