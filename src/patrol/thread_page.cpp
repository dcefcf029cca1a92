// The thread page writer.
#include "patrol/thread_page.h"

#include "net/url_forms.h"
#include "patrol/markup_filter.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/folder_names.h"
#include "store/records.h"
#include "store/text.h"
#include "store/tracked_thread.h"
#include "viewer/template_text.h"

namespace pio {

namespace {

struct ModeText {
  const char* sure_mode;
  const char* sentence;
};

constexpr ModeText kModes[] = {
    {"BE", "現在、現存</span>しています。<br>関連リンク:<a href=\""},
    {"DOWN", "、dat落ち確認</span>しました。<br>関連リンク:<a href=\""},
    {"SKIP", "追跡中止</span>しました。<br>関連リンク：<a href=\""},
};

// The page's head and where its fields that change from visit to visit lie in it: the mode
// and post count meta values, and the information text's time.
struct PageHead {
  std::string bytes;
  std::size_t counts_at = 0, counts_end = 0, time_at = 0, time_end = 0;

  // What the head is apart from those fields: every other byte and where the fields lie. Two
  // heads of one shape differ only inside the fields.
  std::uint32_t Shape() const {
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::string_view bytes) {
      for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    };
    const std::string_view all = bytes;
    mix(all.substr(0, counts_at));
    mix(all.substr(counts_end, time_at - counts_end));
    mix(all.substr(time_end));
    for (std::size_t at : {counts_at, counts_end, time_at, time_end, bytes.size()}) mix(std::to_string(at));
    return h;
  }
};

// The page before the body: template pieces, meta fields, the information text as of `now`.
PageHead BuildPageHead(const TrackedThreadHeader& header, int mode, const platform::LocalTime& now, std::size_t room) {
  PageHead head;
  const ModeText& m = kModes[(mode >= PAGE_BE && mode <= PAGE_SKIP) ? mode : PAGE_BE];
  const std::string& thread_url = header.thread_url;

  std::string& page = head.bytes;
  page = TemplateText(1);
  page.reserve(page.size() + room + 64 * 1024);
  page += "\t\t<meta Pio-Vertion=\"";
  page += NumberText(kPioVersion);
  page += "\">\r\n\t\t<meta Pio-SureMode=\"";
  head.counts_at = page.size();
  page += m.sure_mode;
  page += "\">\r\n\t\t<meta Pio-ResCount=\"";
  page += NumberText(header.res_count);
  head.counts_end = page.size();
  page += "\">\r\n\t\t<title>";
  AppendAsText(page, header.title);
  page += TemplateText(2);
  head.time_at = page.size();
  page += NumberText(now.year) + "年" + NumberText(now.month) + "月" + NumberText(now.day) + "日　" +
          NumberText(now.hour) + "時" + NumberText(now.minute) + "分";
  head.time_end = page.size();
  page += m.sentence;
  AppendAddressAttribute(page, BoardUrlOf(thread_url));
  page += "\" target=\"_blank\">";
  AppendAsText(page, header.board_name);
  page += "</a>/<a href=\"";
  AppendAddressAttribute(page, thread_url);
  page += "\" target=\"_blank\">このスレを開く</a>";
  page += TemplateText(3);
  return head;
}

// The page after the body: the post count and ID forms and the last template piece.
void AppendPageEnd(std::string& page, const TrackedThreadHeader& header) {
  page += TemplateText(4);
  page += "\t\t<form name=\"maxres_\"><input type=\"hidden\" name=\"maxres\" value=\"";
  page += NumberText(header.res_count);
  page +=
      "\"></form>\r\n\r\n\t\t<!--IDの有無・有りなら1,無しなら0-->\r\n\t\t<form name=\"beid_\"><input type=\"hidden\" id=\"beid\" value=\"";
  // id_mode 0 (never converted) shows as "no IDs" rather than -1.
  const int id_mode = static_cast<int>(header.id_mode);
  page += NumberText(id_mode >= 1 ? id_mode - 1 : 0);
  page += "\"></form>";
  page += TemplateText(5);
}

std::string PagePath(const std::string& folder) { return DataPath(FOLDER_SAVE, folder + "\\index.html"); }

bool PageFolderExists(const std::string& folder) {
  return IsPlainName(folder) && platform::DirectoryExists(DataPath(FOLDER_SAVE, folder));
}

void TellPageWritten(const std::string& folder, const std::string& page) {
  const PageWrittenHook* hook = PageWrittenHookScope::Current();
  if (hook && *hook) (*hook)(folder, page);
}

// True when the page file holds `want` at `at`.
bool PageHolds(const std::string& path, std::size_t at, const std::string& want) {
  std::optional<std::string> got = platform::ReadFileHead(path, want.size(), at);
  return got && *got == want;
}

}  // namespace

std::string BuildThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode,
                            const platform::LocalTime& now) {
  std::string page = std::move(BuildPageHead(header, mode, now, body.size()).bytes);
  page += body;
  AppendPageEnd(page, header);
  return page;
}

std::optional<PagePlace> WriteThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode) {
  const std::string& folder = header.folder;
  if (!PageFolderExists(folder)) return std::nullopt;
  PageHead head = BuildPageHead(header, mode, platform::Now(), body.size());
  const PagePlace place{head.bytes.size(), body.size(), head.Shape()};
  std::string page = std::move(head.bytes);
  page += body;
  AppendPageEnd(page, header);
  if (!ReplaceDataFile(FOLDER_SAVE, folder + "\\index.html", page)) {
    LogFileFailure("ページ書き込み失敗");
    return std::nullopt;
  }
  TellPageWritten(folder, page);
  return place;
}

std::optional<PagePlace> GrowThreadPage(const TrackedThreadHeader& header, const PagePlace& place,
                                        const std::string& body_tail, const std::string& added) {
  const std::string& folder = header.folder;
  if (!PageFolderExists(folder) || body_tail.size() > place.body) return std::nullopt;
  const PageHead head = BuildPageHead(header, PAGE_BE, platform::Now(), 0);
  // A head of another length moves everything after it: only a whole rewrite can.
  if (head.bytes.size() != place.head) return std::nullopt;
  const std::string file = folder + "\\index.html";
  const std::string path = PagePath(folder);
  const std::size_t end_at = place.head + place.body;
  std::optional<std::int64_t> size = platform::FileSize(path);
  if (!size || *size < static_cast<std::int64_t>(end_at)) return std::nullopt;
  // The page must still be what the place describes: its head ending where the body begins,
  // the record's last body bytes right before where the end begins.
  const std::string& head_end = TemplateText(3);
  if (place.head < head_end.size() || !PageHolds(path, place.head - head_end.size(), head_end) ||
      !PageHolds(path, end_at - body_tail.size(), body_tail))
    return std::nullopt;
  std::string tail = added;
  AppendPageEnd(tail, header);
  // The head first: of the same shape, only its changing fields; then the new posts and the
  // end, with the file on the disk before the caller commits the record. A kill in between
  // leaves a page the next visit puts right by writing the same bytes at the same places.
  const std::uint32_t shape = head.Shape();
  const std::string_view bytes = head.bytes;
  auto write_at = [&](std::size_t at, std::size_t end) {
    return OverwriteDataFile(FOLDER_SAVE, file, static_cast<std::int64_t>(at), std::string(bytes.substr(at, end - at)));
  };
  const bool head_written = shape == place.shape
                                ? write_at(head.counts_at, head.counts_end) && write_at(head.time_at, head.time_end)
                                : write_at(0, bytes.size());
  if (!head_written || !WriteDataFileTail(FOLDER_SAVE, file, static_cast<std::int64_t>(end_at), tail))
    return std::nullopt;
  const PageGrownHook* grown = PageGrownHookScope::Current();
  if (grown && *grown) (*grown)(folder, head.bytes, added, place.body);
  else TellPageWritten(folder, head.bytes);
  return PagePlace{place.head, place.body + added.size(), shape};
}

}  // namespace pio
