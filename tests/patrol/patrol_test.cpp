// The patrol visit end to end: record files in a scratch data root, the dat on the fake BBS.
#include "patrol/patrol.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/catalogue.h"
#include "boards/move_to_board.h"
#include "net/http.h"
#include "net/url_forms.h"
#include "patrol/convert.h"
#include "patrol/patrol_fixture.h"
#include "patrol/patrol_jobs.h"
#include "patrol/thread_page.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/record_transaction.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/nginx_server.h"
#include "support/post_markup_check.h"
#include "support/recording_show.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"
#include "viewer/template_text.h"

namespace pio {
namespace {

using ui::Slot;

constexpr const char* kRecord = "20090105070305042.cch";
constexpr const char* kLink = "20090105070305042.sure";
constexpr const char* kDatPath = "/board/dat/123.dat";
constexpr const char* kCopy = "20090105070305042.dat";  // the raw dat kept beside the record

const std::string kPost1 = "名無しさん<>sage<>2009/01/05(月) 07:03:05 ID:AbCdEfGh<> 本文1 <>テストスレ\n";
const std::string kPost2 = "コテ </b>◆TRIPtrip12 <b><><>2009/01/05(月) 07:04:00<> 二行目<br>です <>\n";
const std::string kPost3 =
    "名無し<>sage<>2009/01/05(月) 07:05:00 ID:XyZ12345<> "
    "<a href=\"../test/read.cgi/board/123/3\" target=\"_blank\">&gt;&gt;3</a> 参照 <>\n";
const std::string kPost4 = "四<>age<>2009/01/05(月) 08:00:00 ID:Qq9Qq9Qq<> four <>\n";

// The fragments of those posts, written out by hand from the page contract.
std::string Fragment1() {
  return "<a name=\"#r1\"><a href=\"\" onmouseOver=\"javascript:g_res('<b',1);\" "
         "onClick=\"javascript:no_menu('<b',1); return false;\" class=\"no\" id=\"n1\">1</a></a> 名前："
         "<span class=\"na\" id=\"name1\">名無しさん</span>"
         "[<span id=\"mail1\">sage</span>]"
         "<span id=\"date1\"> 投函日：2009/01/05(月) 07:03:05 </span>"
         "<a href=\"\" onMouseover=\"javascript:w_res('<b',1);\" onClick=\"javascript:ID_menu('<b',1); "
         "return false;\" id=\"ic1\">ID:</a><span id=\"id1\">AbCdEfGh</span>"
         "<div class=\"bo\" id=\"bo1\">本文1</div>\r\n";
}
std::string Fragment2() {
  return "<a name=\"#r2\"><a href=\"\" onmouseOver=\"javascript:g_res('<b',2);\" "
         "onClick=\"javascript:no_menu('<b',2); return false;\" class=\"no\" id=\"n2\">2</a></a> 名前："
         "<span class=\"na\" id=\"name2\">コテ <span class=\"kt\">◆TRIPtrip12 </span></span>"
         "[<span id=\"mail2\"></span>]"
         "<span id=\"date2\"> 投函日：2009/01/05(月) 07:04:00 </span>"
         "<div class=\"bo\" id=\"bo2\">二行目<br>です</div>\r\n";
}
std::string Fragment3() {
  return "<a name=\"#r3\"><a href=\"\" onmouseOver=\"javascript:g_res('<b',3);\" "
         "onClick=\"javascript:no_menu('<b',3); return false;\" class=\"no\" id=\"n3\">3</a></a> 名前："
         "<span class=\"na\" id=\"name3\">名無し</span>"
         "[<span id=\"mail3\">sage</span>]"
         "<span id=\"date3\"> 投函日：2009/01/05(月) 07:05:00 </span>"
         "<a href=\"\" onMouseover=\"javascript:w_res('<b',3);\" onClick=\"javascript:ID_menu('<b',3); "
         "return false;\" id=\"ic3\">ID:</a><span id=\"id3\">XyZ12345</span>"
         "<div class=\"bo\" id=\"bo3\"><a onmouseOver=\"javascript:s_res('<b','3');\" href=\"#r3\">"
         "&gt;&gt;3</a> 参照</div>\r\n";
}

// One post as a saved page shows it: its number ("" for a post kept outside the numbering),
// whether it carries a note that the server removed or replaced it, and its fields.
struct ShownPost {
  std::string number;
  std::string note;  // "removed", "replaced" or ""
  std::string name, mail, date, id, body;

  bool operator==(const ShownPost&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ShownPost& p) {
  return os << "{" << (p.number.empty() ? "-" : p.number) << " " << p.note << " name=" << p.name << " mail=" << p.mail
            << " date=" << p.date << " id=" << p.id << " body=" << p.body << "}";
}

// The text between the first `open` at or after `from` and the next `close`; "" when absent.
std::string Between(const std::string& text, const std::string& open, const std::string& close, std::size_t from = 0) {
  const std::size_t at = text.find(open, from);
  if (at == std::string::npos) return "";
  const std::size_t end = text.find(close, at + open.size());
  return end == std::string::npos ? "" : text.substr(at + open.size(), end - at - open.size());
}

// The posts of a saved page in page order, read from its markup.
std::vector<ShownPost> ShownPosts(const std::string& page) {
  const std::size_t start = page.find(TemplateText(3));
  const std::size_t end = page.find(TemplateText(4));
  std::vector<ShownPost> posts;
  if (start == std::string::npos || end == std::string::npos) return posts;
  const std::string body = page.substr(start + TemplateText(3).size(), end - start - TemplateText(3).size());
  for (std::size_t from = 0, lf; (lf = body.find("\r\n", from)) != std::string::npos; from = lf + 2) {
    const std::string piece = body.substr(from, lf - from);
    ShownPost p;
    if (piece.find("サーバーから削除された") != std::string::npos) p.note = "removed";
    if (piece.find("サーバーで書き換えられた") != std::string::npos) p.note = "replaced";
    const std::string n = Between(piece, "class=\"no\" id=\"n", "\"");
    p.number = n;
    if (!n.empty()) {
      p.name = Between(piece, "<span class=\"na\" id=\"name" + n + "\">", "</span>[");
      p.mail = Between(piece, "[<span id=\"mail" + n + "\">", "</span>]");
      p.date = Between(piece, "<span id=\"date" + n + "\"> 投函日：", " </span>");
      p.id = Between(piece, "<span id=\"id" + n + "\">", "</span>");
      p.body = Between(piece, "<div class=\"bo\" id=\"bo" + n + "\">", "</div>");
    } else {
      // Outside the numbering: no id, no anchor the viewer finds a post by.
      EXPECT_EQ(piece.find(" id=\""), std::string::npos) << piece;
      EXPECT_EQ(piece.find("name=\"#r"), std::string::npos) << piece;
      p.name = Between(piece, "<span class=\"na\">", "</span>[");
      p.mail = Between(piece, "[<span>", "</span>]");
      p.date = Between(piece, "投函日：", " </span>");
      p.id = Between(piece, "ID:<span>", "</span>");
      p.body = Between(piece, "<div class=\"bo\">", "</div>");
    }
    posts.push_back(p);
  }
  return posts;
}

// The fields of a dat line as a page shows them (lines without markup or trips).
ShownPost ShownLine(const std::string& line, const std::string& number, const std::string& note) {
  std::vector<std::string> f;
  for (std::size_t from = 0;;) {
    const std::size_t sep = line.find("<>", from);
    f.push_back(line.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
    if (sep == std::string::npos) break;
    from = sep + 2;
  }
  f.resize(4);
  ShownPost p{number, note, f[0], f[1], f[2], "", f[3]};
  if (const std::size_t id = p.date.find(" ID:"); id != std::string::npos) {
    p.id = p.date.substr(id + 4);
    p.date.resize(id);
  }
  if (!p.body.empty() && p.body.front() == ' ') p.body.erase(0, 1);
  if (!p.body.empty() && p.body.back() == ' ') p.body.pop_back();
  return p;
}

class PatrolTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch;
  test::FakeBbs bbs;
  test::WindowModel window;
  test::TestClock clock;
  test::TestServices services{&clock};
  std::string thread_url, dat_url;

  void SetUp() override {
    test::KeepPosts();
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    SetTrackedListText("");
    ThisProgram().debug_mode = false;
    thread_url = bbs.Url("/test/read.cgi/board/123/");
    dat_url = bbs.Url(kDatPath);
  }
  void TearDown() override { ThisProgram().debug_mode = false; }

  // A record as registration leaves it (origin 2 with its ".sure" companion), or a copy of
  // `base` with changes.
  TrackedThreadRecord NewRecord(std::uint8_t origin = 2, const std::string& folder = "テストスレ") {
    TrackedThreadRecord r;
    r.header.link_file = origin == 2 ? kLink : "20090101000000000.ita";
    r.header.thread_url = thread_url;
    r.header.dat_url = dat_url;
    r.header.title = "テストスレ";
    r.header.board_name = "テスト板";
    r.header.origin = static_cast<ThreadOrigin>(origin);
    r.header.folder = folder;
    return r;
  }
  void Store(const TrackedThreadRecord& r) {
    ASSERT_TRUE(WriteTrackedRecord(kRecord, r));
    EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, kLink, std::string(336, '\0'), 0));
    EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000000.ita", std::string(360, '\0'), 0));
    AddTracked(thread_url);
  }
  TrackedThreadRecord Stored() {
    std::optional<TrackedThreadRecord> r = ReadTrackedRecord(kRecord);
    EXPECT_TRUE(r.has_value());
    return r ? *r : TrackedThreadRecord();
  }
  std::string RecordBytes() { return ReadDataFile(FOLDER_CACHE, kRecord).value_or("<none>"); }
  std::string Page(const std::string& folder = "テストスレ") {
    return ReadDataFile(FOLDER_SAVE, folder + "\\index.html").value_or("");
  }
  std::size_t Requests() { return bbs.RequestCount(kDatPath); }
  std::string DatCopy() { return ReadDataFile(FOLDER_CACHE, kCopy).value_or("<none>"); }
  bool CopyExists() { return platform::FileExists("Cache\\" + std::string(kCopy)); }
  // A visit that is allowed by the five-minute rule.
  void Visit() {
    clock.tick += 400000;
    PatrolThread(kRecord);
  }
};

TEST_F(PatrolTest, FreshRecordBecomesAFinishedPage) {
  const std::string dat = kPost1 + kPost2 + kPost3;
  bbs.SetBody(kDatPath, dat);
  Store(NewRecord());
  std::vector<std::string> edit_1019;
  window.on_text = [&](Slot slot, int id, const std::string& text) {
    if (slot == Slot::Main && id == 1019) edit_1019.push_back(text);
  };
  const std::uint32_t start = clock.tick + 400000;
  Visit();

  TrackedThreadRecord r = Stored();
  const std::string body = Fragment1() + Fragment2() + Fragment3();
  EXPECT_EQ(r.body, body);
  EXPECT_EQ(r.header.header_size, 504);
  EXPECT_EQ(r.header.res_count, 3);
  EXPECT_EQ(r.header.body_length, static_cast<int>(body.size()));
  EXPECT_EQ(r.header.id_mode, IdMode::WithIds);
  EXPECT_EQ(r.header.last_dat_size, static_cast<int>(dat.size()));
  EXPECT_EQ(r.header.last_read_tick, start);
  EXPECT_FALSE(r.header.stop_flag);
  EXPECT_EQ(r.header.folder, "テストスレ");
  EXPECT_TRUE(platform::DirectoryExists("Save\\テストスレ\\img"));
  EXPECT_EQ(Requests(), 2u);  // size, then the dat
  EXPECT_EQ(window.TakePatrolLog(),
            "　テストスレ\r\n　datをダウンロード中...完了\r\n　スレ処理中...完了\r\n　ファイルに書き出し中...完了\r\n");

  const std::string page = Page();
  const std::string head = TemplateText(1) +
                           "\t\t<meta Pio-Vertion=\"16\">\r\n"
                           "\t\t<meta Pio-SureMode=\"BE\">\r\n"
                           "\t\t<meta Pio-ResCount=\"3\">\r\n"
                           "\t\t<title>テストスレ" +
                           TemplateText(2) +
                           "2009年1月5日　9時5分現在、現存</span>しています。<br>関連リンク:<a href=\"" +
                           bbs.Url("/board/") + "\" target=\"_blank\">テスト板</a>/<a href=\"" + thread_url +
                           "\" target=\"_blank\">このスレを開く</a>" + TemplateText(3);
  EXPECT_EQ(page.substr(0, head.size()), head);
  EXPECT_LT(page.find("<meta Pio-SureMode=\"BE\">"), 299u);
  const std::string tail =
      TemplateText(4) +
      "\t\t<form name=\"maxres_\"><input type=\"hidden\" name=\"maxres\" value=\"3\"></form>\r\n\r\n"
      "\t\t<!--IDの有無・有りなら1,無しなら0-->\r\n"
      "\t\t<form name=\"beid_\"><input type=\"hidden\" id=\"beid\" value=\"1\"></form>" +
      TemplateText(5);
  EXPECT_EQ(page, head + body + tail);

  // The windows: the thread shown while it is downloaded, then "-"; labels and bars.
  EXPECT_EQ(edit_1019, (std::vector<std::string>{"テストスレ", "-"}));
  EXPECT_EQ(window.LastText(Slot::Show, 1003), "3");
  EXPECT_EQ(window.LastText(Slot::Show, 1010), "3");
  EXPECT_EQ(window.Range(Slot::Show, 1030), std::make_pair(1, 3));
  EXPECT_EQ(window.LastPos(Slot::Show, 1030), 0);
  EXPECT_EQ(window.LastPos(Slot::Show, 1034), 0);

  // Next visit: one more post, appended after the stored ones; the raw dat is kept too.
  ChangeSettings([](SettingsBlock& s) { s.write_raw_dat = true; });
  bbs.AppendBody(kDatPath, kPost4);
  Visit();
  r = Stored();
  EXPECT_EQ(r.header.res_count, 4);
  EXPECT_EQ(r.body.substr(0, body.size()), body);
  EXPECT_NE(r.body.find("<span id=\"id4\">Qq9Qq9Qq</span><div class=\"bo\" id=\"bo4\">four</div>\r\n"),
            std::string::npos);
  EXPECT_EQ(r.header.last_dat_size, static_cast<int>((dat + kPost4).size()));
  EXPECT_EQ(ReadDataFile(FOLDER_SAVE, "テストスレ\\123.dat").value_or(""), dat + kPost4);
  EXPECT_NE(Page().find("<meta Pio-ResCount=\"4\">"), std::string::npos);
  EXPECT_EQ(bbs.Requests().back().status, 206);  // the raw dat is whole though only the news came
}

// What a visit shows while it works, post by post: the thread in hand, the posts it takes and
// the one in hand, and, in a post long enough for it, where the linking is and when a linked
// file is being fetched. A visit of a grown thread counts from the first new post.
TEST_F(PatrolTest, VisitShowsWhereItIs) {
  const std::string picture = bbs.Url("/img/p.jpg");
  bbs.SetBody("/img/p.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10", 6) + std::string(64, 'j'), "image/jpeg");
  // A body over the length that moves the link bar: the address, then text.
  const std::string long_body = " " + picture + " " + std::string(240, 'z') + " ";
  const std::string long_post = "長<>sage<>2009/01/05(月) 07:05:00<>" + long_body + "<>\n";
  // The bar spans the post's body as the page holds it.
  const std::string piece = "<div class=\"bo\" id=\"bo4\">" + picture + " " + std::string(240, 'z') + "</div>";
  const std::size_t address_end = piece.find(picture) + picture.size();
  const std::string grown = kPost1 + kPost2 + kPost3 + long_post;
  struct Case {
    const char* name;
    std::string before, now;
    std::vector<std::string> shown;
  } cases[] = {
      {"a new thread",
       "",
       kPost1 + kPost2 + kPost3,
       {"begin", "thread テストスレ", "posts 1-3", "post 1", "done 2", "post 2", "done 3", "post 3", "thread -",
        "end"}},
      {"a grown thread with a long post",
       kPost1 + kPost2 + kPost3,
       grown,
       {"begin", "thread テストスレ", "posts 4-4", "post 4", "link scan " + std::to_string(piece.size()),
        "link at " + std::to_string(address_end), "file", "file done", "link at 0", "thread -", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree("Save\\テストスレ");
    DeleteDataFile(FOLDER_CACHE, kCopy);
    Store(NewRecord());
    if (!c.before.empty()) {
      bbs.SetBody(kDatPath, c.before);
      Visit();
    }
    bbs.SetBody(kDatPath, c.now);
    test::RecordingShow shown;
    Visit();
    EXPECT_EQ(shown.Take(), c.shown);
  }
}

// Visits that change nothing but, at most, the time of the last read.
TEST_F(PatrolTest, SizeUnchangedMissingOrDownloadFailed) {
  const std::string dat = kPost1 + kPost2;
  TrackedThreadRecord base = NewRecord();
  base.header.last_dat_size = static_cast<int>(dat.size());

  {  // unchanged size: only last_read_tick moves, no download
    bbs.SetBody(kDatPath, dat);
    Store(base);
    Visit();
    TrackedThreadRecord r = Stored();
    EXPECT_EQ(r.header.last_read_tick, clock.tick.load());
    r.header.last_read_tick = 0;
    EXPECT_EQ(r.Bytes(), base.Bytes());
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　DATのサイズ変化なし。\r\n");
  }
  {  // no Content-Length: record untouched
    bbs.ClearRequests();
    bbs.SetBody(kDatPath, dat + kPost3);
    bbs.SetChunked(kDatPath, true);
    Store(base);
    Visit();
    EXPECT_EQ(RecordBytes(), base.Bytes());
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　DATのサイズ取得失敗。困った\r\n");
  }
  {  // the download is cut off (a stop request while it runs): record untouched
    bbs.ClearRequests();
    bbs.SetBody(kDatPath, std::string(200000, 'x'));
    bbs.SetSlow(kDatPath, 1000, 5);
    Store(base);
    std::thread stopper([&] {
      for (int i = 0; i < 2000 && bbs.RequestCount(kDatPath) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      services.stop() = true;
    });
    Visit();
    stopper.join();
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(RecordBytes(), base.Bytes());
    EXPECT_EQ(window.LastText(Slot::Main, 1019), "-");
    EXPECT_FALSE(platform::DirectoryExists("Save\\テストスレ"));
    EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　datをダウンロード中...失敗...なんで？\r\n");
  }
}

TEST_F(PatrolTest, FiveMinuteRuleUnlessDebugMode) {
  bbs.SetBody(kDatPath, kPost1);
  struct Case {
    std::uint32_t since_last_read;
    bool debug;
    bool visits;
  } cases[] = {{1000, false, false}, {300000, false, false}, {300001, false, true}, {1000, true, true}};
  for (const Case& c : cases) {
    TrackedThreadRecord r = NewRecord();
    r.header.last_read_tick = clock.tick - c.since_last_read;
    r.header.last_dat_size = static_cast<int>(kPost1.size());
    Store(r);
    ThisProgram().debug_mode = c.debug;
    bbs.ClearRequests();
    PatrolThread(kRecord);
    EXPECT_EQ(Requests(), c.visits ? 1u : 0u) << c.since_last_read << " " << c.debug;
    if (!c.visits) {
      EXPECT_EQ(RecordBytes(), r.Bytes());
      EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　あらー。前に読んでから5分経ってないねぇ・・・\r\n");
    }
  }
}

TEST_F(PatrolTest, NothingNewKeepsTheStoredSize) {
  const std::string dat = kPost1 + kPost2;
  bbs.SetBody(kDatPath, dat);
  Store(NewRecord());
  Visit();
  TrackedThreadRecord before = Stored();

  // A post still being written: the file grew, its line count did not.
  bbs.SetBody(kDatPath, dat + "名無し<><>2009/01/05(月) 07:");
  Visit();
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.last_dat_size, static_cast<int>(dat.size()));
  EXPECT_EQ(r.header.last_read_tick, clock.tick.load());
  EXPECT_EQ(r.body, before.body);
  EXPECT_EQ(r.header.res_count, 2);
  // Size and download, then size and the part after the copy.
  EXPECT_EQ(Requests(), 4u);
  EXPECT_NE(window.TakePatrolLog().find("　datをダウンロード中...完了\r\n　新レス無かった。\r\n"), std::string::npos);
}

// A thread that fell out of its board: page DOWN only when it has posts; record, companion
// (user-registered only) and address go.
TEST_F(PatrolTest, DatFallenEndsTheTracking) {
  struct Case {
    std::uint8_t origin;
    bool converted_before;
    const char* answer;
  } cases[] = {
      {2, true, "<html><body><div class=\"x\">dat落ち</div></body></html>"},
      {1, true, "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html>moved</html>"},
      {2, false, "<html><div id=\"e\">そんな板orスレッドないです。</div></html>"},
  };
  for (const Case& c : cases) {
    platform::RemoveTree("Save\\テストスレ");
    bbs.SetBody(kDatPath, kPost1 + kPost2);
    Store(NewRecord(c.origin));
    if (c.converted_before) Visit();
    test::TakeCommanderMessages();
    bbs.SetBody(kDatPath, c.answer, "text/html");
    Visit();

    EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
    EXPECT_EQ(platform::FileExists("Cache\\" + std::string(kLink)), c.origin != 2);
    EXPECT_TRUE(platform::FileExists("Cache\\20090101000000000.ita"));
    EXPECT_FALSE(IsTracked(thread_url));
    const std::string page = Page();
    if (c.converted_before) {
      EXPECT_NE(page.find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos);
      EXPECT_NE(page.find("9時5分、dat落ち確認</span>しました。<br>関連リンク:<a href=\""), std::string::npos);
      EXPECT_NE(page.find(Fragment2() + TemplateText(4)), std::string::npos);
    } else {
      EXPECT_EQ(page, "");
    }
    int count = 0, refresh = 0;
    for (unsigned msg : test::TakeCommanderMessages()) {
      count += msg == TM_TRACKED_COUNT;
      refresh += msg == TM_REFRESH_LIST;
    }
    EXPECT_EQ(count, 1);
    EXPECT_EQ(refresh, c.origin == 2 ? 2 : 1);
  }
}

// stop_flag (an accepted SKIP, or the user's list deletion) ends the thread without any request.
TEST_F(PatrolTest, StopFlagWritesTheSkipPage) {
  for (std::uint8_t origin : {2, 1}) {
    platform::RemoveTree("Save\\テストスレ");
    SetTrackedListText("");
    bbs.SetBody(kDatPath, kPost1 + kPost2);
    Store(NewRecord(origin));
    Visit();
    TrackedThreadRecord r = Stored();
    r.header.stop_flag = true;
    ASSERT_TRUE(WriteTrackedRecord(kRecord, r));
    bbs.ClearRequests();
    test::TakeCommanderMessages();
    PatrolThread(kRecord);  // at once: no five-minute rule, no network

    EXPECT_EQ(Requests(), 0u);
    EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
    EXPECT_EQ(platform::FileExists("Cache\\" + std::string(kLink)), origin != 2);
    EXPECT_EQ(IsTracked(thread_url), origin != 2);
    const std::string page = Page();
    EXPECT_NE(page.find("\t\t<meta Pio-SureMode=\"SKIP\">\r\n"), std::string::npos);
    EXPECT_NE(page.find("9時5分追跡中止</span>しました。<br>関連リンク：<a href=\""), std::string::npos);
    EXPECT_NE(page.find(Fragment1() + Fragment2()), std::string::npos);
    std::vector<unsigned> expected = {TM_TRACKED_COUNT};
    if (origin == 2) expected.insert(expected.begin(), TM_URLS_CHANGED);  // the list removal
    EXPECT_EQ(test::TakeCommanderMessages(), expected);
  }
}

// A record deleted from the list before its first conversion has no folder of its own: no page.
TEST_F(PatrolTest, StopFlagBeforeAnyPostWritesNoPage) {
  EXPECT_TRUE(platform::MakeDirectory("Save\\テストスレ"));  // someone else's folder of the same name
  TrackedThreadRecord r = NewRecord();
  r.header.stop_flag = true;
  Store(r);
  PatrolThread(kRecord);
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_FALSE(platform::FileExists("Save\\テストスレ\\index.html"));
}

TEST_F(PatrolTest, TitleThatIsNoFolderNameUsesTheFallback) {
  bbs.SetBody(kDatPath, kPost1);
  Store(NewRecord(2, "../../outside"));
  Visit();
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.folder, "ピオの特製フォルダ");
  EXPECT_EQ(r.header.res_count, 1);
  EXPECT_NE(Page("ピオの特製フォルダ").find(Fragment1()), std::string::npos);
  EXPECT_FALSE(test::ExistsNative("../outside"));
  EXPECT_FALSE(test::ExistsNative("outside"));
  EXPECT_EQ(window.TakeMainLog(),
            "【../../outside】ってフォルダ作成失敗。\r\n【ピオの特製フォルダ】を代わりに使うね。\r\n");
}

// The save folder vanished (moved away by hand): the record goes, the address stays.
TEST_F(PatrolTest, MissingSaveFolderDropsTheRecord) {
  bbs.SetBody(kDatPath, kPost1);
  Store(NewRecord());
  Visit();
  platform::RemoveTree("Save\\テストスレ");
  bbs.AppendBody(kDatPath, kPost2);
  Visit();
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_TRUE(platform::FileExists("Cache\\" + std::string(kLink)));
  EXPECT_TRUE(IsTracked(thread_url));
  EXPECT_FALSE(platform::DirectoryExists("Save\\テストスレ"));
  EXPECT_NE(window.TakePatrolLog().find("完了\r\nフォルダが無い。中断処理するよ..."), std::string::npos);
}

// Ten minutes of program time run out after a few posts: the size stored is one less, so the
// next visit downloads again and goes on from the first post not appended.
TEST_F(PatrolTest, TimeLimitStoresSizeMinusOneAndTheNextVisitContinues) {
  std::string dat;
  for (int i = 0; i < 8; ++i) dat += (i % 2 ? kPost2 : kPost1);
  bbs.SetBody(kDatPath, dat);
  Store(NewRecord());
  clock.step = 150000;  // every reading of the clock is 150 s later
  Visit();
  clock.step = 0;
  TrackedThreadRecord r = Stored();
  const int first = r.header.res_count;
  EXPECT_GE(first, 1);
  EXPECT_LT(first, 8);
  EXPECT_EQ(r.header.last_dat_size, static_cast<int>(dat.size()) - 1);

  Visit();
  r = Stored();
  EXPECT_EQ(r.header.res_count, 8);
  EXPECT_EQ(r.header.last_dat_size, static_cast<int>(dat.size()));
  for (int i = 1; i <= 8; ++i) {  // every post once
    const std::string id = "id=\"n" + std::to_string(i) + "\"";
    const std::size_t at = r.body.find(id);
    EXPECT_NE(at, std::string::npos) << i;
    EXPECT_EQ(r.body.find(id, at + 1), std::string::npos) << i;
  }
  EXPECT_EQ(r.body.find("id=\"n9\""), std::string::npos);

  // While "KILL" is ticked the limit is not enforced: the start time follows the clock.
  bbs.AppendBody(kDatPath, dat);
  window.SetChecked(Slot::Show, 1036, true);
  clock.step = 150000;
  Visit();
  clock.step = 0;
  r = Stored();
  EXPECT_EQ(r.header.res_count, 16);
  EXPECT_EQ(r.header.last_dat_size, static_cast<int>(2 * dat.size()));
}

TEST_F(PatrolTest, StopRequestDuringConversionKeepsWhatWasConverted) {
  const std::string dat = kPost1 + kPost2 + kPost3 + kPost4;
  bbs.SetBody(kDatPath, dat);
  Store(NewRecord());
  window.on_text = [this](Slot slot, int id, const std::string& text) {
    if (slot == Slot::Show && id == 1010 && text == "3") services.stop() = true;
  };
  Visit();
  window.on_text = nullptr;
  services.stop() = false;
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.res_count, 2);
  EXPECT_EQ(r.body, Fragment1() + Fragment2());
  EXPECT_LT(r.header.last_dat_size, static_cast<int>(dat.size()));

  Visit();
  r = Stored();
  EXPECT_EQ(r.header.res_count, 4);
  EXPECT_EQ(r.body.substr(0, (Fragment1() + Fragment2() + Fragment3()).size()),
            Fragment1() + Fragment2() + Fragment3());
}

// A first visit stopped before its first post was appended leaves no folder behind, so the
// next visit makes the thread's own folder again instead of taking it for someone else's.
TEST_F(PatrolTest, StopBeforeTheFirstPostLeavesNoFolder) {
  bbs.SetBody(kDatPath, kPost1 + kPost2);
  Store(NewRecord());
  window.on_text = [this](Slot slot, int id, const std::string& text) {
    if (slot == Slot::Show && id == 1010 && text == "1") services.stop() = true;
  };
  Visit();
  window.on_text = nullptr;
  services.stop() = false;
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.res_count, 0);
  EXPECT_EQ(r.header.folder, "テストスレ");
  EXPECT_FALSE(platform::DirectoryExists("Save\\テストスレ"));

  window.TakeMainLog();
  Visit();
  r = Stored();
  EXPECT_EQ(r.header.res_count, 2);
  EXPECT_EQ(r.header.folder, "テストスレ");
  EXPECT_EQ(Page(), Page("テストスレ"));
  EXPECT_NE(Page().find(Fragment1() + Fragment2()), std::string::npos);
  EXPECT_FALSE(platform::DirectoryExists("Save\\ピオの特製フォルダ"));
  EXPECT_EQ(window.TakeMainLog(), "");
}

// A first visit killed after it saved a picture but before it wrote the page and the record:
// the next visit goes on in the thread's own folder, not in the fallback.
TEST_F(PatrolTest, AFolderLeftByAKilledFirstVisitIsTakenUpAgain) {
  bbs.SetBody(kDatPath, kPost1 + kPost2);
  Store(NewRecord());
  EXPECT_TRUE(platform::MakeDirectory("Save\\テストスレ"));
  EXPECT_TRUE(platform::MakeDirectory("Save\\テストスレ\\img"));
  EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, "テストスレ\\img\\0001_1.jpg", std::string("j\0pg", 4), 0));
  window.TakeMainLog();
  Visit();
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.res_count, 2);
  EXPECT_EQ(r.header.folder, "テストスレ");
  EXPECT_NE(Page().find(Fragment1() + Fragment2()), std::string::npos);
  EXPECT_TRUE(platform::FileExists("Save\\テストスレ\\img\\0001_1.jpg"));
  EXPECT_FALSE(platform::DirectoryExists("Save\\ピオの特製フォルダ"));
  EXPECT_EQ(window.TakeMainLog(), "");
}

// A first visit whose title needs the fallback folder names that folder in its record before
// its first picture is saved. A kill from then on (reproduced by putting back the record as it
// stood then) leaves a folder that the next visit goes on in, whether the page came before the
// kill or not; a thread that ends before that takes the folder with it.
TEST_F(PatrolTest, AFirstVisitsFallbackFolderIsFoundAgainAfterAKill) {
  const std::string fallback = kFallbackFolder;
  const std::string picture = "/img/1.jpg";
  bbs.SetBody(picture, std::string("\xFF\xD8\xFF\xE0\0\x10", 6) + std::string(64, 'j'), "image/jpeg");
  const std::string post1 = "名無しさん<>sage<>2009/01/05(月) 07:03:05<> 画像 " + bbs.Url(picture) + " <>テスト?スレ\n";
  enum class Then { Visit, Fall, Delete };
  struct Case {
    const char* name;
    bool page_written;
    Then then;
  } cases[] = {
      {"killed before the page", false, Then::Visit},
      {"killed between the page and the record", true, Then::Visit},
      {"killed, then the thread fell", false, Then::Fall},
      {"killed, then deleted from the list", false, Then::Delete},
  };
  auto pictures = [&] { return platform::ListDirectory("Save\\" + fallback + "\\img").size(); };
  for (const Case& c : cases) {
    platform::RemoveTree("Save");
    CreateDataFolders();
    bbs.SetBody(kDatPath, post1 + kPost2);
    Store(NewRecord(2, "テスト?スレ"));
    std::string at_first_post;
    window.on_text = [&](Slot slot, int id, const std::string& text) {
      if (slot == Slot::Show && id == 1010 && text == "1") at_first_post = RecordBytes();
    };
    Visit();
    window.on_text = nullptr;
    std::optional<TrackedThreadRecord> then = TrackedThreadRecord::Parse(at_first_post);
    ASSERT_TRUE(then.has_value()) << c.name;
    EXPECT_EQ(then->header.folder, fallback) << c.name;
    EXPECT_EQ(then->header.res_count, 0) << c.name;
    ASSERT_EQ(pictures(), 1u) << c.name;

    // What the kill leaves: that record, no dat copy, the picture, and the page only if it came first.
    EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, kRecord, at_first_post, 0));
    DeleteDataFile(FOLDER_CACHE, kCopy);
    if (!c.page_written) DeleteDataFile(FOLDER_SAVE, fallback + "\\index.html");
    window.TakeMainLog();
    switch (c.then) {
      case Then::Visit: {
        Visit();
        TrackedThreadRecord r = Stored();
        EXPECT_EQ(r.header.folder, fallback) << c.name;
        EXPECT_EQ(r.header.res_count, 2) << c.name;
        EXPECT_NE(Page(fallback).find(Fragment2()), std::string::npos) << c.name;
        EXPECT_EQ(pictures(), 1u) << c.name;
        EXPECT_FALSE(platform::DirectoryExists("Save\\" + fallback + "Part_1")) << c.name;
        EXPECT_EQ(window.TakeMainLog(), "") << c.name;
        break;
      }
      case Then::Fall:
        bbs.SetBody(kDatPath, "<html><body><div class=\"x\">dat落ち</div></body></html>", "text/html");
        Visit();
        break;
      case Then::Delete: {
        TrackedThreadRecord r = Stored();
        r.header.stop_flag = true;
        ASSERT_TRUE(WriteTrackedRecord(kRecord, r));
        Visit();
        break;
      }
    }
    if (c.then != Then::Visit) {
      EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord))) << c.name;
      EXPECT_FALSE(platform::DirectoryExists("Save\\" + fallback)) << c.name;
    }
  }
}

// A list deletion or a board move made while the visit was downloading is not lost.
TEST_F(PatrolTest, ChangesMadeDuringTheVisitSurvive) {
  bbs.SetBody(kDatPath, kPost1);
  bbs.SetBody("/moved/dat/123.dat", kPost1);
  Store(NewRecord());
  bool changed = false;
  window.on_text = [&](Slot slot, int id, const std::string&) {
    if (changed || slot != Slot::Main || id != 1019) return;
    changed = true;
    TrackedThreadRecord other = Stored();
    other.header.stop_flag = true;
    ASSERT_TRUE(MoveRecordToBoard(other, bbs.Url("/moved/")));
    ASSERT_TRUE(WriteTrackedRecord(kRecord, other));
  };
  Visit();
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.res_count, 1);
  EXPECT_TRUE(r.header.stop_flag);
  EXPECT_EQ(r.header.thread_url, bbs.Url("/test/read.cgi/moved/123/"));
  EXPECT_EQ(r.header.dat_url, bbs.Url("/moved/dat/123.dat"));
}

// The master's commands met during a conversion: SKIP ends the pass after its post and sets
// stop_flag; CLOSE closes the program, also from the last new post.
TEST_F(PatrolTest, RemoteCommandsActOnTheConversion) {
  const std::string master = "マスター </b>◆Pio.Trip <b>";
  ChangeSettings([&](SettingsBlock& b) {
    b.love_call = true;
    b.love_call_name = master;
  });
  const std::string skip = master + "<>sage<>2009/01/05(月) 07:06:00<> T Jzkk Yrz. SKIP <>\n";
  bbs.SetBody(kDatPath, kPost1 + skip + kPost3);
  Store(NewRecord());
  Visit();
  TrackedThreadRecord r = Stored();
  EXPECT_EQ(r.header.res_count, 2);
  EXPECT_TRUE(r.header.stop_flag);
  EXPECT_TRUE(window.MainMessages().empty());
  Visit();  // finished with a SKIP page
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_NE(Page().find("<meta Pio-SureMode=\"SKIP\">"), std::string::npos);

  platform::RemoveTree("Save\\テストスレ");
  const std::string close = master + "<>sage<>2009/01/05(月) 07:06:00<> T Jzkk Yrz. CLOSE <>\n";
  bbs.SetBody(kDatPath, kPost1 + close);
  Store(NewRecord());
  Visit();
  EXPECT_EQ(Stored().header.res_count, 2);
  EXPECT_EQ(window.MainMessages(), std::vector<unsigned>{WM_CLOSE_MSG});
}

TEST_F(PatrolTest, PatrolNextTakesRecordsInTurnAndWraps) {
  PatrolNext();  // no record at all
  EXPECT_EQ(bbs.RequestCount(), 0u);
  EXPECT_EQ(window.TakePatrolLog(), "さて、宿題するか。\r\n宿題なかったﾔｯﾀｰ!\r\n終わった！\r\n");

  bbs.SetBody(kDatPath, kPost1);
  bbs.SetBody("/other/dat/9.dat", kPost1);
  Store(NewRecord());
  TrackedThreadRecord second = NewRecord(1, "other");
  second.header.dat_url = bbs.Url("/other/dat/9.dat");
  second.header.thread_url = bbs.Url("/test/read.cgi/other/9/");
  ASSERT_TRUE(WriteTrackedRecord("20090105070305043.cch", second));

  BeginPatrol();
  ThisProgram().debug_mode = true;  // every visit goes to the network
  for (int i = 0; i < 4; ++i) RunPatrolJob();
  EndPatrol();
  // Each record twice: size and download, then size unchanged.
  EXPECT_EQ(bbs.RequestCount(kDatPath), 3u);
  EXPECT_EQ(bbs.RequestCount("/other/dat/9.dat"), 3u);
}

// What a run of visits left, and what the last visit asked the server and reported received.
struct Outcome {
  std::string record;  // last_read_tick zeroed: the runs happen at different ticks
  std::string page;
  std::string copy;
  std::vector<test::RecordedRequest> requests;
  std::vector<std::uintptr_t> downloaded;  // TM_ADD_DOWNLOADED counts
};

class DatDeltaTest : public PatrolTest {
 protected:
  // A new tracked thread visited once after each body in turn; `before_last` runs just
  // before the last visit.
  Outcome Follow(const std::vector<std::string>& bodies, const std::function<void()>& before_last = {}) {
    platform::RemoveTree("Save\\テストスレ");
    DeleteDataFile(FOLDER_CACHE, kCopy);
    Store(NewRecord());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      bbs.SetBody(kDatPath, bodies[i]);
      if (i + 1 == bodies.size()) {
        if (before_last) before_last();
        bbs.ClearRequests();
        test::TakePosted();
      }
      Visit();
    }
    Outcome o;
    if (std::optional<TrackedThreadRecord> r = ReadTrackedRecord(kRecord)) {
      r->header.last_read_tick = 0;
      o.record = r->Bytes();
    }
    o.page = Page();
    o.copy = DatCopy();
    // A fall also has the board's subject list read for the next part; these runs are the dat's.
    for (const test::RecordedRequest& request : bbs.Requests())
      if (request.path != "/board/subject.txt") o.requests.push_back(request);
    for (const test::Posted& p : test::TakePosted())
      if (p.worker == Worker::NagatoYuki && p.msg == TM_ADD_DOWNLOADED) o.downloaded.push_back(p.wparam);
    return o;
  }
  std::string Range(std::size_t from) { return "bytes=" + std::to_string(from) + "-"; }
  // Where a delta is asked from: the start of the copy's last line.
  static std::size_t LastLineStart(const std::string& copy) { return copy.rfind('\n', copy.size() - 2) + 1; }
};

// A thread that grows is fetched as the part after the local copy; record, page and copy are
// byte for byte what whole downloads give, also from a server that ignores Range.
TEST_F(DatDeltaTest, GrowingThreadIsFetchedAsADeltaWithTheSameResult) {
  const std::vector<std::string> bodies = {kPost1 + kPost2, kPost1 + kPost2 + kPost3,
                                           kPost1 + kPost2 + kPost3 + kPost4};
  const Outcome whole = Follow(bodies, [&] { DeleteDataFile(FOLDER_CACHE, kCopy); });
  const Outcome delta = Follow(bodies);
  bbs.SetIgnoreConditions(true);
  const Outcome ignored = Follow(bodies);
  bbs.SetIgnoreConditions(false);

  ASSERT_EQ(whole.requests.size(), 2u);
  EXPECT_FALSE(whole.requests[1].HasHeader("Range"));
  EXPECT_EQ(whole.requests[1].Header("Accept-Encoding"), "gzip");
  // The whole download came compressed and is counted as it crossed the network.
  ASSERT_EQ(whole.downloaded.size(), 1u);
  EXPECT_GT(whole.downloaded[0], 0u);
  EXPECT_LT(whole.downloaded[0], bodies[2].size());
  ASSERT_EQ(delta.requests.size(), 2u);
  EXPECT_EQ(delta.requests[1].Header("Range"), Range(LastLineStart(bodies[1])));
  EXPECT_FALSE(delta.requests[1].HasHeader("Accept-Encoding"));
  EXPECT_EQ(delta.requests[1].status, 206);
  // The copy's last line again, and the new post.
  EXPECT_EQ(delta.downloaded, std::vector<std::uintptr_t>{kPost3.size() + kPost4.size()});
  ASSERT_EQ(ignored.requests.size(), 2u);
  EXPECT_EQ(ignored.requests[1].status, 200);
  EXPECT_EQ(ignored.requests[1].body_size, bodies[2].size());

  EXPECT_NE(whole.page.find(Fragment1() + Fragment2() + Fragment3()), std::string::npos);
  EXPECT_EQ(whole.copy, bodies[2]);
  for (const Outcome* o : {&delta, &ignored}) {
    EXPECT_EQ(o->record, whole.record);
    EXPECT_EQ(o->page, whole.page);
    EXPECT_EQ(o->copy, whole.copy);
  }
}

// A post deleted on the server ("あぼーん") changes the file before the copy's end: the
// answer no longer repeats the copy's last line (or a 416 for a file now much shorter), the
// visit downloads the whole file, and the result is a whole download's.
TEST_F(DatDeltaTest, DatChangedBeforeTheCopysEndIsDownloadedWhole) {
  const std::string gone = "あぼーん<>あぼーん<>あぼーん<>あぼーん<>\n";
  const std::string first = kPost1 + kPost2;
  struct Case {
    const char* name;
    std::string now;
    int answer;
  } cases[] = {
      {"shrunk", kPost1 + gone, 206},
      {"shrunk before the last line", kPost1.substr(0, 40), 416},
      {"changed", kPost1 + gone + kPost3 + kPost4, 206},
  };
  for (const Case& c : cases) {
    const Outcome whole = Follow({first, c.now}, [&] { DeleteDataFile(FOLDER_CACHE, kCopy); });
    const Outcome delta = Follow({first, c.now});
    ASSERT_EQ(delta.requests.size(), 3u) << c.name;
    EXPECT_EQ(delta.requests[1].Header("Range"), Range(LastLineStart(first))) << c.name;
    EXPECT_EQ(delta.requests[1].status, c.answer) << c.name;
    EXPECT_FALSE(delta.requests[2].HasHeader("Range")) << c.name;
    EXPECT_EQ(delta.record, whole.record) << c.name;
    EXPECT_EQ(delta.page, whole.page) << c.name;
    // A dat without one whole line never replaces the copy.
    EXPECT_EQ(delta.copy, c.now.find('\n') == std::string::npos ? first : c.now) << c.name;
  }
}

// A thread that fell while a copy exists: whatever the server answers the ranged request
// with, its HTML page is recognised and record and copy go. The size check still saw a file.
TEST_F(DatDeltaTest, FallenThreadIsRecognisedOnTheDeltaPath) {
  const std::string first = kPost1 + kPost2;
  struct Case {
    const char* name;
    std::string page;
    int status;
  } cases[] = {
      {"short page (416)", "<html><body><div class=\"x\">dat落ち</div></body></html>", 200},
      {"long page (206, no overlap)",
       "<html><body><div class=\"x\">dat落ち</div>" + std::string(400, ' ') + "</body></html>", 200},
      {"not found", "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html>moved</html>", 404},
  };
  for (const Case& c : cases) {
    Outcome o = Follow({first, first}, [&] {
      bbs.SetBody(kDatPath, c.page, "text/html", c.status);
      bbs.SetHeadStatus(kDatPath, 200);
    });
    EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord))) << c.name;
    EXPECT_FALSE(CopyExists()) << c.name;
    EXPECT_NE(o.page.find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos) << c.name;
    ASSERT_GE(o.requests.size(), 2u) << c.name;
    EXPECT_EQ(o.requests[1].Header("Range"), Range(LastLineStart(first))) << c.name;
  }
}

// A stop request while the part after the copy arrives leaves copy and record as they were.
TEST_F(DatDeltaTest, StopDuringADeltaLeavesCopyAndRecordAsTheyWere) {
  Follow({kPost1 + kPost2});
  const std::string record = RecordBytes(), copy = DatCopy();
  ASSERT_EQ(copy, kPost1 + kPost2);
  bbs.AppendBody(kDatPath, "名無し<><>2009/01/05(月) 08:00:00<> " + std::string(200000, 'x') + " <>\n");
  bbs.SetSlow(kDatPath, 1000, 5);
  bbs.ClearRequests();
  window.TakePatrolLog();
  std::thread stopper([&] {
    for (int i = 0; i < 4000 && bbs.RequestCount(kDatPath) < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    services.stop() = true;
  });
  Visit();
  stopper.join();
  ASSERT_EQ(Requests(), 2u);
  EXPECT_TRUE(bbs.Requests()[1].HasHeader("Range"));
  EXPECT_EQ(RecordBytes(), record);
  EXPECT_EQ(DatCopy(), copy);
  EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　datをダウンロード中...失敗...なんで？\r\n");
}

// The copy goes wherever its record goes.
TEST_F(DatDeltaTest, CopyIsDeletedWithItsRecord) {
  struct Case {
    const char* name;
    std::function<void()> end;
  } cases[] = {
      {"DAT fallen", [&] { bbs.SetBody(kDatPath, "<html><div class=\"x\">dat落ちした</div></html>", "text/html"); }},
      {"stop_flag (SKIP or list deletion)",
       [&] {
         TrackedThreadRecord r = Stored();
         r.header.stop_flag = true;
         ASSERT_TRUE(WriteTrackedRecord(kRecord, r));
       }},
      {"save folder missing",
       [&] {
         platform::RemoveTree("Save\\テストスレ");
         bbs.AppendBody(kDatPath, kPost3);
       }},
  };
  for (const Case& c : cases) {
    Follow({kPost1 + kPost2, kPost1 + kPost2}, [&] {
      ASSERT_TRUE(CopyExists()) << c.name;
      c.end();
    });
    EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord))) << c.name;
    EXPECT_FALSE(CopyExists()) << c.name;
  }
}

// Record file identity: a replace-write makes a new file, an in-place write keeps it.
ino_t RecordInode() {
  struct stat st {};
  return ::stat((std::string("Cache/") + kRecord).c_str(), &st) == 0 ? st.st_ino : 0;
}

// A visit writes the record in proportion to what changed, in the same file: only the header
// when nothing was converted, the new posts appended and then the header otherwise. The size
// alone is asked for when it did not change.
TEST_F(DatDeltaTest, VisitsUpdateTheRecordInPlace) {
  const std::string dat = kPost1 + kPost2;
  Follow({dat});
  struct Case {
    const char* name;
    std::string now;
    std::size_t requests;
    std::string new_posts;
  } cases[] = {
      {"size unchanged", dat, 1, ""},
      {"nothing new (a post still being written)", dat + "名無し<><>2009/01/05(月) 07:", 2, ""},
      {"one new post (a delta)", dat + kPost3, 2, Fragment3()},
  };
  for (const Case& c : cases) {
    bbs.SetBody(kDatPath, c.now);
    TrackedThreadRecord expected = Stored();
    const ino_t inode = RecordInode();
    bbs.ClearRequests();
    Visit();
    EXPECT_EQ(RecordInode(), inode) << c.name;
    expected.header.last_read_tick = clock.tick.load();
    if (!c.new_posts.empty()) {
      expected.body += c.new_posts;
      expected.header.res_count = 3;
      expected.header.last_dat_size = static_cast<int>(c.now.size());
    }
    EXPECT_EQ(RecordBytes(), expected.Bytes()) << c.name;
    EXPECT_EQ(Requests(), c.requests) << c.name;
  }
}

// The size check of an unchanged thread is a header request: no body is transferred.
TEST_F(DatDeltaTest, UnchangedVisitTransfersNoBody) {
  Follow({kPost1 + kPost2});
  bbs.SetSlow(kDatPath, 1024, 0);  // paced, so a refused body is counted for what was sent
  bbs.ClearRequests();
  Visit();
  ASSERT_EQ(Requests(), 1u);
  EXPECT_EQ(bbs.Requests()[0].method, "HEAD");
  EXPECT_EQ(bbs.BodyBytesSent(), 0u);
}

// A 206 is spliced only when it proves that it continues the copy; any other start, a
// multi-part answer, or one whose Content-Range disagrees is answered by a whole download,
// and the result is always a whole download's.
TEST_F(DatDeltaTest, OnlyADeltaThatContinuesTheCopyIsSpliced) {
  const std::vector<std::string> bodies = {kPost1 + kPost2, kPost1 + kPost2 + kPost3 + kPost4};
  const Outcome whole = Follow(bodies, [&] { DeleteDataFile(FOLDER_CACHE, kCopy); });
  struct Case {
    const char* name;
    test::RangeAnswer how;
    std::int64_t shift;
    bool spliced;
  } cases[] = {
      {"as asked", test::RangeAnswer::AsAsked, 0, true},
      {"one line early", test::RangeAnswer::Shifted, -static_cast<std::int64_t>(kPost1.size()), false},
      {"one line late", test::RangeAnswer::Shifted, static_cast<std::int64_t>(kPost2.size()), false},
      {"one byte late", test::RangeAnswer::Shifted, 1, false},
      {"no Content-Range", test::RangeAnswer::NoContentRange, 0, true},
      {"multi-part", test::RangeAnswer::MultiPart, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Follow(bodies, [&] { bbs.SetRangeAnswer(kDatPath, c.how, c.shift); });
    ASSERT_EQ(o.requests.size(), c.spliced ? 2u : 3u);
    EXPECT_EQ(o.requests[1].Header("Range"), Range(LastLineStart(bodies[0])));
    EXPECT_EQ(o.requests[1].status, 206);
    if (!c.spliced) {
      EXPECT_FALSE(o.requests[2].HasHeader("Range"));
    }
    EXPECT_EQ(o.record, whole.record);
    EXPECT_EQ(o.page, whole.page);
    EXPECT_EQ(o.copy, bodies[1]);
  }
}

// A post deleted on the server shrinks the file so that the saved bytes end exactly where a
// line ends again, and the new post's last bytes equal the post before: only the overlap of
// the copy's whole last line shows that the file changed under the copy. Every post is on
// the page once, with its own number.
TEST_F(DatDeltaTest, DeletedPostWhoseBytesLineUpIsNotSpliced) {
  const std::string p1 = "名無し<><>2009/01/05(月) 07:00:00<> 最初の書き込みです <>スレ\n";
  const std::string p2 = "名無し<><>2009/01/05(月) 07:01:00<> 消される書き込み" + std::string(150, 'y') + " <>\n";
  const std::string p3 = "名無し<><>2009/01/05(月) 07:02:00<> 三番目の書き込み、終わりは同じ <>\n";
  const std::string gone = "あぼーん<>あぼーん<>あぼーん<>あぼーん<>\n";
  // After the deletion, the server's bytes up to the copy's size end with an LF and their
  // last 40 bytes are those of the copy.
  std::string p4 = "名無し<><>2009/01/05(月) 07:03:00<> ";
  const std::string saved = p1 + p2 + p3;
  const std::string now_head = p1 + gone + p3;
  ASSERT_LT(now_head.size(), saved.size());
  const std::size_t need = saved.size() - now_head.size();
  ASSERT_GT(need, p4.size() + 40);
  const std::string tail40 = saved.substr(saved.size() - 40);
  p4 += std::string(need - p4.size() - 40, 'x') + tail40;
  ASSERT_EQ((now_head + p4).size(), saved.size());
  ASSERT_EQ(p4.back(), '\n');
  const std::string p5 = "名無し<><>2009/01/05(月) 07:04:00<> 五番目 <>\n";

  const Outcome whole = Follow({saved, now_head + p4 + p5}, [&] { DeleteDataFile(FOLDER_CACHE, kCopy); });
  const Outcome delta = Follow({saved, now_head + p4 + p5});
  ASSERT_EQ(delta.requests.size(), 3u);
  EXPECT_FALSE(delta.requests[2].HasHeader("Range"));
  EXPECT_EQ(delta.record, whole.record);
  EXPECT_EQ(delta.page, whole.page);
  EXPECT_EQ(delta.copy, now_head + p4 + p5);
  EXPECT_NE(delta.page.find("<meta Pio-ResCount=\"5\">"), std::string::npos);
  EXPECT_NE(delta.page.find("五番目"), std::string::npos);
}

// The status of the download decides before the content (the size check still saw a file):
// 404 and 410 end the tracking as the server's HTML answer does (whatever the page says, on
// the whole and on the delta path); any other status is a failed download, even with a page
// that looks like the fallen answer, and the next visit asks again.
TEST_F(DatDeltaTest, StatusDecidesBeforeContent) {
  const std::string first = kPost1 + kPost2;
  const std::string nginx404 =
      "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body>\r\n<center><h1>404 Not Found</h1></center>\r\n"
      "<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n";
  const std::string busy = "<html><body><div class=\"busy\">サーバが混んでいます</div></body></html>";
  struct Case {
    const char* name;
    std::string page;
    int status;
    bool with_copy;
    bool fallen;
  } cases[] = {
      {"plain 404, whole", nginx404, 404, false, true}, {"plain 404, delta", nginx404, 404, true, true},
      {"410, delta", "gone", 410, true, true},          {"503 with <div, whole", busy, 503, false, false},
      {"503 with <div, delta", busy, 503, true, false}, {"403", "forbidden", 403, true, false},
      {"429", "slow down", 429, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before;
    const Outcome o = Follow({first, first}, [&] {
      if (!c.with_copy) DeleteDataFile(FOLDER_CACHE, kCopy);
      before = RecordBytes();
      bbs.SetBody(kDatPath, c.page, "text/html", c.status);
      bbs.SetHeadStatus(kDatPath, 200);
      window.TakePatrolLog();
    });
    EXPECT_EQ(platform::FileExists("Cache\\" + std::string(kRecord)), !c.fallen);
    EXPECT_EQ(IsTracked(thread_url), !c.fallen);
    if (c.fallen) {
      EXPECT_NE(o.page.find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos);
      EXPECT_NE(o.page.find(Fragment2()), std::string::npos);
      EXPECT_EQ(o.page.find("404 Not Found"), std::string::npos);
      EXPECT_FALSE(CopyExists());
    } else {
      EXPECT_EQ(RecordBytes(), before) << "the size check repeats at the next visit";
      EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　datをダウンロード中...失敗...なんで？\r\n");
      if (c.with_copy) {
        EXPECT_EQ(DatCopy(), first);
      }
    }
  }
}

// The size check's status decides before its length: 404 and 410 end the tracking at once,
// also with a page exactly as long as the saved dat (which read as "unchanged" before); any
// other status, or a 200 without a length, is a failed check that keeps the thread. Neither
// downloads anything.
TEST_F(DatDeltaTest, SizeCheckStatusDecidesBeforeItsLength) {
  const std::string first = kPost1 + kPost2;
  struct Case {
    const char* name;
    int status;
    std::size_t length;  // of the page behind the answer
    bool chunked;
    bool fallen;
  } cases[] = {
      {"404 as long as the saved dat", 404, first.size(), false, true},
      {"404 of another length", 404, 153, false, true},
      {"410", 410, 20, false, true},
      {"503 as long as the saved dat", 503, first.size(), false, false},
      {"403", 403, 200, false, false},
      {"200 without a length", 200, first.size() + 50, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before;
    const Outcome o = Follow({first, first}, [&] {
      before = RecordBytes();
      bbs.SetBody(kDatPath, "<html>" + std::string(c.length - 6, 'x'), "text/html", c.status);
      bbs.SetChunked(kDatPath, c.chunked);
      window.TakePatrolLog();
    });
    ASSERT_EQ(o.requests.size(), 1u);
    EXPECT_EQ(o.requests[0].method, "HEAD");
    EXPECT_EQ(platform::FileExists("Cache\\" + std::string(kRecord)), !c.fallen);
    EXPECT_EQ(IsTracked(thread_url), !c.fallen);
    if (c.fallen) {
      EXPECT_NE(o.page.find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos);
      EXPECT_NE(o.page.find(Fragment2()), std::string::npos);
      EXPECT_FALSE(CopyExists());
      EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　DAT落ちorzファイル片付け...完了\r\n");
    } else {
      EXPECT_EQ(RecordBytes(), before);
      EXPECT_EQ(DatCopy(), first);
      EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　DATのサイズ取得失敗。困った\r\n");
    }
  }
}

// A 200 page in place of the dat: a page that says the thread fell (the old server's page,
// the service's fallen, past-log and no-such-thread texts) ends the tracking at once; a page
// that says nothing of the kind is a failed download, and a dat whose posts speak of falling
// is a dat.
TEST_F(DatDeltaTest, OnlyAPageThatSaysTheThreadFellEndsItAtOnce) {
  const std::string first = kPost1 + kPost2;
  const std::string talk = "名無し<><>2009/01/05(月) 08:00:00<> このスレもうすぐdat落ちしそう <>\n";
  struct Case {
    const char* name;
    std::string answer;
    bool fallen;
  } cases[] = {
      {"old server's page", "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html>moved</html>", true},
      {"dat落ち", "<html><div class=\"e\">このスレッドはdat落ちしました</div></html>", true},
      {"DAT落ち", "<html><div class=\"e\">DAT落ち</div></html>", true},
      {"past-log", "<html><div class=\"e\">隊長！過去ログ倉庫に隊員がいます</div></html>", true},
      {"waiting for the past-log", "<html><div class=\"e\">html化待ちです…</div></html>", true},
      {"no such thread", "<html><div class=\"e\">そんな板orスレッドないです。</div></html>", true},
      {"busy page", "<html><body><div class=\"busy\">サーバが混んでいます</div></body></html>", false},
      {"bare div", "<html><div id=\"e\">x</div></html>", false},
      // Lines without the dat's separators: taken for the dat, they would be posts that
      // replace every saved one.
      {"page without a div", "<html>\n<body>\n<p>メンテナンス中</p>\n</body>\n</html>\n", false},
      {"a post that speaks of falling", first + talk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Follow({first, c.answer});
    EXPECT_EQ(platform::FileExists("Cache\\" + std::string(kRecord)), !c.fallen);
    EXPECT_EQ(IsTracked(thread_url), !c.fallen);
    EXPECT_EQ(o.page.find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n") != std::string::npos, c.fallen);
    // Nothing taken from a page: no saved post was marked as gone from the server.
    EXPECT_EQ(o.page.find("class=\"gone\""), std::string::npos);
    if (!c.fallen) {
      // The page still ends the run of such answers: the next thread starts with none.
      bbs.SetBody(kDatPath, first + talk);
      Visit();
      EXPECT_EQ(Stored().header.res_count, 3);
      EXPECT_EQ(DatCopy(), first + talk);
    }
  }
}

// Pages that do not say the thread fell end it only when they persist: 3 or more of them over
// at least 30 minutes of program time, without the dat in between. Each step is one visit
// with the clock moved on by `advance` ms first.
TEST_F(DatDeltaTest, APageThatSaysNothingEndsTheThreadOnlyWhenItPersists) {
  const std::string first = kPost1 + kPost2;
  const std::string busy = "<html><body><div class=\"busy\">サーバが混んでいます</div></body></html>";
  enum Answer { Busy, Same, Grown };
  struct Step {
    Answer answer;
    std::uint32_t advance;
    bool tracked;  // after the visit
  };
  struct Case {
    const char* name;
    bool debug;
    std::vector<Step> steps;
  };
  constexpr std::uint32_t kVisit = 400000;  // a little over the five-minute rule
  const Case cases[] = {
      {"busy at every visit: ended at the first visit 30 minutes after the first",
       false,
       {{Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, false}}},
      {"an unchanged size in between starts anew",
       false,
       {{Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, true},
        {Same, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, kVisit, true},
        {Busy, 1800000, false}}},
      {"the dat in between starts anew",
       false,
       {{Busy, 1800000, true},
        {Busy, 1800000, true},
        {Grown, kVisit, true},
        {Busy, kVisit, true},
        {Busy, 1800000, true},
        {Busy, kVisit, false}}},
      {"quick visits never end it before 30 minutes",
       true,
       {{Busy, 1000, true},
        {Busy, 1000, true},
        {Busy, 1000, true},
        {Busy, 1000, true},
        {Busy, 1796000, true},
        {Busy, 1000, false}}},
      {"two pages over hours are not enough",
       false,
       {{Busy, kVisit, true}, {Busy, 7200000, true}, {Busy, kVisit, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Follow({first});
    std::string dat = first;
    ThisProgram().debug_mode = c.debug;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      if (step.answer == Grown) dat += kPost3;
      bbs.SetBody(kDatPath, step.answer == Busy ? busy : dat, step.answer == Busy ? "text/html" : "text/plain");
      const std::string before = RecordBytes();
      window.TakePatrolLog();
      clock.tick += step.advance;
      PatrolThread(kRecord);
      EXPECT_EQ(platform::FileExists("Cache\\" + std::string(kRecord)), step.tracked);
      const std::string log = window.TakePatrolLog();
      if (step.answer != Busy) continue;
      if (step.tracked) {
        EXPECT_EQ(RecordBytes(), before) << "the size check repeats at the next visit";
        EXPECT_EQ(DatCopy(), dat);
        EXPECT_EQ(log, "　テストスレ\r\n　datをダウンロード中...失敗...なんで？\r\n");
      } else {
        EXPECT_EQ(log, "　テストスレ\r\n　datをダウンロード中...完了\r\n　DAT落ちorzファイル片付け...完了\r\n");
        EXPECT_NE(Page().find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos);
        EXPECT_NE(Page().find("<meta Pio-ResCount=\"" + std::to_string(dat == first ? 2 : 3) + "\">"),
                  std::string::npos);
      }
    }
    ThisProgram().debug_mode = false;
  }
}

// A dat over the bound is not downloaded, and a dat that failed by its bound or its deadline
// is tried at most once an hour; the patrol says so once.
TEST_F(DatDeltaTest, DatOverTheBoundIsBackedOffForAnHour) {
  Follow({kPost1 + kPost2});
  bbs.SetBody(kDatPath, kPost1);
  bbs.SetHugeLength(kDatPath, 65ull << 20);
  bbs.ClearRequests();
  window.TakePatrolLog();
  Visit();
  EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　datをダウンロード中...失敗...なんで？\r\n");
  std::size_t gets = 0;
  for (const test::RecordedRequest& r : bbs.Requests()) gets += r.method == "GET";
  EXPECT_EQ(gets, 0u) << "the size check showed it over the bound";
  Visit();
  const std::string held = window.TakePatrolLog();
  EXPECT_NE(held.find("1時間は読みに行かないよ"), std::string::npos) << held;
  Visit();
  EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n");
  // An hour later it is tried again.
  clock.tick += 3600000;
  Visit();
  EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　datをダウンロード中...失敗...なんで？\r\n");
}

// Line k of a thread whose posts all differ in name, mail, date, ID and body; 0 is the line a
// server leaves for a post it replaced, -1 the stop line after a thread's last post, -2 a line
// cut short (no LF), -3 a post whose body is a BBS link with an address in its href and
// text that would make markup if it were read as such.
std::string Line(int k) {
  if (k == 0) return "あぼーん<>あぼーん<>あぼーん<>あぼーん<>\n";
  if (k == -3)
    return "名無し<><>2009/01/05(月) 07:59:59 ID:Hostile<> <a href=\"http://h.example/x?a=1&b=onmouseover\" "
           "target=\"_blank\">見て</a> &lt;div style=&quot;x&quot;&gt; <>\n";
  if (k == -1) return "1001<><>Over 1000 Thread<> このスレッドは1000を超えました。 <>\n";
  if (k == -2) return "名無し<>sage<>2009/01/05(月) 07:";
  // Posts alike in name, mail, date and ID, as a burst of posts in one second is.
  if (k > 100)
    return "名無し<>sage<>2009/01/05(月) 07:00:00 ID:Twin<> 本文" + std::to_string(k) + " <>" +
           (k == 101 ? "テストスレ" : "") + "\n";
  char time[32];
  std::snprintf(time, sizeof time, "07:%02d:%02d", k, k);
  return "名無し" + std::to_string(k) + "<>" + (k % 2 ? "sage" : "") + "<>2009/01/05(月) " + time + " ID:Id" +
         std::to_string(k * 7) + "<> 本文" + std::to_string(k) + " <>" + (k == 1 ? "テストスレ" : "") + "\n";
}
std::string Lines(const std::vector<int>& ks) {
  std::string dat;
  for (int k : ks) dat += Line(k);
  return dat;
}

// "2=5" post 2 shows line 5, "2=5!" post 2 shows the saved line 5 marked as replaced on the
// server, "x=5" the saved line 5 kept outside the numbering, marked as removed.
std::vector<ShownPost> Expected(const std::string& layout) {
  std::vector<ShownPost> posts;
  std::istringstream in(layout);
  for (std::string token; in >> token;) {
    const std::size_t eq = token.find('=');
    const std::string number = token.substr(0, eq);
    const bool replaced = token.back() == '!';
    const int k = std::stoi(token.substr(eq + 1));
    posts.push_back(
        ShownLine(Line(k), number == "x" ? "" : number, number == "x" ? "removed" : (replaced ? "replaced" : "")));
  }
  return posts;
}

// The page's posts, the re-sync's marks among them, carry no live markup of the server's.
void ExpectInertPosts(const std::string& page) {
  const std::string_view posts = test::PostsOfPage(page);
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(test::LiveMarkupIn(posts), "");
}

// Lines removed, replaced and added between visits: after the last visit the page holds every
// post of the server's dat once, with the server's number, name, mail, date, ID and body, and
// every post saved before that the server no longer has, marked, after the post before it.
// Without a dat copy (a record of an older version) the first such visit comes to the same.
TEST_F(DatDeltaTest, PageFollowsTheServersNumbersAndKeepsRemovedPosts) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> visits;
    const char* expected;
    bool same_without_copy;
  } cases[] = {
      {"append", {{1, 2, 3}, {1, 2, 3, 4, 5}}, "1=1 2=2 3=3 4=4 5=5", true},
      {"あぼーん", {{1, 2, 3, 4}, {1, 0, 3, 4, 5}}, "1=1 2=2! 3=3 4=4 5=5", true},
      {"a removed line in the middle", {{1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}}, "1=1 2=2 x=3 3=4 4=5 5=6", true},
      {"a removed last line", {{1, 2, 3, 4}, {1, 2, 3}}, "1=1 2=2 3=3 x=4", true},
      {"a removed first line", {{1, 2, 3}, {2, 3, 4}}, "x=1 1=2 2=3 3=4", true},
      {"a removed stop line, then new posts", {{1, 2, 3, -1}, {1, 2, 3, 4, 5}}, "1=1 2=2 3=3 x=-1 4=4 5=5", true},
      {"two removals", {{1, 2, 3, 4, 5, 6}, {1, 3, 4, 6, 7}}, "1=1 x=2 2=3 3=4 x=5 4=6 5=7", true},
      {"a removal and an あぼーん", {{1, 2, 3, 4, 5, 6}, {1, 0, 3, 5, 6, 7}}, "1=1 2=2! 3=3 x=4 4=5 5=6 6=7", true},
      {"a removal next to an あぼーん", {{1, 2, 3, 4, 5}, {1, 0, 4, 5}}, "1=1 x=2 x=3 2=0 3=4 4=5", true},
      {"the last post あぼーん", {{1, 2, 3}, {1, 2, 0}}, "1=1 2=2 3=3!", true},
      {"every post another", {{1, 2}, {5, 6, 7}}, "x=1 x=2 1=5 2=6 3=7", true},
      {"a shrink to nothing", {{1, 2, 3}, {}}, "1=1 2=2 3=3", true},
      {"a shrink to a line cut short", {{1, 2, 3}, {-2}}, "1=1 2=2 3=3", true},
      {"removed posts stay through later visits",
       {{1, 2, 3, 4, 5}, {1, 2, 4, 5}, {1, 2, 4, 5, 6}, {1, 4, 5, 6}},
       "1=1 x=2 x=3 2=4 3=5 4=6",
       false},
      {"an あぼーん, then an earlier removal",
       {{1, 2, 3, 4}, {1, 2, 0, 4}, {1, 0, 4, 5}},
       "1=1 x=2 2=3! 3=4 4=5",
       false},
      {"a removed post with a link", {{1, -3, 2}, {1, 2, 3}}, "1=1 x=-3 2=2 3=3", true},
      {"a replaced post with a link", {{1, -3, 2}, {1, 0, 2}}, "1=1 2=-3! 3=2", true},
      {"posts alike in every header field",
       {{101, 102, 103}, {101, 102, 103, 104, 105}},
       "1=101 2=102 3=103 4=104 5=105",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> dats;
    for (const std::vector<int>& v : c.visits) dats.push_back(Lines(v));
    const std::vector<ShownPost> expected = Expected(c.expected);
    int numbered = 0;
    for (const ShownPost& p : expected) numbered += !p.number.empty();
    // A dat without one whole line leaves the copy as it was.
    const std::string copy = dats.back().find('\n') != std::string::npos ? dats.back() : dats[dats.size() - 2];

    const Outcome o = Follow(dats);
    EXPECT_EQ(ShownPosts(o.page), expected);
    ExpectInertPosts(o.page);
    EXPECT_NE(o.page.find("<meta Pio-ResCount=\"" + std::to_string(numbered) + "\">"), std::string::npos);
    EXPECT_NE(o.page.find("name=\"maxres\" value=\"" + std::to_string(numbered) + "\""), std::string::npos);
    EXPECT_EQ(o.copy, copy);
    // The next post the server adds comes as a delta, after the last one under its number.
    bbs.SetBody(kDatPath, copy + Line(20));
    bbs.ClearRequests();
    Visit();
    std::vector<ShownPost> grown = expected;
    grown.push_back(ShownLine(Line(20), std::to_string(numbered + 1), ""));
    EXPECT_EQ(ShownPosts(Page()), grown);
    ExpectInertPosts(Page());
    ASSERT_EQ(Requests(), 2u);
    EXPECT_EQ(bbs.Requests()[1].status, 206);
    if (c.same_without_copy) {
      const Outcome without = Follow(dats, [&] { DeleteDataFile(FOLDER_CACHE, kCopy); });
      EXPECT_EQ(ShownPosts(without.page), expected) << "without a copy";
      ExpectInertPosts(without.page);
    }
  }
}

// A post the server renumbered keeps the pictures it saved, unasked again; a new post whose
// number once named those files saves its own beside them under a free name.
TEST_F(DatDeltaTest, RenumberedPostsKeepTheirPictures) {
  const std::string host = bbs.Url("/img/");
  std::string a(900, 'a'), b(700, 'b');
  a[1] = b[1] = '\0';
  bbs.SetBody("/img/a.jpg", a, "image/jpeg");
  bbs.SetBody("/img/b.jpg", b, "image/jpeg");
  const std::string with_a = "名無し<><>2009/01/05(月) 07:30:00<> 絵 " + host + "a.jpg <>\n";
  const std::string with_b = "名無し<><>2009/01/05(月) 07:40:00<> 別の絵 " + host + "b.jpg <>\n";
  // Post 3 saves 0003_1.jpg; post 2 goes, post 3 becomes 2, and the new post 3 links a picture.
  Follow({Lines({1, 2}) + with_a, Lines({1}) + with_a + with_b});
  EXPECT_EQ(ReadDataFile(FOLDER_SAVE, "テストスレ\\img\\0003_1.jpg").value_or(""), a);
  EXPECT_EQ(ReadDataFile(FOLDER_SAVE, "テストスレ\\img\\0003_1_2.jpg").value_or(""), b);
  EXPECT_EQ(bbs.RequestCount("/img/a.jpg"), 0u) << "asked again at the last visit";
  const std::vector<ShownPost> shown = ShownPosts(Page());
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].note, "removed");
  EXPECT_EQ(shown[2].number, "2");
  EXPECT_NE(shown[2].body.find("'0003_1.jpg'"), std::string::npos) << shown[2].body;
  EXPECT_EQ(shown[3].number, "3");
  EXPECT_NE(shown[3].body.find("'0003_1_2.jpg'"), std::string::npos) << shown[3].body;
}

// A server that answers the ranged request with a 200 holding only the asked part: the part
// is no whole dat; the visit asks again without a range, and comes to what a whole download
// gives, now and at the next visit.
TEST_F(DatDeltaTest, APartAnsweredWith200IsAskedAgainWhole) {
  const std::vector<std::string> bodies = {Lines({1, 2}), Lines({1, 2, 3, 4})};
  const Outcome whole = Follow(bodies, [&] { DeleteDataFile(FOLDER_CACHE, kCopy); });
  const Outcome o = Follow(bodies, [&] { bbs.SetRangeAnswer(kDatPath, test::RangeAnswer::PartAs200); });
  ASSERT_EQ(o.requests.size(), 3u);
  EXPECT_EQ(o.requests[1].Header("Range"), Range(LastLineStart(bodies[0])));
  EXPECT_EQ(o.requests[1].status, 200);
  EXPECT_LT(o.requests[1].body_size, bodies[1].size());
  EXPECT_FALSE(o.requests[2].HasHeader("Range"));
  EXPECT_EQ(o.record, whole.record);
  EXPECT_EQ(o.page, whole.page);
  EXPECT_EQ(o.copy, bodies[1]);
  bbs.AppendBody(kDatPath, Line(5));
  Visit();
  EXPECT_EQ(ShownPosts(Page()), Expected("1=1 2=2 3=3 4=4 5=5"));
  EXPECT_EQ(DatCopy(), Lines({1, 2, 3, 4, 5}));
}

// Two pages compared byte for byte; a difference is told by where it starts, not by the
// pages' whole text.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size() << ", first difference at "
                                       << at << ": \"" << got.substr(at, 60) << "\" against \"" << want.substr(at, 60)
                                       << "\"";
}

// The saved page's file identity: a whole rewrite replaces the file, a growth in place keeps it.
ino_t PageInode() {
  struct stat st {};
  return ::stat(platform::NativePathText("Save\\テストスレ\\index.html").c_str(), &st) == 0 ? st.st_ino : 0;
}

// Visits that add posts grow the page in place while its head keeps its length (the time and
// the post count of the same number of digits), and rewrite it whole when it does not; after
// every visit the page is byte for byte what a whole write of the record gives, and at the end
// record, page and copy are what one whole conversion of the server's dat writes.
TEST_F(DatDeltaTest, GrowingVisitsLeaveWhatOneWholeConversionWrites) {
  struct Step {
    int last_post, hour, minute;
    bool in_place;
  };
  const std::vector<Step> steps = {
      {3, 9, 5, false},     // the first page
      {4, 9, 5, true},      // one post
      {6, 9, 7, true},      // two posts, another minute of the same length
      {7, 9, 12, false},    // the minute grows a digit
      {10, 9, 12, false},   // the post count grows a digit
      {11, 9, 13, true},    // and the next visit grows in place again
      {12, 10, 13, false},  // the hour grows a digit
      {15, 10, 14, true},
  };
  ChangeSettings([](SettingsBlock& st) { st.write_raw_dat = true; });
  Store(NewRecord());
  std::vector<int> lines;
  ino_t inode = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.last_post);
    while (static_cast<int>(lines.size()) < step.last_post) lines.push_back(static_cast<int>(lines.size()) + 1);
    bbs.SetBody(kDatPath, Lines(lines));
    clock.hour = step.hour;
    clock.minute = step.minute;
    Visit();
    const TrackedThreadRecord r = Stored();
    ASSERT_EQ(r.header.res_count, step.last_post);
    EXPECT_TRUE(SameBytes(Page(), BuildThreadPage(r.header, r.body, PAGE_BE, clock.Local())));
    EXPECT_EQ(PageInode() == inode, step.in_place);
    inode = PageInode();
    EXPECT_EQ(DatCopy(), Lines(lines));
    EXPECT_EQ(ReadDataFile(FOLDER_SAVE, "テストスレ\\123.dat").value_or(""), Lines(lines));
  }
  const Outcome grown{RecordBytes(), Page(), DatCopy(), {}, {}};
  const Outcome whole = Follow({Lines(lines)});
  TrackedThreadRecord grown_record = *TrackedThreadRecord::Parse(grown.record);
  grown_record.header.last_read_tick = 0;
  EXPECT_TRUE(SameBytes(grown_record.Bytes(), whole.record));
  EXPECT_TRUE(SameBytes(grown.page, whole.page));
  EXPECT_EQ(grown.copy, whole.copy);
}

// What the file beside the record says is used only when the page, the record and the copy
// still are what it describes: anything else that changed them leads to a whole rewrite and
// the same page as ever. The thread is long enough that a change to an early post lies outside
// the body bytes a growth compares.
TEST_F(DatDeltaTest, AStaleOrDamagedPageEndFileLeadsToAWholeRewrite) {
  const std::string end_file = "20090105070305042.end";
  const std::string page_file = "テストスレ\\index.html";
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"end file missing", [&] { DeleteDataFile(FOLDER_CACHE, end_file); }},
      {"end file cut short",
       [&] {
         const std::string text = ReadDataFile(FOLDER_CACHE, end_file).value_or("");
         ASSERT_TRUE(ReplaceDataFile(FOLDER_CACHE, end_file, text.substr(0, text.size() / 2)));
       }},
      {"end file with a changed number",
       [&] {
         std::string text = ReadDataFile(FOLDER_CACHE, end_file).value_or("");
         const std::size_t digit = text.find_first_of("123456789", text.find(' ', 13));
         ASSERT_NE(digit, std::string::npos);
         text[digit] = text[digit] == '9' ? '8' : static_cast<char>(text[digit] + 1);
         ASSERT_TRUE(ReplaceDataFile(FOLDER_CACHE, end_file, text));
       }},
      {"page replaced by another of the same size",
       [&] {
         std::string page = Page();
         page[page.size() - TemplateText(5).size() - 300] ^= 0x01;
         ASSERT_TRUE(ReplaceDataFile(FOLDER_SAVE, page_file, page));
       }},
      {"page cut short", [&] { ASSERT_TRUE(ReplaceDataFile(FOLDER_SAVE, page_file, Page().substr(0, 1000))); }},
      {"page deleted", [&] { DeleteDataFile(FOLDER_SAVE, page_file); }},
      {"record body rewritten whole, same length",
       [&] {
         TrackedRecordTransaction record(kRecord, RecordRead::Whole);
         const std::string was = "本文2<", now = "本文X<";
         const std::size_t at = record.body().find(was);
         ASSERT_NE(at, std::string::npos);
         record.body().replace(at, was.size(), now);
         ASSERT_TRUE(record.CommitWhole());
       }},
      {"dat copy grown by another writer", [&] { EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, kCopy, Line(22), 1)); }},
  };
  std::vector<int> first(20);
  for (int k = 1; k <= 20; ++k) first[k - 1] = k;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree("Save\\テストスレ");
    DeleteDataFile(FOLDER_CACHE, kCopy);
    DeleteDataFile(FOLDER_CACHE, end_file);
    Store(NewRecord());
    bbs.SetBody(kDatPath, Lines(first));
    Visit();
    bbs.AppendBody(kDatPath, Line(21));
    Visit();
    c.change();
    bbs.AppendBody(kDatPath, Line(22) + Line(23));
    Visit();
    const TrackedThreadRecord r = Stored();
    EXPECT_EQ(r.header.res_count, 23);
    EXPECT_TRUE(SameBytes(Page(), BuildThreadPage(r.header, r.body, PAGE_BE, clock.Local())));
    EXPECT_EQ(ShownPosts(Page()).size(), 23u);
    EXPECT_EQ(DatCopy(), Lines(first) + Line(21) + Line(22) + Line(23));
    // And the visit after it grows the page again.
    const ino_t inode = PageInode();
    bbs.AppendBody(kDatPath, Line(24));
    Visit();
    EXPECT_EQ(PageInode(), inode);
    const TrackedThreadRecord after = Stored();
    EXPECT_TRUE(SameBytes(Page(), BuildThreadPage(after.header, after.body, PAGE_BE, clock.Local())));
  }
}

// Against a real web server: Debian's nginx serving the board tree, gzip on for text.
class NginxPatrolTest : public PatrolTest {
 protected:
  test::NginxServer nginx;
  void SetUp() override {
    PatrolTest::SetUp();
    ASSERT_TRUE(nginx.ok()) << nginx.why();
    dat_url = nginx.Url(kDatPath);
    // The raw dat beside the page too: it must always be the server's file.
    ChangeSettings([](SettingsBlock& st) { st.write_raw_dat = true; });
  }
  // Post `n` with a body of its own, so the page can be compared with it post by post.
  static std::string Post(int n, const std::string& extra = "") {
    return "名無しさん<>sage<>2009/01/05(月) 07:" + std::to_string(10 + n % 50) + ":00 ID:Ng" + std::to_string(n) +
           "<> " + std::to_string(n) + "番目の書き込み" + extra + " <>" + (n == 1 ? "テストスレ" : "") + "\n";
  }
  static std::string Posts(int from, int to) {
    std::string dat;
    for (int n = from; n <= to; ++n) dat += Post(n);
    return dat;
  }
  // The page holds posts 1..N of `dat` each exactly once, with their own bodies, and no more.
  void ExpectPostsOf(const std::string& dat) {
    const std::string page = Page();
    std::size_t start = 0;
    int n = 0;
    for (std::size_t lf; (lf = dat.find('\n', start)) != std::string::npos; start = lf + 1) {
      ++n;
      std::string body(SplitDatLine(std::string_view(dat).substr(start, lf - start)).body);
      while (!body.empty() && body.front() == ' ') body.erase(0, 1);
      while (!body.empty() && body.back() == ' ') body.pop_back();
      const std::string piece = "<div class=\"bo\" id=\"bo" + std::to_string(n) + "\">" + body + "</div>";
      const std::size_t at = page.find(piece);
      EXPECT_NE(at, std::string::npos) << "post " << n;
      if (at != std::string::npos) {
        EXPECT_EQ(page.find(piece, at + 1), std::string::npos) << "post " << n << " twice";
      }
    }
    EXPECT_EQ(page.find("id=\"bo" + std::to_string(n + 1) + "\""), std::string::npos) << "more than " << n << " posts";
    EXPECT_NE(page.find("<meta Pio-ResCount=\"" + std::to_string(n) + "\">"), std::string::npos);
  }
  std::vector<test::NginxRequest> DatGets() {
    std::vector<test::NginxRequest> out;
    for (const test::NginxRequest& r : nginx.Log())
      if (r.method == "GET" && r.path == kDatPath) out.push_back(r);
    return out;
  }
  std::string RawCopy() { return ReadDataFile(FOLDER_SAVE, "テストスレ\\123.dat").value_or("<none>"); }
};

// A thread that grows is fetched whole (compressed) once, then as 206 deltas; after every
// visit the page holds each post once with the server's content, and both copies of the dat
// are the server's file.
TEST_F(NginxPatrolTest, GrowthComesAsDeltasAndEveryPostOnce) {
  Store(NewRecord());
  test::TakePosted();
  const int sizes[] = {3, 5, 9};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::string dat = Posts(1, sizes[i]);
    nginx.Put(kDatPath, dat);
    Visit();
    ExpectPostsOf(dat);
    // Byte for byte what one whole conversion of the server's dat writes.
    PostsDraft whole = DraftNewPosts(dat, 0, CommandWatch{});
    CompleteDraft(whole.markup, whole, whole.posts.size(), {}, nullptr);
    const TrackedThreadRecord r = Stored();
    EXPECT_TRUE(SameBytes(r.body, whole.markup));
    EXPECT_TRUE(SameBytes(Page(), BuildThreadPage(r.header, whole.markup, PAGE_BE, clock.Local())));
    EXPECT_EQ(DatCopy(), dat);
    // The raw copy beside the page, from the first conversion on.
    EXPECT_EQ(RawCopy(), dat);
    const std::vector<test::NginxRequest> gets = DatGets();
    ASSERT_EQ(gets.size(), i + 1);
    if (i == 0) {
      // The whole download came compressed, and is counted as it crossed the network.
      EXPECT_EQ(gets[0].status, 200);
      EXPECT_EQ(gets[0].accept_encoding, "gzip");
      EXPECT_EQ(gets[0].content_encoding, "gzip");
      EXPECT_LT(gets[0].bytes, static_cast<long long>(dat.size()));
      std::vector<std::uintptr_t> counted;
      for (const test::Posted& p : test::TakePosted())
        if (p.worker == Worker::NagatoYuki && p.msg == TM_ADD_DOWNLOADED) counted.push_back(p.wparam);
      // nginx counts the chunked framing too (a dozen bytes).
      ASSERT_EQ(counted.size(), 1u);
      EXPECT_LE(static_cast<long long>(counted[0]), gets[0].bytes);
      EXPECT_GE(static_cast<long long>(counted[0]) + 16, gets[0].bytes);
    } else {
      EXPECT_EQ(gets[i].status, 206);
      EXPECT_EQ(gets[i].accept_encoding, "-");
      EXPECT_NE(gets[i].range, "-");
    }
  }
}

// A post deleted on the server shrinks the file so that the saved bytes end on an LF again and
// their last 40 bytes are the post before's: the visit sees that the answer does not continue
// the copy, downloads the whole file, and no post is lost or renumbered.
TEST_F(NginxPatrolTest, DeletedPostWhoseBytesLineUpLosesNothing) {
  const std::string saved = Posts(1, 3) + Post(4, std::string(120, 'y'));
  Store(NewRecord());
  nginx.Put(kDatPath, saved);
  Visit();
  ExpectPostsOf(saved);
  ASSERT_EQ(DatGets().size(), 1u);

  const std::string gone = "あぼーん<>あぼーん<>あぼーん<>あぼーん<>\n";
  const std::string now_head = Posts(1, 3) + gone;
  ASSERT_LT(now_head.size() + 60, saved.size());
  std::string p5 = Post(5).substr(0, Post(5).find("<> ") + 3);
  const std::string tail40 = saved.substr(saved.size() - 40);
  p5 += std::string(saved.size() - now_head.size() - p5.size() - 40, 'z') + tail40;
  ASSERT_EQ(now_head.size() + p5.size(), saved.size());
  ASSERT_EQ(p5.back(), '\n');
  const std::string now = now_head + p5 + Post(6);
  nginx.Put(kDatPath, now);
  Visit();
  // Post 4 keeps what was saved before its deletion; 5 and 6 are the server's.
  ExpectPostsOf(saved + p5 + Post(6));
  EXPECT_EQ(DatCopy(), now);
  EXPECT_EQ(RawCopy(), now);
  const std::vector<test::NginxRequest> gets = DatGets();
  ASSERT_EQ(gets.size(), 3u);
  EXPECT_EQ(gets[1].status, 206);
  EXPECT_EQ(gets[2].range, "-");
  EXPECT_EQ(gets[2].status, 200);
}

// A line removed from the file the server serves, and a post added: every post of the file is
// on the page once under its number, the removed one is kept and marked, and both copies of
// the dat are the server's file.
TEST_F(NginxPatrolTest, RemovedLineKeepsThePostAndFollowsTheFilesNumbers) {
  Store(NewRecord());
  nginx.Put(kDatPath, Posts(1, 5));
  Visit();
  ExpectPostsOf(Posts(1, 5));
  // Two posts added, so the size tells the change.
  const std::string now = Posts(1, 2) + Posts(4, 7);
  nginx.Put(kDatPath, now);
  Visit();
  std::vector<ShownPost> expected;
  for (int n : {1, 2, 4, 5, 6, 7}) expected.push_back(ShownLine(Post(n), std::to_string(n < 3 ? n : n - 1), ""));
  expected.insert(expected.begin() + 2, ShownLine(Post(3), "", "removed"));
  EXPECT_EQ(ShownPosts(Page()), expected);
  EXPECT_NE(Page().find("<meta Pio-ResCount=\"6\">"), std::string::npos);
  EXPECT_EQ(DatCopy(), now);
  EXPECT_EQ(RawCopy(), now);
  // Then growth again comes as a delta.
  nginx.Put(kDatPath, now + Post(8));
  Visit();
  expected.push_back(ShownLine(Post(8), "7", ""));
  EXPECT_EQ(ShownPosts(Page()), expected);
  const std::vector<test::NginxRequest> gets = DatGets();
  ASSERT_EQ(gets.size(), 4u);
  EXPECT_EQ(gets[3].status, 206);
}

// The dat deleted: nginx's own 404 page (no "<div ", no DOCTYPE) ends the tracking, with the
// page written a last time and none of the 404 page's lines taken as posts.
TEST_F(NginxPatrolTest, NginxNotFoundEndsTheTracking) {
  const std::string dat = Posts(1, 5);
  Store(NewRecord());
  nginx.Put(kDatPath, Posts(1, 3));
  Visit();
  nginx.Put(kDatPath, dat);
  Visit();
  nginx.Remove(kDatPath);
  Visit();
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_FALSE(CopyExists());
  EXPECT_FALSE(IsTracked(thread_url));
  EXPECT_NE(Page().find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos);
  ExpectPostsOf(dat);
  EXPECT_EQ(Page().find("nginx"), std::string::npos);
  EXPECT_EQ(RawCopy(), dat);
}

// A series on a real server: the thread reaches its end with its next part linked in a late
// post; the link is checked against nginx's (compressed) subject list, and the next part is
// tracked, saved, linked from the old part in the catalogue, and not taken again when the old
// thread falls.
TEST_F(NginxPatrolTest, AThreadReachingItsEndIsFollowedToTheLinkedNextPart) {
  static constexpr PageWrittenHook kCatalogueHook = &CataloguePageWritten;
  PageWrittenHookScope catalogue_hook(&kCatalogueHook);
  struct KeptCatalogue {
    KeptCatalogue() { RebuildCatalogue(); }
    ~KeptCatalogue() { StopCatalogue(); }
  } catalogue;
  thread_url = nginx.Url("/test/read.cgi/board/123/");
  const std::string next_url = nginx.Url("/test/read.cgi/board/456/");
  nginx.Put("/board/subject.txt", "456.dat<>テストスレ Part2 (1)\n123.dat<>テストスレ (1000)\n");
  nginx.Put("/test/read.cgi/board/456/1", "<html><head><title>テストスレ Part2</title></head></html>");
  nginx.Put("/board/dat/456.dat", Posts(1, 2));
  nginx.Put(kDatPath, Posts(1, 989) + Post(990, " 次スレ " + next_url) + Posts(991, 1000));
  Store(NewRecord());
  Visit();
  EXPECT_EQ(Stored().header.res_count, 1000);
  EXPECT_NE(window.TakeMainLog().find("【テストスレ】の次スレ、【テストスレ Part2】を見つけたよ。"), std::string::npos);
  auto next_records = [&] {
    std::vector<std::string> names;
    for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch"))
      if (ReadTrackedHeader(name).value_or(TrackedThreadHeader()).thread_url == next_url) names.push_back(name);
    return names;
  };
  ASSERT_EQ(next_records().size(), 1u);
  clock.tick += 400000;
  PatrolThread(next_records()[0]);
  const std::string page = Page("テストスレ Part2");
  EXPECT_NE(page.find("2番目の書き込み"), std::string::npos);
  const auto parts = [] {
    std::map<std::string, std::pair<std::string, std::string>> links;
    for (const CatalogueEntry& e : CatalogueEntries()) links[e.folder] = {e.previous, e.next};
    return links;
  };
  using Parts = std::map<std::string, std::pair<std::string, std::string>>;
  EXPECT_EQ(parts(), (Parts{{"テストスレ", {"", "テストスレ Part2"}}, {"テストスレ Part2", {"テストスレ", ""}}}));

  nginx.Remove(kDatPath);
  Visit();
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_EQ(next_records().size(), 1u);
  EXPECT_EQ(window.TakeMainLog().find("次スレ"), std::string::npos);
  // The fallen part's last page keeps its link.
  EXPECT_EQ(parts(), (Parts{{"テストスレ", {"", "テストスレ Part2"}}, {"テストスレ Part2", {"テストスレ", ""}}}));
}

// The reported case on a real server: the dat happens to be exactly as long as nginx's own 404
// page, so the size check of the deleted dat answers 404 with the saved length. The status
// ends the tracking at the first visit, without a download.
TEST_F(NginxPatrolTest, NotFoundAsLongAsTheSavedDatEndsTheTracking) {
  HttpHeadAnswer missing;
  ASSERT_TRUE(HttpSizeCheck(nginx.Url("/board/dat/none.dat"), missing));
  ASSERT_EQ(missing.status, 404);
  const std::int64_t not_found = missing.length;
  ASSERT_GT(not_found, 60);
  std::string dat = Post(1);
  ASSERT_LT(dat.size() + 1, static_cast<std::size_t>(not_found));
  dat.insert(dat.find(" <>"), static_cast<std::size_t>(not_found) - dat.size(), 'z');
  ASSERT_EQ(dat.size(), static_cast<std::size_t>(not_found));
  Store(NewRecord());
  nginx.Put(kDatPath, dat);
  Visit();
  ExpectPostsOf(dat);
  ASSERT_EQ(Stored().header.last_dat_size, not_found);
  nginx.Remove(kDatPath);
  window.TakePatrolLog();
  Visit();
  EXPECT_EQ(window.TakePatrolLog(), "　テストスレ\r\n　DAT落ちorzファイル片付け...完了\r\n");
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_FALSE(IsTracked(thread_url));
  EXPECT_NE(Page().find("\t\t<meta Pio-SureMode=\"DOWN\">\r\n"), std::string::npos);
  ExpectPostsOf(dat);
  const std::vector<test::NginxRequest> log = nginx.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().method, "HEAD");
  EXPECT_EQ(log.back().status, 404);
  EXPECT_EQ(DatGets().size(), 1u);
}

}  // namespace
}  // namespace pio
