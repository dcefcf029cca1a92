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

}  // namespace

std::string BuildThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode,
                            const platform::LocalTime& now) {
  const ModeText& m = kModes[(mode >= PAGE_BE && mode <= PAGE_SKIP) ? mode : PAGE_BE];
  const int res_count = header.res_count;
  const std::string& thread_url = header.thread_url;

  std::string page = TemplateText(1);
  page.reserve(page.size() + body.size() + 64 * 1024);
  page += "\t\t<meta Pio-Vertion=\"";
  page += NumberText(kPioVersion);
  page += "\">\r\n\t\t<meta Pio-SureMode=\"";
  page += m.sure_mode;
  page += "\">\r\n\t\t<meta Pio-ResCount=\"";
  page += NumberText(res_count);
  page += "\">\r\n\t\t<title>";
  AppendAsText(page, header.title);
  page += TemplateText(2);
  page += NumberText(now.year) + "年" + NumberText(now.month) + "月" + NumberText(now.day) + "日　" +
          NumberText(now.hour) + "時" + NumberText(now.minute) + "分";
  page += m.sentence;
  AppendAddressAttribute(page, BoardUrlOf(thread_url));
  page += "\" target=\"_blank\">";
  AppendAsText(page, header.board_name);
  page += "</a>/<a href=\"";
  AppendAddressAttribute(page, thread_url);
  page += "\" target=\"_blank\">このスレを開く</a>";
  page += TemplateText(3);
  page += body;
  page += TemplateText(4);
  page += "\t\t<form name=\"maxres_\"><input type=\"hidden\" name=\"maxres\" value=\"";
  page += NumberText(res_count);
  page +=
      "\"></form>\r\n\r\n\t\t<!--IDの有無・有りなら1,無しなら0-->\r\n\t\t<form name=\"beid_\"><input type=\"hidden\" id=\"beid\" value=\"";
  // id_mode 0 (never converted) shows as "no IDs" rather than -1.
  const int id_mode = static_cast<int>(header.id_mode);
  page += NumberText(id_mode >= 1 ? id_mode - 1 : 0);
  page += "\"></form>";
  page += TemplateText(5);
  return page;
}

void WriteThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode) {
  const std::string& folder = header.folder;
  if (!IsPlainName(folder) || !platform::DirectoryExists(DataPath(FOLDER_SAVE, folder))) return;
  const std::string page = BuildThreadPage(header, body, mode, platform::Now());
  if (!ReplaceDataFile(FOLDER_SAVE, folder + "\\index.html", page)) {
    LogFileFailure("ページ書き込み失敗");
    return;
  }
  const PageWrittenHook* hook = PageWrittenHookScope::Current();
  if (hook && *hook) (*hook)(folder, page);
}

}  // namespace pio
