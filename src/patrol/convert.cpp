// dat to HTML conversion of a tracked thread's new posts.
#include "patrol/convert.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "app/messages.h"
#include "app/runtime.h"
#include "net/url_forms.h"
#include "patrol/linkify.h"
#include "patrol/love_call.h"
#include "patrol/visit_budget.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/text.h"
#include "ui/ui.h"

namespace pio {

const char* const kFallbackFolder = "ピオの特製フォルダ";

namespace {

constexpr std::uint32_t kVisitLimitMs = 600000;
constexpr std::size_t kLongestReference = 8;
constexpr int kPostLabel = 1010, kLastPostLabel = 1003, kPostBar = 1030, kTimeBar = 1034,
              kKillBox = 1036;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension, refer to devices on Windows.
bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string SavePath(const std::string& folder) { return DataPath(FOLDER_SAVE, folder); }

bool NameExists(const std::string& name) {
  std::string path = SavePath(name);
  return platform::DirectoryExists(path) || platform::FileExists(path);
}

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int len = 0;
  unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (len > 0) out.push_back(digits[--len]);
}

// Appends the texts with the post number between each two of them.
void AppendAroundNumber(std::string& out, int number, std::initializer_list<std::string_view> texts) {
  bool first = true;
  for (std::string_view t : texts) {
    if (!first) AppendNumber(out, number);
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

// Writes the raw dat (up to its first NUL) beside the page as <key>.dat.
void WriteRawDatCopy(const std::string& dat, const FixedRecord& header) {
  AppendPaneLog(PANE_IZUMIKONATA, "　DATを書き出し中...");
  std::string folder = header.Text(tracked_record::folder);
  std::string key = KeyOf(header.Text(tracked_record::thread_url));
  std::string file = key + ".dat";
  // The copy goes only into the thread's own folder, made by an earlier conversion.
  if (header.U16(tracked_record::res_count) > 0 && IsPlainName(folder) && !key.empty() &&
      IsPlainName(file) && platform::DirectoryExists(SavePath(folder)))
    WriteDataFile(FOLDER_SAVE, folder + "\\" + file, dat.substr(0, std::strlen(dat.c_str())), 0);
  AppendPaneLog(PANE_IZUMIKONATA, "完了\r\n");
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

int NextPartNumber(const std::string& name) {
  if (!NameExists(name)) return 0;
  int n = 1;
  while (NameExists(name + "Part_" + NumberText(n))) ++n;
  return n;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() + 1 > tracked_record::folder.size) return false;
  if (name == "." || name == "..") return false;
  bool last_single = false;
  char last = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(c)) {
      if (i + 1 >= name.size() || !IsTrailByte(static_cast<unsigned char>(name[i + 1]))) return false;
      ++i;
      last_single = false;
      continue;
    }
    // Control characters, and bytes no double-byte character starts with.
    if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD) return false;
    if (std::strchr("<>:\"/\\|?*", static_cast<char>(c)) != nullptr) return false;
    last_single = true;
    last = static_cast<char>(c);
  }
  if (last_single && (last == '.' || last == ' ')) return false;
  return !IsDeviceName(name);
}

bool PrepareSaveFolder(FixedRecord& header) {
  std::string folder = header.Text(tracked_record::folder);
  // An existing folder belongs to another thread; a name that is not one plain folder name
  // could reach outside Save\. Both take the fallback.
  bool made = IsPlainName(folder) && !NameExists(folder) && platform::MakeDirectory(SavePath(folder));
  if (!made) {
    AppendLog("【" + folder + "】ってフォルダ作成失敗。\r\n");
    int n = NextPartNumber(kFallbackFolder);
    folder = kFallbackFolder;
    if (n >= 1) folder += "Part_" + NumberText(n);
    AppendLog("【" + folder + "】を代わりに使うね。\r\n");
    made = platform::MakeDirectory(SavePath(folder));
    header.SetText(tracked_record::folder, folder);
  }
  platform::MakeDirectory(SavePath(folder + "\\img"));
  return made;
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
  // The BBS frames the body with one space on each side.
  post.body = body.size() >= 2 ? body.substr(1, body.size() - 2) : std::string_view();
  return post;
}

void RewriteReferences(std::string& body) {
  constexpr std::string_view kLinkStart = "<a href=\"../test/";
  constexpr std::string_view kArrows = "&gt;&gt;";
  std::size_t search = 0;
  for (;;) {
    std::size_t start = body.find(kLinkStart, search);
    if (start == std::string::npos) return;
    std::size_t tag_end = body.find('>', start);
    if (tag_end == std::string::npos) return;
    std::size_t text_end = body.find('<', tag_end + 1);
    if (text_end == std::string::npos) return;
    std::string_view text(body.data() + tag_end + 1, text_end - tag_end - 1);
    if (text.substr(0, kArrows.size()) != kArrows || !IsReferenceText(text.substr(kArrows.size()))) {
      // Not a reference the BBS writes: the link stays as it is.
      search = start + kLinkStart.size();
      continue;
    }
    std::string r(text.substr(kArrows.size()));
    std::string tag = "<a onmouseOver=\"javascript:s_res('<b','" + r + "');\" href=\"#r" + r + "\">";
    search = static_cast<std::size_t>(SpliceText(body, static_cast<int>(start), static_cast<int>(tag_end + 1), tag));
  }
}

std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder) {
  std::string piece;
  piece.reserve(body.size() + 64);
  piece += "<div class=\"bo\" id=\"bo";
  AppendNumber(piece, number);
  piece += "\">";
  std::size_t inner = piece.size();
  piece.append(body);
  if (piece.find("<a href=\"../test/", inner) != std::string::npos) {
    std::string rewritten = piece.substr(inner);
    RewriteReferences(rewritten);
    piece.replace(inner, std::string::npos, rewritten);
  }
  piece += "</div>";
  LinkifyBody(piece, number, folder);
  return piece;
}

void AppendPostPieces(std::string& out, int number, const DatPost& post, std::string_view body_piece) {
  AppendAroundNumber(out, number,
                     {"<a name=\"#r", "\"><a href=\"\" onmouseOver=\"javascript:g_res('<b',",
                      ");\" onClick=\"javascript:no_menu('<b',", "); return false;\" class=\"no\" id=\"n", "\">",
                      "</a></a> 名前：<span class=\"na\" id=\"name", "\">"});
  // A trip or cap mark ("</b>◆trip<b>" in the dat) becomes a kt span.
  if (post.name.find("<b>") == std::string_view::npos) {
    AppendReplaced(out, post.name, "</b>", "<span class=\"kt\">");
  } else {
    std::string name;
    AppendReplaced(name, post.name, "</b>", "<span class=\"kt\">");
    AppendReplaced(out, name, "<b>", "</span>");
  }
  AppendAroundNumber(out, number, {"</span>[<span id=\"mail", "\">"});
  out.append(post.mail);
  AppendAroundNumber(out, number, {"</span>]<span id=\"date", "\"> 投函日："});
  out.append(post.date);
  out += " </span>";
  if (post.has_id) {
    AppendAroundNumber(out, number,
                       {"<a href=\"\" onMouseover=\"javascript:w_res('<b',", ");\" onClick=\"javascript:ID_menu('<b',",
                        "); return false;\" id=\"ic", "\">ID:</a><span id=\"id", "\">"});
    out.append(post.id);
    out += "</span>";
  }
  out.append(body_piece);
  out += "\r\n";
}

ConvertResult ConvertNewPosts(const std::string& dat, TrackedThreadRecord& record, std::uint32_t start_tick) {
  ConvertResult result;
  result.start_tick = start_tick;
  FixedRecord& header = record.header;
  const int res_count = header.U16(tracked_record::res_count);

  if (Settings().U8(settings_layout::write_raw_dat) == 1) WriteRawDatCopy(dat, header);

  // The new posts are found by counting line ends, without parsing the posts already converted.
  const std::size_t size = dat.size();
  const int total = static_cast<int>(std::count(dat.begin(), dat.end(), '\n'));
  result.res_count = res_count;
  if (total <= res_count) return result;

  std::size_t pos = 0;
  for (int seen = 0; seen < res_count; ++seen) pos = dat.find('\n', pos) + 1;

  const std::string first_folder = header.Text(tracked_record::folder);
  const bool made_folder = res_count == 0 && PrepareSaveFolder(header);
  const std::string folder = header.Text(tracked_record::folder);
  if (!IsPlainName(folder) || !platform::DirectoryExists(SavePath(folder))) {
    result.outcome = ConvertOutcome::FolderMissing;
    return result;
  }
  result.outcome = ConvertOutcome::Converted;

  ui::Ui& ui = ui::TheUi();
  const std::string title = header.Text(tracked_record::title);
  int n = res_count + 1;
  AppendPaneLog(PANE_IZUMIKONATA, "　スレ処理中...");
  ui.SetProgressRange(ui::Slot::Show, kPostBar, n, total);
  ui.SetProgressPos(ui::Slot::Show, kPostBar, 0);
  ui.SetProgressPos(ui::Slot::Show, kTimeBar, 0);
  ui.SetText(ui::Slot::Show, kLastPostLabel, NumberText(total));
  std::int64_t size_to_store = static_cast<std::int64_t>(size);
  bool close = false;
  // Linked-file downloads inside a post also end by the visit's time limit.
  VisitBudget budget(result.start_tick + kVisitLimitMs);

  for (;;) {
    if (stop_requested) {
      --n;
      --size_to_store;
      break;
    }
    ui.SetText(ui::Slot::Show, kPostLabel, NumberText(n));
    // n <= total, so the line has its LF.
    const std::size_t line_end = dat.find('\n', pos);
    const DatPost post = SplitDatLine(std::string_view(dat).substr(pos, line_end - pos));
    const int command = CheckLoveCall(title, std::string(post.name), std::string(post.mail), std::string(post.body));
    const std::string body_piece = BuildBodyPiece(n, post.body, folder);
    if (stop_requested) {
      --n;
      --size_to_store;
      break;
    }
    AppendPostPieces(record.body, n, post, body_piece);
    if (post.has_id) result.id_seen = true;
    // A command acts whichever check below ends this pass.
    if (command == LOVE_CALL_SKIP) result.skip = true;
    if (command == LOVE_CALL_CLOSE) close = true;
    pos = line_end;

    if (n == total || pos + 1 >= size) break;
    if (ui.IsChecked(ui::Slot::Show, kKillBox)) {
      result.start_tick = platform::TickCount();
      budget.SetDeadline(result.start_tick + kVisitLimitMs);
    }
    if (platform::TickCount() - result.start_tick > kVisitLimitMs) {
      AppendPaneLog(PANE_IZUMIKONATA, "\r\n　ちょっと時間掛け過ぎ。後回しね。\r\n");
      --size_to_store;
      break;
    }
    if (const char* note = budget.EndNote()) {
      AppendPaneLog(PANE_IZUMIKONATA, note);
      --size_to_store;
      break;
    }
    if (close || result.skip) break;
    ++n;
    ++pos;
    ui.SetProgressPos(ui::Slot::Show, kPostBar, n);
    ui.SetProgressPos(ui::Slot::Show, kTimeBar,
                      static_cast<int>((platform::TickCount() - result.start_tick) / 100));
  }
  if (stop_requested) {
    AppendPaneLog(PANE_IZUMIKONATA, "中断--スレッド終了要求を受信\r\n");
    --size_to_store;
  }
  // A folder made by this visit that received no post would be taken for another thread's
  // folder at the next first conversion; remove it so the next visit makes it again.
  if (made_folder && n == 0) {
    platform::RemoveTree(SavePath(folder));
    header.SetText(tracked_record::folder, first_folder);
  }
  // Posted, not sent: the close path waits for this worker to leave its loop.
  if (close) ui.PostMain(WM_CLOSE_MSG, 0, 0);
  result.res_count = n;
  result.size_to_store = static_cast<std::int32_t>(size_to_store);
  return result;
}

}  // namespace pio
