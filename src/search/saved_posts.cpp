#include "search/saved_posts.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "archive/saved_page.h"
#include "platform/encoding.h"
#include "search/fold.h"

namespace pio::search {
namespace {

// Markers of the page in UTF-8: the source's plain literals are Shift_JIS.
std::string_view U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Shift_JIS made UTF-8 through a table of every one- and two-byte code, taken once from the
// platform's own conversion (so the text is the same), without a conversion call per piece: a
// search reads its hits' posts one piece at a time.
class SjisTable {
 public:
  SjisTable() {
    for (int b = 0; b < 256; ++b) {
      single_[b] = platform::Utf8FromSjis(std::string(1, static_cast<char>(b)));
      ascii_[b] = b < 0x80 && single_[b].size() == 1 && static_cast<unsigned char>(single_[b][0]) == b;
    }
    // Every pair in one conversion, each behind a line end that no pair holds; when the line
    // ends do not come out one a pair, each pair is converted alone.
    std::string all;
    for (int lead = 0; lead < 256; ++lead)
      if (IsLead(lead))
        for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
          all += static_cast<char>(lead);
          all += static_cast<char>(trail);
          all += '\n';
        }
    const std::string text = platform::Utf8FromSjis(all);
    const bool split = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == all.size() / 3;
    std::size_t at = 0;
    for (int lead = 0; lead < 256; ++lead)
      if (IsLead(lead))
        for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
          std::string one;
          if (split) {
            const std::size_t end = text.find('\n', at);
            one = text.substr(at, end - at);
            at = end + 1;
          } else {
            one = platform::Utf8FromSjis(std::string{static_cast<char>(lead), static_cast<char>(trail)});
          }
          // A pair is a character only when it comes out as one character of its own.
          if (one.size() >= 2 && one.size() <= 4 && (static_cast<unsigned char>(one[0]) & 0xC0) == 0xC0 &&
              one.size() == LengthOf(static_cast<unsigned char>(one[0])))
            pair_[Index(lead, trail)] = one;
        }
  }

  std::string Convert(std::string_view sjis) const {
    // At most 3 bytes of UTF-8 for a byte (a half-width katakana), written in place.
    std::string out(sjis.size() * 3, '\0');
    char* o = out.data();
    for (std::size_t i = 0; i < sjis.size();) {
      const auto b = static_cast<unsigned char>(sjis[i]);
      if (ascii_[b]) {
        *o++ = static_cast<char>(b);
        ++i;
        continue;
      }
      const std::string* one = &single_[b];
      std::size_t step = 1;
      if (IsLead(b) && i + 1 < sjis.size()) {
        const auto t = static_cast<unsigned char>(sjis[i + 1]);
        if (t >= kFirstTrail && t <= kLastTrail && !pair_[Index(b, t)].empty()) {
          one = &pair_[Index(b, t)];
          step = 2;
        }
      }
      // A replacement longer than the room it was given is appended the slow way.
      if (one->size() > step * 3) {
        out.resize(static_cast<std::size_t>(o - out.data()));
        out += *one;
        out += Convert(sjis.substr(i + step));
        return out;
      }
      o = std::copy(one->begin(), one->end(), o);
      i += step;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
  }

 private:
  static constexpr int kFirstTrail = 0x40, kLastTrail = 0xFC;
  static bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
  static std::size_t LengthOf(unsigned char first) { return first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2; }
  static std::size_t Index(int lead, int trail) {
    return static_cast<std::size_t>((lead < 0xE0 ? lead - 0x81 : lead - 0xE0 + 0x1F) * (kLastTrail - kFirstTrail + 1) +
                                    (trail - kFirstTrail));
  }
  std::string single_[256];
  bool ascii_[256];  // bytes that stand for themselves
  std::string pair_[(0x1F + 0x1D) * (kLastTrail - kFirstTrail + 1)];
};

std::string_view Between(std::string_view s, std::string_view open, std::string_view close, std::size_t& at) {
  std::size_t start = s.find(open, at);
  if (start == std::string_view::npos) return {};
  start += open.size();
  const std::size_t end = s.find(close, start);
  if (end == std::string_view::npos) return {};
  at = end + close.size();
  return s.substr(start, end - start);
}

// "&…;" at `at` decoded into `out`; false (nothing appended) when it is no reference kept.
bool DecodeReference(std::string_view s, std::size_t& at, std::string& out) {
  const std::size_t semi = s.find(';', at);
  if (semi == std::string_view::npos || semi - at > 10) return false;
  const std::string_view name = s.substr(at + 1, semi - at - 1);
  char32_t code = 0;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char c : digits) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return false;
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      if (value > 0x10FFFF) return false;
    }
    // A NUL or a lone surrogate is no character a page shows.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
    code = value;
  } else if (name == "amp") code = '&';
  else if (name == "lt") code = '<';
  else if (name == "gt") code = '>';
  else if (name == "quot") code = '"';
  else if (name == "apos") code = '\'';
  else if (name == "nbsp") code = ' ';
  else return false;
  AppendUtf8(out, code);
  at = semi + 1;
  return true;
}

// yyyymmdd of a date field starting "2009/01/09(…", 0 when it starts otherwise.
int DayOf(std::string_view date) {
  int parts[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t start = at;
    while (at < date.size() && date[at] >= '0' && date[at] <= '9' && at - start < 4)
      parts[i] = parts[i] * 10 + (date[at++] - '0');
    if (at == start) return 0;
    if (i < 2) {
      if (at >= date.size() || date[at] != '/') return 0;
      ++at;
    }
  }
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return 0;
  // Two-digit years of old boards are of this century's first decades or the 1990s.
  if (parts[0] < 100) parts[0] += parts[0] < 90 ? 2000 : 1900;
  return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

std::string Trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The thread's key: the last number of the page's thread address (in the page's bytes).
std::string KeyOf(std::string_view page) {
  const std::size_t link = page.find("\" target=\"_blank\">このスレを開く</a>");
  if (link == std::string_view::npos) return {};
  const std::size_t href = page.rfind("<a href=\"", link);
  if (href == std::string_view::npos) return {};
  std::string_view url = page.substr(href + 9, link - href - 9);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  const std::size_t slash = url.rfind('/');
  std::string_view key = slash == std::string_view::npos ? url : url.substr(slash + 1);
  for (char c : key)
    if (c < '0' || c > '9') return {};
  return std::string(key);
}

// The name field's markup: the trip or cap mark sits in "kt" spans, the name around them.
void SplitName(std::string_view markup, SavedPost& post) {
  static constexpr std::string_view kTrip = "<span class=\"kt\">";
  std::string name, trip;
  std::size_t at = 0;
  while (at < markup.size()) {
    const std::size_t open = markup.find(kTrip, at);
    name.append(markup.substr(at, open == std::string_view::npos ? std::string_view::npos : open - at));
    if (open == std::string_view::npos) break;
    const std::size_t start = open + kTrip.size();
    const std::size_t close = markup.find("</span>", start);
    trip.append(markup.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start));
    at = close == std::string_view::npos ? markup.size() : close + 7;
  }
  post.name = Trimmed(PlainText(name));
  post.trip = Trimmed(PlainText(trip));
}

// The post whose anchor starts at `at`; moves `at` past it. None when the markup is not the
// page writer's.
std::optional<SavedPost> PostAt(std::string_view page, std::size_t& at) {
  static constexpr std::string_view kAnchor = "<a name=\"#r";
  SavedPost post;
  std::size_t pos = at + kAnchor.size();
  while (pos < page.size() && page[pos] >= '0' && page[pos] <= '9' && post.number < 10000000)
    post.number = post.number * 10 + (page[pos++] - '0');
  at = pos;
  if (post.number <= 0) return std::nullopt;
  const std::string n = std::to_string(post.number);
  // The text from `pos` up to `close`, and `pos` past it; none when `close` is missing.
  const auto up_to = [&](std::string_view close) -> std::optional<std::string_view> {
    const std::size_t end = page.find(close, pos);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view text = page.substr(pos, end - pos);
    pos = end + close.size();
    return text;
  };
  const std::string name_open = "id=\"name" + n + "\">";
  pos = page.find(name_open, pos);
  if (pos == std::string_view::npos) return std::nullopt;
  pos += name_open.size();
  const auto name = up_to("</span>[<span id=\"mail" + n + "\">");
  const auto mail = name ? up_to("</span>]<span id=\"date" + n + "\">") : std::nullopt;
  const auto date_text = mail ? up_to(" </span>") : std::nullopt;
  if (!date_text) return std::nullopt;
  SplitName(*name, post);
  post.mail = Trimmed(PlainText(*mail));
  std::string date = Trimmed(PlainText(*date_text));
  // The date follows the page's label "投函日：".
  const std::size_t label = date.find(U8(u8"："));
  if (label != std::string::npos && label < 16) date.erase(0, label + 3);
  post.date = Trimmed(std::move(date));
  post.day = DayOf(post.date);
  const std::string body_open = "<div class=\"bo\" id=\"bo" + n + "\">";
  const std::size_t body = page.find(body_open, pos);
  if (body == std::string_view::npos) return std::nullopt;
  const std::string id_open = "<span id=\"id" + n + "\">";
  const std::size_t id = page.find(id_open, pos);
  if (id != std::string_view::npos && id < body) {
    std::size_t id_at = id;
    post.id = PlainText(Between(page, id_open, "</span>", id_at));
  }
  const std::size_t start = body + body_open.size();
  std::size_t end = page.find("</div>", start);
  if (end == std::string_view::npos) end = page.size();
  post.body = Trimmed(PlainText(page.substr(start, end - start)));
  at = end;
  return post;
}

}  // namespace

std::string PlainText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    // The text up to the next tag, reference or line end as it is.
    const std::size_t special = s.find_first_of("<&\r\n", at);
    const std::size_t run_end = special == std::string_view::npos ? s.size() : special;
    out.append(s.substr(at, run_end - at));
    at = run_end;
    if (at == s.size()) break;
    const char c = s[at];
    if (c == '<') {
      const std::size_t close = s.find('>', at);
      if (close == std::string_view::npos) break;
      std::string_view tag = s.substr(at + 1, close - at - 1);
      if (tag.size() >= 2 && (tag.substr(0, 2) == "br" || tag.substr(0, 2) == "BR" || tag.substr(0, 2) == "hr" ||
                              tag.substr(0, 2) == "HR"))
        out += ' ';
      at = close + 1;
    } else if (c == '&' && DecodeReference(s, at, out)) {
    } else if (c == '\r' || c == '\n') {
      out += ' ';
      ++at;
    } else {
      out += c;
      ++at;
    }
  }
  return out;
}

namespace {

constexpr std::string_view kAnchor = "<a name=\"#r";

// FNV-1a over the posts' markup, a byte at a time, so the hash of a longer markup goes on from
// the hash of its beginning (a page grown in place is hashed by its new posts alone).
constexpr std::uint64_t kHashStart = 1469598103934665603ull;
std::uint64_t HashOn(std::uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Where the posts' markup ends in `page` from `first` on: after the last post's "</div>" and
// the line end the page writer puts after each post, so a page grown by whole posts holds the
// markup read before as its beginning.
std::size_t MarkupEnd(std::string_view page, std::size_t first) {
  if (first >= page.size()) return first;
  const std::size_t last_div = page.find("</div>", page.rfind(kAnchor));
  if (last_div == std::string_view::npos) return page.size();
  const std::size_t end = last_div + 6;
  return page.substr(end, 2) == "\r\n" ? end + 2 : end;
}

// The thread of a page's head (the bytes before its first post), without posts; none for a
// head without the program's state marker.
std::optional<SavedThread> ThreadOfHead(std::string_view head_bytes) {
  const PageHead head = ParsePageHead(head_bytes);
  if (head.state == PageState::Other) return std::nullopt;
  SavedThread thread;
  thread.state = head.state == PageState::Down   ? ThreadState::Fallen
                 : head.state == PageState::Skip ? ThreadState::Skipped
                                                 : ThreadState::Live;
  // The head is mostly the viewer's script: only the title, the board name and the address
  // are taken from it, each made UTF-8 alone (the plain literals here are Shift_JIS too).
  const auto text_of = [](std::string_view sjis) { return Trimmed(PlainText(Utf8OfSjis(sjis))); };
  std::size_t from = 0;
  thread.title = text_of(Between(head_bytes, "<title>", "</title>", from));
  // The board name is the text of the information line's first link.
  std::size_t info = head_bytes.find("関連リンク", from);
  if (info != std::string_view::npos) {
    thread.board = text_of(Between(head_bytes, "\" target=\"_blank\">", "</a>", info));
    from = info;
  }
  thread.key = KeyOf(head_bytes.substr(from));
  return thread;
}

// Where each post's anchor is in `markup`.
std::vector<std::size_t> Anchors(std::string_view markup) {
  std::vector<std::size_t> at;
  for (std::size_t p = markup.find(kAnchor); p != std::string_view::npos; p = markup.find(kAnchor, p + kAnchor.size()))
    at.push_back(p);
  return at;
}

// The posts of a run of posts' markup (Shift_JIS) that begins `base` bytes into the page's
// posts' markup, in order, each with where its markup lies (its anchor up to the next one's).
void AddPosts(std::string_view sjis_markup, std::size_t base, std::vector<SavedPost>& out) {
  for (SavedPost& post : ReadPostsMarkup(sjis_markup)) {
    post.at += base;
    out.push_back(std::move(post));
  }
}

}  // namespace

std::string Utf8OfSjis(std::string_view sjis) {
  static const SjisTable table;
  return table.Convert(sjis);
}

std::vector<SavedPost> ReadPostsMarkup(std::string_view sjis) {
  std::vector<SavedPost> out;
  const std::vector<std::size_t> starts = Anchors(sjis);
  // Made UTF-8 in one piece; the anchors are ASCII, so they come out in the same order.
  const std::string text = Utf8OfSjis(sjis);
  const std::vector<std::size_t> text_starts = Anchors(text);
  if (text_starts.size() != starts.size()) return out;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const bool last = i + 1 == starts.size();
    const std::string_view post_text =
        std::string_view(text).substr(text_starts[i], (last ? text.size() : text_starts[i + 1]) - text_starts[i]);
    std::size_t at = 0;
    std::optional<SavedPost> post = PostAt(post_text, at);
    if (!post) continue;
    post->at = starts[i];
    post->length = (last ? sjis.size() : starts[i + 1]) - starts[i];
    out.push_back(std::move(*post));
  }
  return out;
}

std::optional<SavedThread> ReadSavedPosts(const std::string& sjis_page, const HeldPosts* held) {
  // The posts' markup in the page's own bytes. The markers are ASCII starting with '<', which
  // is never the second byte of a Shift_JIS character, so they are found in place.
  const std::string_view page = sjis_page;
  const std::size_t first = std::min(page.find(kAnchor), page.size());
  std::optional<SavedThread> thread = ThreadOfHead(page.substr(0, first));
  if (!thread) return std::nullopt;
  const std::size_t end = MarkupEnd(page, first);
  std::uint64_t h = kHashStart;
  std::size_t posts_from = first;
  if (held && held->bytes > 0 && held->bytes <= end - first) {
    h = HashOn(h, page.substr(first, held->bytes));
    thread->tail_only = static_cast<std::int64_t>(h) == held->hash;
    if (thread->tail_only) posts_from = first + held->bytes;
    h = HashOn(h, page.substr(first + held->bytes, end - first - held->bytes));
  } else {
    h = HashOn(h, page.substr(first, end - first));
  }
  thread->markup = HeldPosts{end - first, static_cast<std::int64_t>(h)};
  thread->markup_start = first;
  AddPosts(page.substr(posts_from, end - posts_from), posts_from - first, thread->posts);
  return thread;
}

std::optional<SavedThread> ReadGrownPosts(const std::string& head, const std::string& added, const HeldPosts& held) {
  const std::string_view posts = added;
  // Only whole posts, beginning at a post's anchor and ending with the last one's end, go on
  // from the held markup; anything else is read from the page.
  const bool whole_posts = posts.starts_with(kAnchor) && MarkupEnd(posts, 0) == posts.size() &&
                           (posts.ends_with("</div>") || posts.ends_with("</div>\r\n"));
  if (held.bytes == 0 || !whole_posts) return std::nullopt;
  std::optional<SavedThread> thread = ThreadOfHead(head);
  if (!thread) return std::nullopt;
  thread->tail_only = true;
  thread->markup = HeldPosts{held.bytes + posts.size(),
                             static_cast<std::int64_t>(HashOn(static_cast<std::uint64_t>(held.hash), posts))};
  thread->markup_start = head.size();
  AddPosts(posts, held.bytes, thread->posts);
  return thread;
}

}  // namespace pio::search
