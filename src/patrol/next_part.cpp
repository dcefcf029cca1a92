#include "patrol/next_part.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string_view>

#include "net/url_forms.h"
#include "patrol/link_markup.h"
#include "store/sjis.h"

namespace pio {
namespace {

enum class UnitKind { Other, Digit, Kanji };

// One character of a title as it is compared: full-width letters and digits as ASCII, ASCII
// letters in lower case, every opening bracket "[" and every closing one "]". Spaces are
// dropped before they become units.
struct Unit {
  std::string text;
  UnitKind kind = UnitKind::Other;
};

constexpr std::string_view kOpenBrackets[] = {"【", "［", "「", "『", "（", "〔", "《", "〈", "(", "["};
constexpr std::string_view kCloseBrackets[] = {"】", "］", "」", "』", "）", "〕", "》", "〉", ")", "]"};
constexpr std::string_view kKanjiDigits[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr std::string_view kKanjiUnits[] = {"十", "百", "千"};

// The words that mark the number after them as the part number, and those after it.
constexpr std::string_view kMarksBefore[] = {"part", "pt.", "パート", "その", "★",  "☆",
                                             "第",   "no.", "#",      "vol.", "vol"};
constexpr std::string_view kMarksAfter[] = {"スレ目", "代目", "本目", "回目", "杯目", "話", "弾", "章"};
// How posters write the start of an address ("ttp://" keeps a link from being made).
constexpr std::string_view kWrittenSchemes[] = {"http", "https", "ttp", "ttps", "tp", "tps"};
// A plain number followed by these is a date, an age or an amount, not a part.
constexpr std::string_view kNotPartAfter[] = {"年", "月", "日", "時", "分", "歳", "才", "円", "万", "%", "％", "."};

template <std::size_t N>
bool OneOf(std::string_view text, const std::string_view (&set)[N]) {
  return std::find(std::begin(set), std::end(set), text) != std::end(set);
}

std::vector<Unit> ReadUnits(const std::string& title) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    const std::size_t width = IsSjisLeadByte(c) && i + 1 < title.size() ? 2 : 1;
    std::string ch = title.substr(i, width);
    i += width;
    if (ch == " " || ch == "\t" || ch == "　") continue;
    if (width == 2 && c == 0x82) {
      const unsigned char t = static_cast<unsigned char>(ch[1]);
      if (t >= 0x4F && t <= 0x58) ch = std::string(1, static_cast<char>('0' + (t - 0x4F)));
      else if (t >= 0x60 && t <= 0x79) ch = std::string(1, static_cast<char>('a' + (t - 0x60)));
      else if (t >= 0x81 && t <= 0x9A) ch = std::string(1, static_cast<char>('a' + (t - 0x81)));
    } else if (ch == "＃") {
      ch = "#";
    } else if (ch == "．") {
      ch = ".";
    }
    if (ch.size() == 1 && ch[0] >= 'A' && ch[0] <= 'Z') ch[0] = static_cast<char>(ch[0] - 'A' + 'a');
    if (OneOf(ch, kOpenBrackets)) ch = "[";
    else if (OneOf(ch, kCloseBrackets)) ch = "]";
    Unit unit{ch, UnitKind::Other};
    if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') unit.kind = UnitKind::Digit;
    else if (OneOf(ch, kKanjiDigits) || OneOf(ch, kKanjiUnits)) unit.kind = UnitKind::Kanji;
    units.push_back(std::move(unit));
  }
  return units;
}

// How many units just before `end` (going back) spell `word`; 0 when they do not.
std::size_t UnitsBefore(const std::vector<Unit>& units, std::size_t end, std::string_view word) {
  std::string spelled;
  for (std::size_t n = 1; n <= end && spelled.size() < word.size(); ++n) {
    spelled.insert(0, units[end - n].text);
    if (spelled == word) return n;
  }
  return 0;
}

// Whether the units from `begin` on start with `word`.
bool UnitsAfter(const std::vector<Unit>& units, std::size_t begin, std::string_view word) {
  std::string spelled;
  for (std::size_t i = begin; i < units.size() && spelled.size() < word.size(); ++i) {
    spelled += units[i].text;
    if (spelled == word) return true;
  }
  return false;
}

bool IsAsciiLetter(const std::string& text) { return text.size() == 1 && text[0] >= 'a' && text[0] <= 'z'; }

std::optional<int> DigitsValue(const std::vector<Unit>& units, std::size_t begin, std::size_t end) {
  if (end - begin > 6) return std::nullopt;
  int value = 0;
  for (std::size_t i = begin; i < end; ++i) value = value * 10 + (units[i].text[0] - '0');
  return value;
}

// 十二 = 12, 二十 = 20, 百二十三 = 123, and digit by digit without a unit: 二〇 = 20.
std::optional<int> KanjiValue(const std::vector<Unit>& units, std::size_t begin, std::size_t end) {
  if (end - begin > 8) return std::nullopt;
  int total = 0, digit = -1;
  for (std::size_t i = begin; i < end; ++i) {
    const std::string& ch = units[i].text;
    auto d = std::find(std::begin(kKanjiDigits), std::end(kKanjiDigits), ch);
    if (d != std::end(kKanjiDigits)) {
      const int v = static_cast<int>(d - std::begin(kKanjiDigits));
      digit = digit < 0 ? v : digit * 10 + v;
      continue;
    }
    const int scale = ch == "十" ? 10 : ch == "百" ? 100 : 1000;
    total += (digit < 0 ? 1 : digit) * scale;
    digit = -1;
  }
  return total + std::max(digit, 0);
}

std::string Joined(const std::vector<Unit>& units, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) out += units[i].text;
  return out;
}

std::string WithoutEmptyBrackets(std::string text) {
  for (std::size_t at; (at = text.find("[]")) != std::string::npos;) text.erase(at, 2);
  return text;
}

// The scheme-less "host/board/" of an address, hosts compared in lower case.
std::string BoardPlace(const std::string& thread_url) {
  std::string board = BoardUrlOf(thread_url);
  const std::size_t scheme = board.find("://");
  if (scheme != std::string::npos) board.erase(0, scheme + 3);
  const std::size_t slash = board.find('/');
  return LowerAscii(board.substr(0, slash)) + (slash == std::string::npos ? "" : board.substr(slash));
}

}  // namespace

SeriesTitle ReadSeriesTitle(const std::string& title) {
  const std::vector<Unit> units = ReadUnits(title);
  struct Run {
    std::size_t begin = 0, end = 0, mark = 0;  // mark: units of the word before it
    int value = 0;
  };
  std::optional<Run> marked, plain;
  for (std::size_t i = 0; i < units.size();) {
    const UnitKind kind = units[i].kind;
    if (kind == UnitKind::Other) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < units.size() && units[end].kind == kind) ++end;
    Run run{i, end, 0, 0};
    for (std::string_view mark : kMarksBefore)
      if (std::size_t n = UnitsBefore(units, i, mark)) run.mark = std::max(run.mark, n);
    bool marked_after = false;
    for (std::string_view mark : kMarksAfter) marked_after = marked_after || UnitsAfter(units, end, mark);
    const std::optional<int> value = kind == UnitKind::Digit ? DigitsValue(units, i, end) : KanjiValue(units, i, end);
    i = end;
    if (!value) continue;
    run.value = *value;
    if (run.mark > 0 || marked_after) {
      marked = run;
    } else if (kind == UnitKind::Digit) {
      // "PS4", "2ch", "1.5", "2009年" carry numbers that are no part of the series' count.
      const bool glued =
          (run.begin > 0 && IsAsciiLetter(units[run.begin - 1].text)) ||
          (end < units.size() && (IsAsciiLetter(units[end].text) || OneOf(units[end].text, kNotPartAfter)));
      if (!glued) plain = run;
    }
  }
  SeriesTitle out;
  const std::optional<Run>& run = marked ? marked : plain;
  if (!run) {
    out.key = Joined(units, 0, units.size());
    out.bare = WithoutEmptyBrackets(out.key);
    return out;
  }
  const std::string after = Joined(units, run->end, units.size());
  out.key = Joined(units, 0, run->begin) + "\x01" + after;
  out.bare = WithoutEmptyBrackets(Joined(units, 0, run->begin - run->mark) + after);
  out.number = run->value;
  return out;
}

namespace {

// Whether `next` continues `current` with a number `accept` allows.
template <typename Accept>
bool Continues(const std::string& current, const std::string& next, Accept accept) {
  const SeriesTitle a = ReadSeriesTitle(current);
  const SeriesTitle b = ReadSeriesTitle(next);
  if (!b.number) return false;
  // A series' first part often carries no number: it is part 1 of the bare title.
  if (!a.number) return !a.key.empty() && b.bare == a.key && accept(1, *b.number);
  return !a.key.empty() && a.key == b.key && accept(*a.number, *b.number);
}

}  // namespace

bool IsNextPartTitle(const std::string& current, const std::string& candidate) {
  return Continues(current, candidate, [](int a, int b) { return b == a + 1; });
}

bool IsLaterPartTitle(const std::string& current, const std::string& candidate) {
  return Continues(current, candidate, [](int a, int b) { return b > a; });
}

bool IsNewerKey(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() > b.size();
  return a > b;
}

std::vector<std::string> LaterThreadLinks(const std::string& dat, const std::string& thread_url) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < dat.size();) {
    std::size_t lf = dat.find('\n', from);
    if (lf == std::string::npos) lf = dat.size();
    lines.emplace_back(dat.data() + from, lf - from);
    from = lf + 1;
  }
  const std::string place = BoardPlace(thread_url);
  const std::string key = KeyOf(thread_url);
  const std::size_t host_end = thread_url.find('/', thread_url.find("://") + 3);
  const std::string origin = thread_url.substr(0, host_end);
  const std::size_t n = lines.size();
  const std::size_t first = std::min<std::size_t>(900, n > 50 ? n - 50 : 0);
  std::vector<std::string> found;
  std::set<std::string> seen;
  for (std::size_t i = first; i < n; ++i) {
    // The body: the fourth field of the line.
    std::string_view body = lines[i];
    for (int field = 0; field < 3; ++field) {
      const std::size_t sep = body.find("<>");
      body = sep == std::string_view::npos ? std::string_view() : body.substr(sep + 2);
    }
    body = body.substr(0, body.find("<>"));
    for (std::size_t at = 0; (at = body.find("://", at)) != std::string_view::npos; at += 3) {
      std::size_t begin = at;
      while (begin > 0 && begin + 5 > at && body[begin - 1] >= 'a' && body[begin - 1] <= 'z') --begin;
      const std::string_view written_scheme = body.substr(begin, at - begin);
      if (!OneOf(written_scheme, kWrittenSchemes)) continue;
      std::size_t end = at + 3;
      while (end < body.size() && IsAddressChar(static_cast<unsigned char>(body[end]))) ++end;
      const std::string rest(body.substr(at + 3, end - at - 3));
      std::optional<std::string> url = ThreadUrlOfBrowserForm("http://" + rest);
      if (!url) continue;
      if (BoardPlace(*url) != place || !IsNewerKey(KeyOf(*url), key)) continue;
      // Named as the thread's own address names its host, so one thread has one address.
      *url = origin + url->substr(url->find('/', 7));
      if (seen.insert(*url).second) found.push_back(*url);
    }
  }
  return found;
}

}  // namespace pio
