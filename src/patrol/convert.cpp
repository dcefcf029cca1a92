// dat to HTML conversion of a tracked thread's new posts.
#include "patrol/convert.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "net/url_forms.h"
#include "patrol/linkify.h"
#include "patrol/love_call.h"
#include "patrol/markup_filter.h"
#include "patrol/visit_budget.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "store/folder_names.h"
#include "store/pending_links.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/text.h"
#include "viewer/template_text.h"

namespace pio {

const char* const kFallbackFolder = "ピオの特製フォルダ";

namespace {

constexpr std::uint32_t kVisitLimitMs = 600000;
// res_count is an unsigned 16-bit field: posts beyond this are never converted.
constexpr int kMaxResCount = 65535;
constexpr std::size_t kLongestReference = 8;
constexpr std::string_view kLinkStart = "<a href=\"../test/";

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string SavePath(const std::string& folder) { return DataPath(FOLDER_SAVE, folder); }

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

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// The live page a first visit of this thread wrote just before a kill kept its record from
// counting the posts: its "BE" marker and its link to the thread, both within the page's head.
bool IsOwnFirstPage(const std::string& folder, const std::string& thread_url) {
  // The link follows template pieces 1 and 2, the meta fields, the title and the information
  // text, all within this margin.
  constexpr std::size_t kVariablePart = 2048;
  const std::size_t head = TemplateText(1).size() + TemplateText(2).size() + kVariablePart;
  std::optional<std::string> page = platform::ReadFileHead(SavePath(folder + "\\index.html"), head);
  return page && page->find("<meta Pio-SureMode=\"BE\">") != std::string::npos &&
         page->find("</a>/<a href=\"" + thread_url + "\" target=\"_blank\">このスレを開く</a>") != std::string::npos;
}

enum class PageLeft { None, OwnFirst };

// A folder left by this thread's own first visit, killed before its record counted a post: no
// other thread's record names it, and it holds no page or (when `own_page` allows) only the
// live page of this thread.
bool IsOwnUnfinishedFolder(const std::string& folder, const TrackedThreadHeader& header, PageLeft own_page) {
  const std::string& own_url = header.thread_url;
  if (!platform::DirectoryExists(SavePath(folder))) return false;
  if (platform::FileExists(SavePath(folder + "\\index.html")) &&
      (own_page == PageLeft::None || !IsOwnFirstPage(folder, own_url)))
    return false;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch")) {
    // Only the header is read: a long thread's record runs to megabytes.
    std::optional<TrackedThreadHeader> other = ReadTrackedHeader(name);
    if (!other) continue;
    if (other->thread_url == own_url) continue;
    if (SameNameIgnoringAsciiCase(other->folder, folder)) return false;
  }
  return true;
}

// Writes the raw dat (up to its first NUL) beside the page as <key>.dat.
void WriteRawDatCopy(const std::string& dat, const TrackedThreadHeader& header) {
  AppendPaneLog(PANE_IZUMIKONATA, "　DATを書き出し中...");
  const std::string& folder = header.folder;
  std::string key = KeyOf(header.thread_url);
  std::string file = key + ".dat";
  // The copy goes only into the thread's own folder, once a conversion has made it.
  if (IsPlainName(folder) && !key.empty() && IsPlainName(file) && platform::DirectoryExists(SavePath(folder))) {
    const std::string text = dat.substr(0, std::strlen(dat.c_str()));
    if (!ReplaceDataFile(FOLDER_SAVE, folder + "\\" + file, text)) LogFileFailure("dat書き出し失敗");
  }
  AppendPaneLog(PANE_IZUMIKONATA, "完了\r\n");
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

// The body piece of a post into `piece` (its earlier content dropped, its room kept).
void BuildBodyPieceInto(std::string& piece, int number, std::string_view number_text, std::string_view body,
                        const std::string& folder, std::vector<PendingLink>* pending) {
  piece.clear();
  piece.reserve(body.size() + 64);
  piece += "<div class=\"bo\" id=\"bo";
  piece += number_text;
  piece += "\">";
  // References are found in the filtered body: a link the filter rebuilt is read as written.
  static thread_local std::string filtered;
  filtered.clear();
  AppendFilteredMarkup(filtered, body);
  if (filtered.find(kLinkStart) == std::string::npos) piece.append(filtered);
  else AppendWithReferences(piece, filtered);
  piece += "</div>";
  LinkifyBody(piece, number, folder, pending);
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

void AppendPostPiecesOf(std::string& out, std::string_view number, const DatPost& post, std::string_view body_piece) {
  AppendHeaderPieces(
      out, number, [&](std::string& o) { AppendNameMarkup(o, post.name); },
      [&](std::string& o) { AppendFilteredMarkup(o, post.mail); },
      [&](std::string& o) { AppendFilteredMarkup(o, post.date); }, post.has_id,
      [&](std::string& o) { AppendFilteredMarkup(o, post.id); });
  out.append(body_piece);
  out += "\r\n";
}

}  // namespace

int SpliceText(std::string& text, int from, int to, std::string_view insert) {
  const int len = static_cast<int>(text.size());
  if (from < 0 || from > len) from = len;
  if (to < 0 || to > len) to = len;
  if (to < from) std::swap(from, to);
  text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), insert);
  return from + static_cast<int>(insert.size());
}

bool PrepareSaveFolder(TrackedThreadHeader& header) {
  const std::string written = header.folder;
  // Windows drops trailing dots and spaces from a folder it creates: drop them first, so the
  // record names the folder as it is on disk.
  std::string folder = written;
  while (!folder.empty() && (folder.back() == '.' || folder.back() == ' ')) folder.pop_back();
  // An existing folder belongs to another thread unless it is this thread's own, left
  // unfinished by an interrupted first visit; a name that is not one plain folder name could
  // reach outside Save\. Both others take the fallback.
  bool made = false, reused = false;
  if (IsPlainName(folder)) {
    if (!SaveNameExists(folder)) {
      made = platform::MakeDirectory(SavePath(folder));
      if (!made) LogFileFailure("フォルダ作成失敗");
    } else reused = IsOwnUnfinishedFolder(folder, header, PageLeft::OwnFirst);
  }
  if (made || reused) {
    if (folder != written) header.folder = TrackedThreadHeader::Fitted(folder, TrackedThreadHeader::kFolderCapacity);
  } else {
    AppendLog("【" + written + "】ってフォルダ作成失敗。\r\n");
    int n = NextPartNumber(kFallbackFolder);
    folder = kFallbackFolder;
    if (n >= 1) folder += "Part_" + NumberText(n);
    AppendLog("【" + folder + "】を代わりに使うね。\r\n");
    made = platform::MakeDirectory(SavePath(folder));
    if (!made) LogFileFailure("フォルダ作成失敗");
    header.folder = TrackedThreadHeader::Fitted(folder, TrackedThreadHeader::kFolderCapacity);
  }
  if (!platform::MakeDirectory(SavePath(folder + "\\img"))) LogFileFailure("フォルダ作成失敗");
  return made;
}

void RemoveUnfinishedFolder(const TrackedThreadHeader& header) {
  const std::string& folder = header.folder;
  if (header.res_count != 0 || !IsPlainName(folder) || !IsOwnUnfinishedFolder(folder, header, PageLeft::None)) return;
  // Only what a first visit puts there: its img\ folder, holding files alone.
  bool has_img = false;
  for (const platform::DirEntry& e : platform::ListDirectory(SavePath(folder))) {
    if (!e.is_directory || e.name != "img") return;
    has_img = true;
  }
  if (!has_img) return;
  for (const platform::DirEntry& e : platform::ListDirectory(SavePath(folder + "\\img")))
    if (e.is_directory) return;
  platform::RemoveTree(SavePath(folder));
}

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

std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder) {
  return BuildBodyPiece(number, body, folder, nullptr);
}

std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder,
                           std::vector<PendingLink>* pending) {
  std::string piece;
  BuildBodyPieceInto(piece, number, Decimal(number).View(), body, folder, pending);
  return piece;
}

void AppendPostPieces(std::string& out, int number, const DatPost& post, std::string_view body_piece) {
  AppendPostPiecesOf(out, Decimal(number).View(), post, body_piece);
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

ConvertResult ConvertNewPosts(const std::string& dat, TrackedThreadRecord& record, std::uint32_t start_tick,
                              const std::function<void(const TrackedThreadHeader&)>& folder_chosen) {
  ConvertResult result;
  result.start_tick = start_tick;
  TrackedThreadHeader& header = record.header;
  const int res_count = header.res_count;
  // One look at the settings for the whole visit.
  const SettingsBlock settings = Settings();

  const bool raw_copy = settings.write_raw_dat;

  // The new posts are found by counting line ends, without parsing the posts already converted.
  const std::string_view text = dat;
  const std::size_t size = text.size();
  const int total = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  result.res_count = res_count;
  // Posts beyond the field's limit are left alone; the limit was announced when reached.
  const int last = std::min(total, kMaxResCount);
  if (last <= res_count) {
    // Beside a page an earlier conversion wrote.
    if (raw_copy && res_count > 0) WriteRawDatCopy(dat, header);
    return result;
  }

  std::size_t pos = 0;
  for (int seen = 0; seen < res_count; ++seen) pos = text.find('\n', pos) + 1;

  const std::string first_folder = header.folder;
  const bool made_folder = res_count == 0 && PrepareSaveFolder(header);
  const std::string folder = header.folder;
  if (!IsPlainName(folder) || !platform::DirectoryExists(SavePath(folder))) {
    result.outcome = ConvertOutcome::FolderMissing;
    return result;
  }
  result.outcome = ConvertOutcome::Converted;
  if (res_count == 0 && folder != first_folder && folder_chosen) folder_chosen(header);
  // After the folder is made, so a thread's first conversion keeps its dat too.
  if (raw_copy) WriteRawDatCopy(dat, header);

  ShowPort& shown = Shown();
  const std::string title = header.title;
  // Only a post whose name is the master's signature can be a remote command.
  const bool love_call = settings.love_call;
  const std::string& signature = settings.love_call_name;
  int n = res_count + 1;
  AppendPaneLog(PANE_IZUMIKONATA, "　スレ処理中...", LineWeight::Work);
  shown.PostsFrom(n, total);
  shown.LinkedFilesAhead(CountLinkedFiles(text.substr(pos)));
  std::int64_t size_to_store = static_cast<std::int64_t>(size);
  bool close = false;
  std::string body_piece;  // reused from post to post
  // Room for the new fragments at once: each is its line and about this much markup.
  constexpr std::size_t kMarkupPerPost = 512;
  record.body.reserve(record.body.size() + (size - pos) + static_cast<std::size_t>(last - res_count) * kMarkupPerPost);
  // Linked-file downloads inside a post also end by the visit's time limit. A patrol visit
  // holds one budget for its conversion and its retries of earlier links.
  std::optional<VisitBudget> own_budget;
  if (!VisitBudget::Current()) own_budget.emplace(result.start_tick + kVisitLimitMs);
  VisitBudget& budget = *VisitBudget::Current();
  budget.SetDeadline(result.start_tick + kVisitLimitMs);
  std::vector<PendingLink> post_pending;

  for (;;) {
    if (stop_requested) {
      --n;
      --size_to_store;
      break;
    }
    const Decimal number(n);
    shown.PostInHand(number.View());
    // n <= total, so the line has its LF.
    const std::size_t line_end = text.find('\n', pos);
    const DatPost post = SplitDatLine(text.substr(pos, line_end - pos));
    int command = LOVE_CALL_NONE;
    if (love_call && !signature.empty() && post.name == signature)
      command = CheckLoveCall(title, std::string(post.name), std::string(post.mail), std::string(post.body));
    post_pending.clear();
    BuildBodyPieceInto(body_piece, n, number.View(), post.body, folder, &post_pending);
    if (stop_requested) {
      --n;
      --size_to_store;
      break;
    }
    AppendPostPiecesOf(record.body, number.View(), post, body_piece);
    for (PendingLink& link : post_pending) result.pending.push_back(std::move(link));
    if (post.has_id) result.id_seen = true;
    // A command acts whichever check below ends this pass.
    if (command == LOVE_CALL_SKIP) result.skip = true;
    if (command == LOVE_CALL_CLOSE) close = true;
    pos = line_end;

    if (n == total || pos + 1 >= size) break;
    if (n == last) {
      AppendLog("【" + title + "】はレスが" + NumberText(kMaxResCount) +
                "個を超えちゃったから、ここから先は変換できないの。ごめんね、マスター。\r\n");
      break;
    }
    // The clock is read once per post; the limit and its lifting act between posts.
    const std::uint32_t now = platform::TickCount();
    if (shown.VisitLimitLifted()) {
      result.start_tick = now;
      budget.SetDeadline(result.start_tick + kVisitLimitMs);
    }
    if (now - result.start_tick > kVisitLimitMs) {
      AppendPaneLog(PANE_IZUMIKONATA, "\r\n　ちょっと時間掛け過ぎ。後回しね。\r\n", LineWeight::Warning);
      --size_to_store;
      break;
    }
    if (const char* note = budget.EndNote()) {
      AppendPaneLog(PANE_IZUMIKONATA, note, LineWeight::Warning);
      --size_to_store;
      break;
    }
    if (close || result.skip) break;
    ++n;
    ++pos;
    shown.PostsDone(n, now - result.start_tick);
  }
  if (stop_requested) {
    AppendPaneLog(PANE_IZUMIKONATA, "中断--スレッド終了要求を受信\r\n");
    --size_to_store;
  }
  // A folder made by this visit that received no post would be taken for another thread's
  // folder at the next first conversion; remove it so the next visit makes it again.
  if (made_folder && n == 0) {
    platform::RemoveTree(SavePath(folder));
    header.folder = first_folder;
  }
  if (close) shown.CloseRequested();
  result.res_count = n;
  result.size_to_store = static_cast<std::int32_t>(size_to_store);
  return result;
}

}  // namespace pio
