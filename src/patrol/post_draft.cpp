#include "patrol/post_draft.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "patrol/markup_filter.h"

namespace pio {
namespace {

constexpr std::size_t kLongestReference = 8;
constexpr std::string_view kLinkStart = "<a href=\"../test/";

// A post number's decimal text, formatted once per post.
class Decimal {
 public:
  explicit Decimal(int n) {
    unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
    do {
      digits_[--first_] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
  }
  std::string_view View() const { return std::string_view(digits_ + first_, sizeof digits_ - first_); }

 private:
  char digits_[12];
  std::size_t first_ = sizeof digits_;
};

// Appends the texts with the post number between each two of them.
void AppendAroundNumber(std::string& out, std::string_view number, std::initializer_list<std::string_view> texts) {
  bool first = true;
  for (std::string_view t : texts) {
    if (!first) out.append(number);
    out.append(t);
    first = false;
  }
}

// Replaces every occurrence of `from` in `text` by `to`, appending the result to `out`.
void AppendReplaced(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos);
}

// A reference the BBS links: a post number or a range of them, nothing that could leave the
// quoted script argument it is written into.
bool IsReferenceText(std::string_view r) {
  if (r.empty() || r.size() > kLongestReference) return false;
  return std::all_of(r.begin(), r.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == ','; });
}

// Appends `body` with the BBS's in-thread reference links in the viewer's pop-up form. One
// pass over the body: the ends of tags and link texts found once are remembered, since the
// links are met in order.
void AppendWithReferences(std::string& out, std::string_view body) {
  constexpr std::string_view kArrows = "&gt;&gt;";
  std::size_t copied = 0, search = 0;
  std::size_t next_gt = 0, next_lt = 0;  // the first '>' / '<' at or after where last asked
  bool gt_known = false, lt_known = false;
  for (;;) {
    const std::size_t start = body.find(kLinkStart, search);
    if (start == std::string_view::npos) break;
    if (!gt_known || next_gt < start) {
      next_gt = body.find('>', start);
      gt_known = true;
    }
    const std::size_t tag_end = next_gt;
    if (tag_end == std::string_view::npos) break;
    if (!lt_known || next_lt < tag_end + 1) {
      next_lt = body.find('<', tag_end + 1);
      lt_known = true;
    }
    const std::size_t text_end = next_lt;
    if (text_end == std::string_view::npos) break;
    const std::string_view text = body.substr(tag_end + 1, text_end - tag_end - 1);
    if (text.substr(0, kArrows.size()) != kArrows || !IsReferenceText(text.substr(kArrows.size()))) {
      // Not a reference the BBS writes: the link stays as it is.
      search = start + kLinkStart.size();
      continue;
    }
    const std::string_view r = text.substr(kArrows.size());
    out.append(body, copied, start - copied);
    out += "<a onmouseOver=\"javascript:s_res('<b','";
    out += r;
    out += "');\" href=\"#r";
    out += r;
    out += "\">";
    copied = search = tag_end + 1;
  }
  out.append(body, copied, std::string_view::npos);
}

// The number, name, mail, date and ID pieces of a post; each field is appended by its callable,
// so the converter writes them straight from the dat and a rebuilt post from saved markup.
template <typename Name, typename Mail, typename Date, typename Id>
void AppendHeaderPieces(std::string& out, std::string_view number, Name name, Mail mail, Date date, bool has_id,
                        Id id) {
  AppendAroundNumber(out, number,
                     {"<a name=\"#r", "\"><a href=\"\" onmouseOver=\"javascript:g_res('<b',",
                      ");\" onClick=\"javascript:no_menu('<b',", "); return false;\" class=\"no\" id=\"n", "\">",
                      "</a></a> 名前：<span class=\"na\" id=\"name", "\">"});
  name(out);
  AppendAroundNumber(out, number, {"</span>[<span id=\"mail", "\">"});
  mail(out);
  AppendAroundNumber(out, number, {"</span>]<span id=\"date", "\"> 投函日："});
  date(out);
  out += " </span>";
  if (has_id) {
    AppendAroundNumber(out, number,
                       {"<a href=\"\" onMouseover=\"javascript:w_res('<b',", ");\" onClick=\"javascript:ID_menu('<b',",
                        "); return false;\" id=\"ic", "\">ID:</a><span id=\"id", "\">"});
    id(out);
    out += "</span>";
  }
}

// The name field as the page shows it: a trip or cap mark ("</b>◆trip<b>" in the dat) becomes
// a kt span.
void AppendNameMarkup(std::string& out, std::string_view field) {
  std::string name;
  AppendFilteredMarkup(name, field);
  if (name.find("<b>") == std::string::npos) {
    AppendReplaced(out, name, "</b>", "<span class=\"kt\">");
  } else {
    std::string spans;
    AppendReplaced(spans, name, "</b>", "<span class=\"kt\">");
    AppendReplaced(out, spans, "<b>", "</span>");
  }
}

void AppendDatHeader(std::string& out, std::string_view number, const DatPost& post) {
  AppendHeaderPieces(
      out, number, [&](std::string& o) { AppendNameMarkup(o, post.name); },
      [&](std::string& o) { AppendFilteredMarkup(o, post.mail); },
      [&](std::string& o) { AppendFilteredMarkup(o, post.date); }, post.has_id,
      [&](std::string& o) { AppendFilteredMarkup(o, post.id); });
}

// The unlinked body piece of a post into `out`; `filtered` is room for the filtered body.
void AppendUnlinkedPieceOf(std::string& out, std::string_view number_text, std::string_view body,
                           std::string& filtered) {
  out += "<div class=\"bo\" id=\"bo";
  out += number_text;
  out += "\">";
  // References are found in the filtered body: a link the filter rebuilt is read as written.
  filtered.clear();
  AppendFilteredMarkup(filtered, body);
  if (filtered.find(kLinkStart) == std::string::npos) out.append(filtered);
  else AppendWithReferences(out, filtered);
  out += "</div>";
}

// Drafts the body piece `piece` of `post` at the end of `markup`.
void DraftLinks(PostsDraft& draft, std::string& markup, DraftPost& post, std::string_view piece) {
  post.body_at = markup.size();
  post.scan_length = static_cast<int>(piece.size());
  post.first_link = draft.links.size();
  post.first_stop = draft.stops.size();
  AppendLinkedPiece(markup, piece, draft.links, draft.stops);
  post.end_link = draft.links.size();
  post.end_stop = draft.stops.size();
}

}  // namespace

DatPost SplitDatLine(std::string_view line) {
  DatPost post;
  constexpr std::string_view kSep = "<>";
  std::size_t pos = 0;
  // The next field up to "<>" (or the end of the line when the line is cut short).
  auto next_field = [&]() {
    std::string_view field;
    if (pos > line.size()) return field;
    std::size_t end = line.find(kSep, pos);
    if (end == std::string_view::npos) end = line.size();
    field = line.substr(pos, end - pos);
    pos = end + kSep.size();
    return field;
  };
  post.name = next_field();
  post.mail = next_field();
  std::string_view date = next_field();
  std::size_t id_at = date.find("ID:");
  if (id_at == std::string_view::npos) {
    post.date = date;
  } else {
    post.has_id = true;
    std::size_t date_end = id_at;
    if (date_end > 0 && date[date_end - 1] == ' ') --date_end;
    post.date = date.substr(0, date_end);
    std::string_view rest = date.substr(id_at + 3);
    post.id = rest.substr(0, rest.find(' '));
  }
  std::string_view body = next_field();
  // The BBS frames the body with one space on each side; a deleted post ("あぼーん") has
  // none, and its first and last bytes belong to characters.
  if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  if (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  post.body = body;
  return post;
}

void RewriteReferences(std::string& body) {
  if (body.find(kLinkStart) == std::string::npos) return;
  std::string out;
  out.reserve(body.size() + 64);
  AppendWithReferences(out, body);
  body = std::move(out);
}

void AppendUnlinkedBodyPiece(std::string& out, int number, std::string_view body) {
  std::string filtered;
  AppendUnlinkedPieceOf(out, Decimal(number).View(), body, filtered);
}

void AppendPostPieces(std::string& out, int number, const DatPost& post, std::string_view body_piece) {
  AppendDatHeader(out, Decimal(number).View(), post);
  out.append(body_piece);
  out += "\r\n";
}

PostMarkup PostMarkupOf(const DatPost& post) {
  PostMarkup m;
  AppendNameMarkup(m.name, post.name);
  AppendFilteredMarkup(m.mail, post.mail);
  AppendFilteredMarkup(m.date, post.date);
  m.has_id = post.has_id;
  if (post.has_id) AppendFilteredMarkup(m.id, post.id);
  return m;
}

void AppendHeaderOf(std::string& out, int number, const PostMarkup& m) {
  auto text = [](const std::string& t) { return [&t](std::string& o) { o += t; }; };
  AppendHeaderPieces(out, Decimal(number).View(), text(m.name), text(m.mail), text(m.date), m.has_id, text(m.id));
}

PostsDraft DraftNewPosts(std::string_view dat, int res_count, const CommandWatch& watch, std::string& markup,
                         int lines_before) {
  PostsDraft draft;
  res_count = std::max(res_count, 0);
  lines_before = std::clamp(lines_before, 0, res_count);
  // The new posts are found by counting line ends, without parsing the posts already converted.
  draft.total = lines_before + static_cast<int>(std::count(dat.begin(), dat.end(), '\n'));
  // Posts beyond the field's limit are left alone.
  const int last = std::min(draft.total, kMaxResCount);
  if (last <= res_count) return draft;
  std::size_t pos = 0;
  for (int seen = lines_before; seen < res_count; ++seen) pos = dat.find('\n', pos) + 1;
  // Room for the new fragments at once: each is its line and about this much markup.
  constexpr std::size_t kMarkupPerPost = 512;
  markup.reserve(markup.size() + (dat.size() - pos) + static_cast<std::size_t>(last - res_count) * kMarkupPerPost);
  draft.posts.reserve(static_cast<std::size_t>(last - res_count));
  std::string piece, filtered;  // reused from post to post
  for (int n = res_count + 1;; ++n) {
    const Decimal number(n);
    // n <= total, so the line has its LF.
    const std::size_t line_end = dat.find('\n', pos);
    const DatPost fields = SplitDatLine(dat.substr(pos, line_end - pos));
    DraftPost& post = draft.posts.emplace_back();
    post.number = n;
    post.has_id = fields.has_id;
    post.begin = markup.size();
    // Only a post whose name is the master's signature can be a remote command.
    if (watch.on && !watch.signature.empty() && fields.name == watch.signature)
      post.command = ReadLoveCall(fields.mail, fields.body);
    AppendDatHeader(markup, number.View(), fields);
    piece.clear();
    AppendUnlinkedPieceOf(piece, number.View(), fields.body, filtered);
    DraftLinks(draft, markup, post, piece);
    markup += "\r\n";
    post.end = markup.size();
    post.last_line = n == draft.total;
    post.at_limit = !post.last_line && n == last;
    const int code = post.command.code;
    if (post.last_line || post.at_limit || code == LOVE_CALL_SKIP || code == LOVE_CALL_CLOSE) break;
    pos = line_end + 1;
  }
  return draft;
}

PostsDraft DraftNewPosts(std::string_view dat, int res_count, const CommandWatch& watch) {
  std::string markup;
  PostsDraft draft = DraftNewPosts(dat, res_count, watch, markup);
  draft.markup = std::move(markup);
  return draft;
}

PostsDraft DraftBodyPiece(std::string_view piece, int number) {
  PostsDraft draft;
  DraftPost& post = draft.posts.emplace_back();
  post.number = number;
  DraftLinks(draft, draft.markup, post, piece);
  post.end = draft.markup.size();
  return draft;
}

void CompleteDraft(std::string& markup, const PostsDraft& draft, std::size_t posts, std::span<const LinkResult> results,
                   std::vector<PendingLink>* pending) {
  posts = std::min(posts, draft.posts.size());
  if (posts == 0) {
    if (!draft.posts.empty()) markup.resize(draft.posts.front().begin);
    return;
  }
  const DraftPost& last = draft.posts[posts - 1];
  markup.resize(last.end);
  // The opening tags, and how far each link moves: by the tags before it.
  std::vector<std::string> tags;
  tags.reserve(last.end_link);
  std::vector<std::size_t> shift(last.end_link + 1, 0);
  static const LinkResult kFailed;
  for (std::size_t i = 0; i < last.end_link; ++i) {
    const LinkResult& result = i < results.size() ? results[i] : kFailed;
    tags.push_back(FileLinkStart(draft.links[i].written, result));
    shift[i + 1] = shift[i] + tags.back().size();
  }
  if (pending) {
    for (std::size_t p = 0; p < posts; ++p) {
      const DraftPost& post = draft.posts[p];
      for (std::size_t i = post.first_link; i < post.end_link; ++i) {
        if (i >= results.size() || results[i].fate != LinkFate::Waiting) continue;
        PendingLink waiting;
        waiting.post = post.number;
        // The tags of the post's earlier links stand between its div and this one.
        waiting.offset =
            static_cast<std::uint32_t>(draft.links[i].at - post.body_at + shift[i] - shift[post.first_link]);
        waiting.name = results[i].name;
        waiting.written = draft.links[i].written;
        pending->push_back(std::move(waiting));
      }
    }
  }
  if (last.end_link == 0) return;
  // From the end backwards, each stretch moves once to its place.
  std::size_t end = markup.size();
  markup.resize(end + shift[last.end_link]);
  for (std::size_t i = last.end_link; i-- > 0;) {
    const std::size_t at = draft.links[i].at;
    char* base = markup.data();
    std::memmove(base + at + shift[i + 1], base + at, end - at);
    std::memcpy(base + at + shift[i], tags[i].data(), tags[i].size());
    end = at;
  }
}

}  // namespace pio
