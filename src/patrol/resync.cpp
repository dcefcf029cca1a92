#include "patrol/resync.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "patrol/convert.h"
#include "patrol/markup_filter.h"
#include "store/text.h"
#include "store/tracked_thread.h"

namespace pio {

const std::string_view kRemovedPostStart =
    "<div class=\"gone\" style=\"color:#808080\"><span style=\"color:#ff0000\">"
    "（このレスはサーバーから削除されたよ）</span><br>";
const std::string_view kReplacedPostMark =
    "<div class=\"gone\" style=\"color:#ff0000\">（このレスはサーバーで書き換えられたから、前に保存した内容だよ）</div>";

namespace {

// res_count is an unsigned 16-bit field.
constexpr int kMostPosts = 65535;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kAnchorStart = "<a name=\"#r";

// The first `most` complete lines of `text`, without their LF.
std::vector<std::string_view> LinesOf(std::string_view text, int most) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (static_cast<int>(lines.size()) < most) {
    const std::size_t lf = text.find('\n', from);
    if (lf == std::string_view::npos) break;
    lines.push_back(text.substr(from, lf - from));
    from = lf + 1;
  }
  return lines;
}

std::string BodyDiv(int number) { return "<div class=\"bo\" id=\"bo" + NumberText(number) + "\">"; }

// The post number a fragment's anchor names; 0 when the text starts no fragment.
int AnchorNumber(std::string_view text) {
  if (!text.starts_with(kAnchorStart)) return 0;
  int n = 0;
  std::size_t p = kAnchorStart.size();
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9' && n <= kMostPosts; ++p) n = n * 10 + (text[p] - '0');
  return p < text.size() && text[p] == '"' ? n : 0;
}

// One saved post's fragment taken apart.
struct Fragment {
  bool replaced = false;  // carries kReplacedPostMark
  PostMarkup markup;
  std::string_view body;  // the body piece after its opening div, its "</div>" included
};

// Reads `text` as the fragment of post `number` as the converter writes it. The fields never
// hold the converter's own pieces: the markup filter lets no span, div or event attribute through.
bool ParseFragment(std::string_view text, int number, Fragment& f) {
  // The pieces around the fields, from a header written with one marker byte per field.
  std::string pattern;
  AppendHeaderOf(pattern, number, PostMarkup{"\x01", "\x02", "\x03", "\x04", true});
  const std::size_t marks[4] = {pattern.find('\x01'), pattern.find('\x02'), pattern.find('\x03'), pattern.find('\x04')};
  const std::string_view all = pattern;
  const std::string_view before_name = all.substr(0, marks[0]);
  const std::string_view before_mail = all.substr(marks[0] + 1, marks[1] - marks[0] - 1);
  const std::string_view before_date = all.substr(marks[1] + 1, marks[2] - marks[1] - 1);
  const std::string_view before_id = all.substr(marks[2] + 1, marks[3] - marks[2] - 1);
  const std::string div = BodyDiv(number);
  const std::string after_date = " </span>" + div, after_id = "</span>" + div;

  if (!text.starts_with(before_name)) return false;
  std::size_t pos = before_name.size();
  const std::size_t name_end = text.find(before_mail, pos);
  if (name_end == std::string_view::npos) return false;
  const std::size_t mail_end = text.find(before_date, name_end + before_mail.size());
  if (mail_end == std::string_view::npos) return false;
  pos = mail_end + before_date.size();
  const std::size_t id_at = text.find(before_id, pos), plain_at = text.find(after_date, pos);
  std::size_t body_at = 0;
  f.markup.name = text.substr(before_name.size(), name_end - before_name.size());
  f.markup.mail = text.substr(name_end + before_mail.size(), mail_end - name_end - before_mail.size());
  if (id_at != std::string_view::npos && id_at < plain_at) {
    const std::size_t id_end = text.find(after_id, id_at + before_id.size());
    if (id_end == std::string_view::npos) return false;
    f.markup.date = text.substr(pos, id_at - pos);
    f.markup.has_id = true;
    f.markup.id = text.substr(id_at + before_id.size(), id_end - id_at - before_id.size());
    body_at = id_end + after_id.size();
  } else {
    if (plain_at == std::string_view::npos) return false;
    f.markup.date = text.substr(pos, plain_at - pos);
    body_at = plain_at + after_date.size();
  }
  f.body = text.substr(body_at);
  return f.body.ends_with("</div>");
}

// What a post is known by when its line is not at hand: its header fields.
std::string MarkupKey(const PostMarkup& m) {
  return m.name + '\x1f' + m.mail + '\x1f' + m.date + '\x1f' + (m.has_id ? "I" + m.id : "-");
}

// A line the server left in place of a post (its date field holds no date).
bool IsPlaceholder(std::string_view line) {
  const std::string_view date = SplitDatLine(line).date;
  return std::none_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A post the server no longer holds, as its fragment showed it, without the ids and handlers
// of its number: the viewer then never takes it for the server's post of that number.
void AppendRemoved(std::string& out, int number, const Fragment& f) {
  out += kRemovedPostStart;
  out += "<span class=\"no\">" + NumberText(number) + "</span> 名前：<span class=\"na\">";
  out += f.markup.name;
  out += "</span>[<span>";
  out += f.markup.mail;
  out += "</span>]<span> 投函日：";
  out += f.markup.date;
  out += " </span>";
  if (f.markup.has_id) {
    out += "ID:<span>";
    out += f.markup.id;
    out += "</span>";
  }
  out += "<div class=\"bo\">";
  out += f.body;
  out += "</div>";
  out += kLineEnd;
}

// A piece of the body that reads as no post: kept as text.
void AppendUnreadable(std::string& out, std::string_view text) {
  out += kRemovedPostStart;
  out += "<div class=\"bo\">";
  AppendAsText(out, text);
  out += "</div></div>";
  out += kLineEnd;
}

}  // namespace

Resync ResyncSavedPosts(std::string_view dat, const std::string* copy, const TrackedThreadRecord& record,
                        const std::vector<PendingLink>& pending) {
  Resync out;
  const int saved = record.header.res_count;
  const std::vector<std::string_view> server = LinesOf(dat, kMostPosts);
  const int total = static_cast<int>(server.size());
  if (saved == 0 || total == 0) return out;
  const std::vector<std::string_view> copy_lines = copy ? LinesOf(*copy, saved) : std::vector<std::string_view>();

  // The body's pieces in order; a saved post's fragment names its post.
  struct Piece {
    std::string_view text;
    int post = 0;
  };
  std::vector<Piece> pieces;
  std::vector<std::optional<Fragment>> fragments(saved + 1);
  const std::string_view body = record.body;
  for (std::size_t from = 0; from < body.size();) {
    std::size_t end = body.find(kLineEnd, from);
    if (end == std::string_view::npos) end = body.size();
    Piece piece{body.substr(from, end - from)};
    from = end + kLineEnd.size();
    if (piece.text.empty()) continue;
    std::string_view rest = piece.text;
    const bool replaced = rest.starts_with(kReplacedPostMark);
    if (replaced) rest.remove_prefix(kReplacedPostMark.size());
    const int n = AnchorNumber(rest);
    Fragment f;
    if (n >= 1 && n <= saved && !fragments[n] && ParseFragment(rest, n, f)) {
      f.replaced = replaced;
      fragments[n] = f;
      piece.post = n;
    }
    pieces.push_back(piece);
  }

  // Each saved post is known by its line in the copy, when the copy holds it and the line is
  // the one the fragment was made from (a kill between the record's write and the copy's can
  // leave an older copy); otherwise by its header fields.
  std::vector<std::optional<std::string_view>> line_of(saved + 1);
  std::vector<std::optional<std::string>> key_of(saved + 1);
  bool by_key = false;
  for (int i = 1; i <= saved; ++i) {
    if (i <= static_cast<int>(copy_lines.size())) {
      const std::string_view line = copy_lines[i - 1];
      if (!fragments[i] || fragments[i]->replaced || PostMarkupOf(SplitDatLine(line)) == fragments[i]->markup)
        line_of[i] = line;
    }
    if (!line_of[i] && fragments[i]) {
      key_of[i] = MarkupKey(fragments[i]->markup);
      by_key = true;
    }
  }
  std::vector<std::optional<PostMarkup>> server_markup(total + 1);
  auto markup_at = [&](int j) -> const PostMarkup& {
    if (!server_markup[j]) server_markup[j] = PostMarkupOf(SplitDatLine(server[j - 1]));
    return *server_markup[j];
  };
  // Most visits find nothing removed: when every saved post is the server's post of its own
  // number, that is the answer, even where several posts look alike (a burst in one second).
  bool in_place = saved <= total;
  for (int i = 1; in_place && i <= saved; ++i) {
    if (line_of[i]) in_place = server[i - 1] == *line_of[i];
    else in_place = key_of[i] && MarkupKey(markup_at(i)) == *key_of[i];
  }
  if (in_place) return out;

  std::unordered_map<std::string_view, std::vector<int>> by_line;
  std::unordered_map<std::string, std::vector<int>> by_markup;
  for (int j = 1; j <= total; ++j) {
    by_line[server[j - 1]].push_back(j);
    if (by_key) by_markup[MarkupKey(markup_at(j))].push_back(j);
  }

  // From the last saved post back, each to the last server line before the one the post
  // after it took.
  std::vector<int> match(saved + 1, 0);
  int bound = total + 1;
  auto last_before = [&](const std::vector<int>& at) {
    auto it = std::lower_bound(at.begin(), at.end(), bound);
    return it == at.begin() ? 0 : *std::prev(it);
  };
  for (int i = saved; i >= 1 && bound > 1; --i) {
    int j = 0;
    if (line_of[i]) {
      if (auto it = by_line.find(*line_of[i]); it != by_line.end()) j = last_before(it->second);
    } else if (key_of[i]) {
      if (auto it = by_markup.find(*key_of[i]); it != by_markup.end()) j = last_before(it->second);
    }
    if (j > 0) match[i] = bound = j;
  }
  bool same = saved <= total;
  for (int i = 1; same && i <= saved; ++i) same = match[i] == i;
  if (same) return out;
  out.needed = true;

  // The saved post each server post keeps (0: none), and whether it keeps it as replaced.
  std::vector<int> from(total + 1, 0);
  std::vector<bool> replaced_at(total + 1, false);
  for (int i = 1; i <= saved; ++i)
    if (match[i] > 0) from[match[i]] = i;
  auto pair = [&](int i, int j) {
    from[j] = i;
    replaced_at[j] = true;
  };
  // The saved posts left between two that matched, and the server's lines between theirs: as
  // many of each means each line was replaced in place; otherwise a line keeps the saved post
  // of its date. After the last match a line is the saved post's only while it has that post's
  // date or is a placeholder: a line the server added after a removal is a post of its own.
  for (int i = 1, pi = 0, pj = 0; i <= saved + 1; ++i) {
    if (i <= saved && match[i] == 0) continue;
    const bool trailing = i == saved + 1;
    const int next_j = trailing ? total + 1 : match[i];
    const int gap_saved = i - pi - 1, gap_server = next_j - pj - 1;
    if (!trailing && gap_saved == gap_server) {
      for (int k = 1; k <= gap_saved; ++k)
        if (fragments[pi + k]) pair(pi + k, pj + k);
    } else if (!trailing) {
      int t = pj + 1;
      for (int s = pi + 1; s < i && t < next_j; ++s) {
        if (!fragments[s]) continue;
        for (int u = t; u < next_j; ++u) {
          if (markup_at(u).date != fragments[s]->markup.date) continue;
          pair(s, u);
          t = u + 1;
          break;
        }
      }
    } else {
      for (int k = 1; k <= std::min(gap_saved, gap_server); ++k) {
        const int s = pi + k, u = pj + k;
        if (!fragments[s] || (markup_at(u).date != fragments[s]->markup.date && !IsPlaceholder(server[u - 1]))) break;
        pair(s, u);
      }
    }
    if (!trailing) {
      pi = i;
      pj = match[i];
    }
  }
  int last = 1;
  for (int j = 1; j <= total; ++j)
    if (from[j] > 0) last = j;
  std::vector<int> placed(saved + 1, 0);
  for (int j = 1; j <= last; ++j)
    if (from[j] > 0) placed[from[j]] = j;

  // What is kept outside the numbering follows the post before it.
  std::vector<std::string> after(last + 1);
  int anchor = 0;
  for (const Piece& p : pieces) {
    if (p.post > 0 && placed[p.post] > 0) {
      anchor = placed[p.post];
      continue;
    }
    std::string& to = after[anchor];
    if (p.post > 0) AppendRemoved(to, p.post, *fragments[p.post]);
    else if (p.text.starts_with(kRemovedPostStart)) {
      to += p.text;
      to += kLineEnd;
    } else AppendUnreadable(to, p.text);
  }

  const std::string& folder = record.header.folder;
  std::string& rebuilt = out.body;
  rebuilt.reserve(record.body.size() + record.body.size() / 8);
  rebuilt += after[0];
  for (int j = 1; j <= last; ++j) {
    const int i = from[j];
    const DatPost post = SplitDatLine(server[j - 1]);
    if (i > 0 && fragments[i] && (replaced_at[j] || fragments[i]->replaced)) {
      // The saved text under the server's number.
      rebuilt += kReplacedPostMark;
      AppendHeaderOf(rebuilt, j, fragments[i]->markup);
      rebuilt += BodyDiv(j);
      rebuilt += fragments[i]->body;
      rebuilt += kLineEnd;
      out.id_seen |= fragments[i]->markup.has_id;
    } else if (i > 0 && fragments[i]) {
      // The server's line: only the number changes. The saved body piece keeps its pictures.
      AppendPostPieces(rebuilt, j, post, BodyDiv(j) + std::string(fragments[i]->body));
      out.id_seen |= post.has_id;
    } else {
      std::vector<PendingLink> links;
      AppendPostPieces(rebuilt, j, post, BuildBodyPiece(j, post.body, folder, &links));
      for (PendingLink& link : links) out.pending.push_back(std::move(link));
      out.id_seen |= post.has_id;
    }
    rebuilt += after[j];
  }
  out.res_count = last;

  // The waiting links of kept posts move with their body piece; a removed post's are given up.
  for (PendingLink link : pending) {
    if (link.post < 1 || link.post > saved || placed[link.post] == 0 || !fragments[link.post]) continue;
    const int j = placed[link.post];
    const std::int64_t moved = static_cast<std::int64_t>(link.offset) + static_cast<std::int64_t>(BodyDiv(j).size()) -
                               static_cast<std::int64_t>(BodyDiv(link.post).size());
    link.offset = static_cast<std::uint32_t>(moved);
    link.post = j;
    out.pending.push_back(std::move(link));
  }
  return out;
}

}  // namespace pio
