/*
 * Turns a search text into a Query and judges the result. ParseQuery walks the text word by word,
 * splitting on ASCII whitespace or U+3000. A leading "-" marks a word to exclude, and "…" keeps
 * spaces inside one phrase. A key:value word with a known key goes to ApplyFilter, and every other
 * word goes to q.words or q.excluded. ParseDay turns since/until values into yyyymmdd. Every
 * failure sets `why` and returns false.
 */
#include "search/query.h"

#include "search/fold.h"

namespace pio::search {
namespace {

bool IsSpaceAt(const std::string& s, std::size_t at, std::size_t& length) {
  length = 1;
  if (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r') return true;
  // U+3000, the full-width space a Japanese keyboard types between words.
  if (s.compare(at, 3, "\xE3\x80\x80") == 0) {
    length = 3;
    return true;
  }
  return false;
}

// True when the folded word holds a character of a word (not spaces only).
bool HasCharacters(const std::string& word) { return FoldText(word).find_first_not_of(' ') != std::string::npos; }

constexpr const char* kFilterKeys[] = {"board", "title", "name", "trip", "id", "since", "until", "state"};

}  // namespace

bool ApplyFilter(const std::string& key, const std::string& value, Query& q, std::string& why) {
  if (value.empty()) {
    why = "マスター、「" + key + ":」の後ろに探すものを書いてね。";
    return false;
  }
  // Text filters are folded like indexed text, while the ID is kept exactly as typed.
  if (key == "board") q.board = FoldText(value);
  else if (key == "title") q.title = FoldText(value);
  else if (key == "name") q.name = FoldText(value);
  else if (key == "trip") q.trip = FoldText(value);
  else if (key == "id") q.id = value;
  else if (key == "since" || key == "until") {
    std::optional<int> day = ParseDay(value);
    if (!day) {
      why = "マスター、日付は 2024-05-01 のように書いてね。";
      return false;
    }
    (key == "since" ? q.since : q.until) = *day;
  } else if (key == "state") {
    if (value == "live") q.state = ThreadState::Live;
    else if (value == "fallen") q.state = ThreadState::Fallen;
    else if (value == "skipped") q.state = ThreadState::Skipped;
    else {
      why = "マスター、state: は live、fallen、skipped のどれかだよ。";
      return false;
    }
  }
  return true;
}

std::optional<int> ParseDay(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c != '-' && c != '/') return std::nullopt;
  }
  // Any '-' or '/' makes the text longer than its digits: "2024-05-01" gives 8 digits from 10
  // characters, and both separators must match, so "2024-05/01" fails.
  const bool separated = digits.size() != text.size();
  if (digits.size() != 8 ||
      (separated && !(text.size() == 10 && text[4] == text[7] && (text[4] == '-' || text[4] == '/'))))
    return std::nullopt;
  const int day = std::stoi(digits);
  const int month = day / 100 % 100, date = day % 100;
  // With 20240501, month is 5 and date is 1; only the ranges are checked, so 20240231 passes.
  if (month < 1 || month > 12 || date < 1 || date > 31) return std::nullopt;
  return day;
}

bool ParseQuery(const std::string& text, Query& q, std::string& why) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 0;
    if (IsSpaceAt(text, at, length)) {
      at += length;
      continue;
    }
    bool exclude = false;
    if (text[at] == '-') {
      exclude = true;
      ++at;
    }
    std::string word;
    bool quoted = false;
    if (at < text.size() && text[at] == '"') {
      const std::size_t close = text.find('"', at + 1);
      if (close == std::string::npos) {
        why = "マスター、「\"」が閉じてないよ。言葉の並びは \"…\" で囲んでね。";
        return false;
      }
      word = text.substr(at + 1, close - at - 1);
      quoted = true;
      // The closing quote is consumed, and any text right after it starts the next word.
      at = close + 1;
    } else {
      while (at < text.size() && !IsSpaceAt(text, at, length)) {
        if (text[at] == '"') {
          why = "マスター、「\"」は言葉の並びの前と後ろに付けてね。";
          return false;
        }
        word += text[at++];
      }
    }
    // Quoted and excluded words are never filters, so "-title:x" excludes that text from bodies.
    if (!quoted && !exclude) {
      const std::size_t colon = word.find(':');
      bool filtered = false;
      if (colon != std::string::npos)
        for (const char* key : kFilterKeys)
          if (word.compare(0, colon, key) == 0 && colon == std::string(key).size()) {
            if (!ApplyFilter(key, word.substr(colon + 1), q, why)) return false;
            filtered = true;
          }
      if (filtered) continue;
    }
    // An empty phrase, or a "-" followed by nothing, folds to no character and is refused.
    if (!HasCharacters(word)) {
      why = exclude ? "マスター、「-」のすぐ後ろに、除きたい言葉を書いてね。"
                    : "マスター、\"\" の中に探す言葉を書いてね。";
      return false;
    }
    (exclude ? q.excluded : q.words).push_back(word);
  }
  return true;
}

bool CheckQuery(const Query& q, std::string& why) {
  const bool filtered = !q.board.empty() || !q.title.empty() || !q.name.empty() || !q.trip.empty() || !q.id.empty() ||
                        q.since || q.until || q.state;
  if (q.words.empty() && !filtered) {
    why = q.excluded.empty() ? "マスター、探す言葉を書いてね。"
                             : "マスター、除く言葉だけじゃ探せないよ。探す言葉か絞り込みも書いてね。";
    return false;
  }
  // yyyymmdd integers compare in calendar order.
  if (q.since && q.until && q.since > q.until) {
    // Said the same to the console's options, the words' since:/until: and the window's fields.
    why = "マスター、期間の始まり（since）が終わり（until）より後になってるよ。";
    return false;
  }
  return true;
}

}  // namespace pio::search
