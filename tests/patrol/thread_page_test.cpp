/*
 * Checks the thread page builder and writer. BuildThreadPage places the header's title, board and
 * thread links, a status sentence stamped with the given time, and hidden forms for the reply
 * count and the ID flag between numbered template texts, with the body passed through unchanged.
 * It also puts meta fields for version, state and reply count near the top of the page.
 * WriteThreadPage stores the result as index.html under the header's folder in Save, but only when
 * that folder is a plain folder that already exists.
 */
#include "patrol/thread_page.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/tracked_thread.h"
#include "support/scratch_dir.h"
#include "viewer/template_text.h"

namespace pio {
namespace {

// Fixed thread, title and board; res_count is narrowed to uint16_t, and id_mode passes through
// uint8_t into IdMode.
TrackedThreadHeader Header(int res_count, int id_mode, const std::string& folder = "f") {
  TrackedThreadHeader h;
  h.thread_url = "http://host.2ch.net/test/read.cgi/board/123/";
  h.title = "スレタイ";
  h.board_name = "板名";
  h.folder = folder;
  h.res_count = static_cast<std::uint16_t>(res_count);
  h.id_mode = static_cast<IdMode>(static_cast<std::uint8_t>(id_mode));
  return h;
}

// In these cases, id_mode 2 gives beid "1" and id_mode 1 gives "0". SKIP's sentence uses a
// full-width colon. The board link is built as the thread's host followed by "/board/".
TEST(ThreadPage, ModesMetaFieldsInformationAndForms) {
  struct Case {
    int mode, res_count, id_mode;
    platform::LocalTime now;
    const char* sure_mode;
    const char* info;  // from the time to the end of the sentence
    const char* beid;
  } cases[] = {
      {PAGE_BE,
       250,
       2,
       {2009, 1, 5, 9, 5, 0, 0},
       "BE",
       "2009年1月5日　9時5分現在、現存</span>しています。<br>関連リンク:<a href=\"",
       "1"},
      {PAGE_DOWN,
       7,
       1,
       {2010, 12, 31, 23, 59, 59, 999},
       "DOWN",
       "2010年12月31日　23時59分、dat落ち確認</span>しました。<br>関連リンク:<a href=\"",
       "0"},
      {PAGE_SKIP,
       1,
       2,
       {2009, 10, 1, 0, 0, 0, 0},
       "SKIP",
       "2009年10月1日　0時0分追跡中止</span>しました。<br>関連リンク：<a href=\"",
       "1"},
  };
  const std::string body = "<a name=\"#r1\">...</div>\r\n";
  for (const Case& c : cases) {
    const std::string n = std::to_string(c.res_count);
    // Seconds and milliseconds are dropped from the sentence, e.g. 23:59:59.999 is shown as
    // 23時59分.
    const std::string page = BuildThreadPage(Header(c.res_count, c.id_mode), body, c.mode, c.now);
    const std::string expected =
        TemplateText(1) + "\t\t<meta Pio-Vertion=\"16\">\r\n\t\t<meta Pio-SureMode=\"" + c.sure_mode +
        "\">\r\n\t\t<meta Pio-ResCount=\"" + n + "\">\r\n\t\t<title>スレタイ" + TemplateText(2) + c.info +
        "http://host.2ch.net/board/\" target=\"_blank\">板名</a>/<a href=\"http://host.2ch.net/test/read.cgi/board/123/\" "
        "target=\"_blank\">このスレを開く</a>" +
        TemplateText(3) + body + TemplateText(4) +
        "\t\t<form name=\"maxres_\"><input type=\"hidden\" name=\"maxres\" value=\"" + n +
        "\"></form>\r\n\r\n\t\t<!--IDの有無・有りなら1,無しなら0-->\r\n"
        "\t\t<form name=\"beid_\"><input type=\"hidden\" id=\"beid\" value=\"" +
        c.beid + "\"></form>" + TemplateText(5);
    EXPECT_EQ(page, expected) << c.sure_mode;
    // Archive management looks for the state element in the first 299 bytes.
    const std::string element = std::string("<meta Pio-SureMode=\"") + c.sure_mode + "\">";
    // The element follows TemplateText(1), two tabs, and the Vertion meta with its "\r\n\t\t".
    EXPECT_EQ(page.find(element), TemplateText(1).size() + 2 + std::string("<meta Pio-Vertion=\"16\">\r\n\t\t").size());
    // The whole element, not just its start, must end within the first 299 bytes.
    EXPECT_LE(page.find(element) + element.size(), 299u) << c.sure_mode;
  }
}

TEST(ThreadPage, WritesOnlyIntoAnExistingPlainFolder) {
  // The scratch directory is the working folder for this test; the data folders are made first,
  // then Save\f, so the folder field "f" names an existing folder.
  test::ScratchDir scratch;
  CreateDataFolders();
  EXPECT_TRUE(platform::MakeDirectory("Save\\f"));
  WriteThreadPage(Header(1, 1), "x", PAGE_BE);
  EXPECT_NE(ReadDataFile(FOLDER_SAVE, "f\\index.html").value_or("").find("<meta Pio-SureMode=\"BE\">"),
            std::string::npos);

  // A folder field that names no plain folder, or a folder that is gone: nothing written.
  WriteThreadPage(Header(1, 1, ".."), "x", PAGE_BE);
  WriteThreadPage(Header(1, 1, "gone"), "x", PAGE_BE);
  // Neither the base folder nor Save gains an index.html, and the missing folder is not created.
  EXPECT_FALSE(test::ExistsNative("index.html"));
  EXPECT_FALSE(test::ExistsNative("Save/index.html"));
  EXPECT_FALSE(test::ExistsNative("Save/gone"));
}

}  // namespace
}  // namespace pio
