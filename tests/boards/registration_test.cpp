// The logic of the board and thread registration dialogs, driven through the UI port.
#include <string>

#include "boards/board_dialog.h"
#include "boards/board_jobs.h"
#include "boards/thread_dialog.h"
#include "boards/thread_folder.h"
#include "boards_fixture.h"
#include "runtime/messages.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"

namespace pio::test {
namespace {

using ui::Slot;

std::vector<unsigned> Numbers(const std::vector<ThreadMessage>& messages) {
  std::vector<unsigned> out;
  for (const ThreadMessage& m : messages) out.push_back(m.msg);
  return out;
}

class BoardDialogTest : public BoardsTest {
 protected:
  void Type(int id, const std::string& text) { ui_.SetText(Slot::Ita, id, text); }
  std::string Shown(int id) { return ui_.GetText(Slot::Ita, id); }

  // The last board's address takes the whole 50 bytes of its field: its subject.txt address
  // would not fit the record.
  const std::string list_ = BoardListEntry("ニュース速報", "http://live.2ch.net/news/") +
                            BoardListEntry("VIP", "http://ex.2ch.net/vip/") +
                            BoardListEntry("長い板", "http://" + std::string(32, 'x') + ".2ch.net/b/") +
                            BoardListEntry("ぎりぎり", "http://" + std::string(31, 'x') + ".2ch.net/b/");
};

const char kBoardRefusal[] =
    "入力項目が不十分か、板URL間違ってるよ。\r\n\r\n検索キーワードを入れてない　→　入れる\r\n板URLが違う　→　正しく\r\n"
    "何が悪いの？　→　ReLoadボタンをクリックで解決するかも？";
const char kThreadRefusal[] =
    "登録できないよ。\r\n\r\nURLが良くない　→　良く\r\nスレタイ取得中　→　数秒待って再クリック！\r\n既に追跡中　→　Saveフォルダチェック";

// `press` refuses and shows exactly one more box, in ピオ's words.
void ExpectRefusedInWords(TestUi& ui, bool (*press)(), const char* text) {
  std::size_t shown = ui.Boxes().size();
  EXPECT_FALSE(press());
  ASSERT_EQ(ui.Boxes().size(), shown + 1);
  EXPECT_EQ(ui.Boxes().back().caption, "ピオ");
  EXPECT_EQ(ui.Boxes().back().text, text);
  EXPECT_EQ(ui.Boxes().back().type, ui::MB_OK_);
}

TEST_F(BoardDialogTest, LookupShowsTheTitleOnlyForAnExactListAddress) {
  Type(ita_dialog::kAddress, "http://ex.2ch.net/vip/");
  LookUpBoardTitle(list_);
  EXPECT_EQ(Shown(ita_dialog::kBoardTitle), "VIP");

  Type(ita_dialog::kAddress, "http://ex.2ch.net/vip/x");
  LookUpBoardTitle(list_);
  EXPECT_EQ(Shown(ita_dialog::kBoardTitle), "");

  // With no list in memory the shown title is left as it is.
  Type(ita_dialog::kBoardTitle, "VIP");
  LookUpBoardTitle("");
  EXPECT_EQ(Shown(ita_dialog::kBoardTitle), "VIP");
}

TEST_F(BoardDialogTest, RegisterWritesTheBoardRecordAndStartsASearch) {
  const std::string thirty(30, 'k');
  Type(ita_dialog::kAddress, "http://live.2ch.net/news/");
  LookUpBoardTitle(list_);
  Type(ita_dialog::kKeywords[0], thirty);
  Type(ita_dialog::kKeywords[2], "三");
  Type(ita_dialog::kNgWords[1], "除外");

  ASSERT_TRUE(RegisterBoard());

  std::vector<std::string> files = CacheFiles(".ita");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].size(), 21u);
  FixedRecord expected = BoardRecord("http://live.2ch.net/news/", "ニュース速報", {thirty, "", "三"}, {"", "除外"});
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, files[0]), expected.bytes());
  EXPECT_EQ(Numbers(Drain(Worker::NagatoYuki)), std::vector<unsigned>{TM_REFRESH_LIST});
  EXPECT_EQ(Numbers(Drain(Worker::TainakaRitsu)), std::vector<unsigned>{TM_WORK});
  EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(BoardDialogTest, MissingTitleOrFirstKeywordIsRefused) {
  struct Case {
    const char* address;
    const char* keyword;
  } cases[] = {{"http://live.2ch.net/nws/", "りんご"},
               {"http://live.2ch.net/news/", ""},
               {"http://xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.2ch.net/b/", ""}};
  for (const Case& c : cases) {
    Type(ita_dialog::kAddress, c.address);
    LookUpBoardTitle(list_);
    Type(ita_dialog::kKeywords[0], c.keyword);
    std::size_t shown = ui_.Boxes().size();
    EXPECT_FALSE(RegisterBoard()) << c.address;
    ASSERT_EQ(ui_.Boxes().size(), shown + 1);
    EXPECT_EQ(ui_.Boxes().back().caption, "vip");
    EXPECT_EQ(ui_.Boxes().back().text, kBoardRefusal);
    EXPECT_EQ(ui_.Boxes().back().type, ui::MB_OK_);
  }
  EXPECT_TRUE(CacheFiles(".ita").empty());
  EXPECT_TRUE(Drain(Worker::TainakaRitsu).empty());
}

TEST_F(BoardDialogTest, AddressOfFiftyBytesIsRefusedSayingItIsTooLong) {
  // Its subject.txt address would be 61 bytes, one more than the record holds; 49 bytes fit.
  const std::string fifty = "http://" + std::string(32, 'x') + ".2ch.net/b/";
  ASSERT_EQ(fifty.size(), 50u);
  Type(ita_dialog::kAddress, fifty);
  LookUpBoardTitle(list_);
  ASSERT_EQ(Shown(ita_dialog::kBoardTitle), "長い板");
  Type(ita_dialog::kKeywords[0], "りんご");
  EXPECT_FALSE(RegisterBoard());
  ASSERT_EQ(ui_.Boxes().size(), 1u);
  EXPECT_EQ(ui_.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(ui_.Boxes()[0].text, "マスター、その板URLは長すぎて登録できないよ。板URLは半角49文字までなの。");
  EXPECT_EQ(ui_.Boxes()[0].type, ui::MB_OK_);
  EXPECT_TRUE(CacheFiles(".ita").empty());

  Type(ita_dialog::kAddress, fifty.substr(0, 7) + fifty.substr(8));
  LookUpBoardTitle(list_);
  ASSERT_EQ(Shown(ita_dialog::kBoardTitle), "ぎりぎり");
  EXPECT_TRUE(RegisterBoard());
  EXPECT_EQ(CacheFiles(".ita").size(), 1u);
}

TEST_F(BoardDialogTest, BoardNameThatIsNoPlainFileNameIsRefusedEvenWhenListed) {
  // A board list written by an earlier version may list such addresses, so each has a title.
  const char* const addresses[] = {"http://ex.2ch.net/..\\..\\..\\..\\pwn/", "http://ex.2ch.net/../",
                                   "http://ex.2ch.net/a:b/", "http://ex.2ch.net/con/", "http://ex.2ch.net/v*p/"};
  std::string list;
  for (const char* a : addresses) list += BoardListEntry("変な板", a);
  for (const char* a : addresses) {
    Type(ita_dialog::kAddress, a);
    LookUpBoardTitle(list);
    ASSERT_EQ(Shown(ita_dialog::kBoardTitle), "変な板") << a;
    Type(ita_dialog::kKeywords[0], "りんご");
    ExpectRefusedInWords(ui_, RegisterBoard, "マスター、その板URLは板の名前がおかしいから登録できないよ。");
  }
  EXPECT_TRUE(CacheFiles(".ita").empty());
  EXPECT_TRUE(Drain(Worker::TainakaRitsu).empty());
}

TEST_F(BoardDialogTest, WordLongerThanItsFieldIsRefusedNotCut) {
  // Fifteen kanji are thirty bytes and fit; sixteen do not, in any keyword or NG word.
  const std::string fifteen = "一二三四五六七八九十百千万億兆";
  for (int id : {ita_dialog::kKeywords[0], ita_dialog::kKeywords[3], ita_dialog::kNgWords[1]}) {
    Type(ita_dialog::kAddress, "http://live.2ch.net/news/");
    LookUpBoardTitle(list_);
    Type(ita_dialog::kKeywords[0], "ok");
    Type(id, fifteen + "京");
    std::size_t shown = ui_.Boxes().size();
    EXPECT_FALSE(RegisterBoard()) << id;
    ASSERT_EQ(ui_.Boxes().size(), shown + 1);
    EXPECT_EQ(ui_.Boxes().back().caption, "ピオ");
    EXPECT_TRUE(CacheFiles(".ita").empty());
    Type(id, "");
  }
  Type(ita_dialog::kKeywords[0], fifteen);
  EXPECT_TRUE(RegisterBoard());
  ASSERT_EQ(CacheFiles(".ita").size(), 1u);
  EXPECT_EQ(FixedRecord(board_record::kSize, *ReadDataFile(FOLDER_CACHE, CacheFiles(".ita")[0]))
                .Text(board_record::keywords[0]),
            fifteen);
}

TEST_F(BoardDialogTest, ReloadAsksForTheFourStepsInOrder) {
  ReloadBoardList();
  EXPECT_EQ(Numbers(Drain(Worker::NagatoYuki)), (std::vector<unsigned>{TM_UPDATE_BOARD_TABLE, TM_FREE_BOARD_LIST,
                                                                       TM_LOAD_BOARD_LIST, TM_FIND_BOARD_TITLE}));
}

class ThreadDialogTest : public BoardsTest {
 protected:
  void SetUp() override {
    BoardsTest::SetUp();
    board_url_ = bbs_.Url("/news/");
    address_ = bbs_.Url("/test/read.cgi/news/1234567890/");
    bbs_.SetBody("/test/read.cgi/news/1234567890/1", "<html><head><title>テストスレ</title></head></html>",
                 "text/html");
    ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "ita.bbs", BoardListEntry("ニュース速報", board_url_), 0));
  }
  void Type(const std::string& address) {
    ui_.SetText(Slot::Sure, sure_dialog::kAddress, address);
    FetchThreadTitle();
  }
  std::string Shown(int id) { return ui_.GetText(Slot::Sure, id); }

  FakeBbs bbs_;
  std::string board_url_, address_;
};

TEST_F(ThreadDialogTest, OnlyTheCompleteAddressIsFetched) {
  // Typed character by character: nothing goes out until the final slash.
  for (std::size_t n = 1; n < address_.size(); ++n) Type(address_.substr(0, n));
  EXPECT_EQ(bbs_.RequestCount(), 0u);
  EXPECT_EQ(Shown(sure_dialog::kTitle), "");
  EXPECT_FALSE(RegisterThread());
  ASSERT_EQ(ui_.Boxes().size(), 1u);
  EXPECT_EQ(ui_.Boxes()[0].caption, "vip");
  EXPECT_EQ(ui_.Boxes()[0].text, kThreadRefusal);
  EXPECT_EQ(ui_.Boxes()[0].type, ui::MB_OK_);
  EXPECT_TRUE(CacheFiles(".cch").empty());

  Type(address_);
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/1234567890/1"), 1u);
  EXPECT_EQ(Shown(sure_dialog::kTitle), "テストスレ");
  EXPECT_EQ(Shown(sure_dialog::kBoardTitle), "ニュース速報");
}

// Typed faster than the commander handles the requests: each key posts one, and all of them
// would find the finished address in the box. Only the last change's request fetches; a change
// made after it has been handled fetches again.
TEST_F(ThreadDialogTest, RequestsQueuedBehindALaterChangeFetchNothing) {
  for (std::size_t n = 1; n <= address_.size(); ++n) {
    ui_.SetText(Slot::Sure, sure_dialog::kAddress, address_.substr(0, n));
    OnThreadAddressChanged();
  }
  const std::vector<ThreadMessage> queued = Drain(Worker::NagatoYuki);
  ASSERT_EQ(queued.size(), address_.size());
  for (const ThreadMessage& m : queued) {
    ASSERT_EQ(m.msg, TM_FETCH_THREAD_TITLE);
    FetchThreadTitle(m.wparam);
  }
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/1234567890/1"), 1u);
  EXPECT_EQ(Shown(sure_dialog::kTitle), "テストスレ");

  OnThreadAddressChanged();
  for (const ThreadMessage& m : Drain(Worker::NagatoYuki)) FetchThreadTitle(m.wparam);
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/1234567890/1"), 2u);
}

// A first-post page that does not answer 200 gives no title, whatever its page says, and the
// registration is refused as for an address without one.
TEST_F(ThreadDialogTest, APageNotAnswering200GivesNoTitle) {
  for (int status : {404, 410, 503}) {
    SCOPED_TRACE(status);
    bbs_.SetBody("/test/read.cgi/news/1234567890/1", "<html><head><title>404 Not Found</title></head></html>",
                 "text/html", status);
    Type(address_);
    EXPECT_EQ(Shown(sure_dialog::kTitle), "");
    const std::size_t shown = ui_.Boxes().size();
    EXPECT_FALSE(RegisterThread());
    ASSERT_EQ(ui_.Boxes().size(), shown + 1);
    EXPECT_EQ(ui_.Boxes().back().text, kThreadRefusal);
    EXPECT_TRUE(CacheFiles(".cch").empty());
  }
}

// Board software answers 200 with a page of its own for a thread that has left its board:
// its title is no thread's, and the registration is refused as for a missing thread.
TEST_F(ThreadDialogTest, APageOfAThreadThatHasLeftItsBoardGivesNoTitle) {
  for (GoneThreadPage page : {GoneThreadPage::WaitingForPastLog, GoneThreadPage::InPastLog}) {
    SCOPED_TRACE(static_cast<int>(page));
    bbs_.SetGoneThreadPage("/test/read.cgi/news/1234567890/1", page);
    Type(address_);
    EXPECT_EQ(Shown(sure_dialog::kTitle), "");
    const std::size_t shown = ui_.Boxes().size();
    EXPECT_FALSE(RegisterThread());
    ASSERT_EQ(ui_.Boxes().size(), shown + 1);
    EXPECT_EQ(ui_.Boxes().back().caption, "vip");
    EXPECT_EQ(ui_.Boxes().back().text, kThreadRefusal);
    EXPECT_TRUE(CacheFiles(".cch").empty());
    EXPECT_TRUE(CacheFiles(".sure").empty());
    EXPECT_EQ(TrackedListText(), "");
  }
}

// Only the board software's own pages, by how their titles begin; a thread may well talk
// about them.
TEST(GoneThreadTitleTest, OnlyTheBoardSoftwaresPagesAreGone) {
  struct Case {
    const char* title;
    bool gone;
  } cases[] = {
      {"html化待ちです…", true},
      {"\n html化待ちです…", true},
      {"隊長！過去ログ倉庫に…", true},
      {"過去ログ倉庫について語るスレ", false},
      {"【悲報】html化待ちが長すぎる", false},
      {"隊長！新スレです", false},
      {"html", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsGoneThreadTitle(c.title), c.gone) << c.title;
}

TEST_F(ThreadDialogTest, AnAddressOfNoKnownBoardClearsTheHiddenBoardTitle) {
  Type(address_);
  ASSERT_EQ(Shown(sure_dialog::kBoardTitle), "ニュース速報");
  bbs_.SetBody("/test/read.cgi/other/55/1", "<title>よそのスレ</title>", "text/html");
  Type(bbs_.Url("/test/read.cgi/other/55/"));
  EXPECT_EQ(Shown(sure_dialog::kTitle), "よそのスレ");
  EXPECT_EQ(Shown(sure_dialog::kBoardTitle), "");
}

TEST_F(ThreadDialogTest, RegisterWritesBothRecords) {
  Type(address_);
  Drain(Worker::NagatoYuki);  // the download's byte count
  ASSERT_TRUE(RegisterThread());

  std::vector<std::string> sure = CacheFiles(".sure"), cch = CacheFiles(".cch");
  ASSERT_EQ(sure.size(), 1u);
  ASSERT_EQ(cch.size(), 1u);
  FixedRecord registration(registration_record::kSize, ReadDataFile(FOLDER_CACHE, sure[0]).value());
  EXPECT_EQ(registration.Text(registration_record::thread_url), address_);
  EXPECT_EQ(registration.Text(registration_record::title), "テストスレ");
  EXPECT_EQ(registration.Text(registration_record::cache_file), cch[0]);
  EXPECT_EQ(registration.Text(registration_record::dat_url), bbs_.Url("/news/dat/1234567890.dat"));

  std::string tracked_file = ReadDataFile(FOLDER_CACHE, cch[0]).value();
  EXPECT_EQ(tracked_file.size(), tracked_record::kHeaderSize);
  FixedRecord tracked(tracked_record::kHeaderSize, tracked_file);
  EXPECT_EQ(tracked.Text(tracked_record::link_file), sure[0]);
  EXPECT_EQ(tracked.Text(tracked_record::thread_url), address_);
  EXPECT_EQ(tracked.Text(tracked_record::dat_url), bbs_.Url("/news/dat/1234567890.dat"));
  EXPECT_EQ(tracked.Text(tracked_record::title), "テストスレ");
  EXPECT_EQ(tracked.Text(tracked_record::folder), "テストスレ");
  EXPECT_EQ(tracked.Text(tracked_record::board_name), "ニュース速報");
  EXPECT_EQ(tracked.U8(tracked_record::origin), 2);

  EXPECT_EQ(TrackedListText(), address_);
  std::vector<ThreadMessage> posted = Drain(Worker::NagatoYuki);
  ASSERT_EQ(Numbers(posted), (std::vector<unsigned>{TM_URLS_CHANGED, TM_REFRESH_LIST, TM_TRACKED_COUNT}));
  EXPECT_EQ(posted[2].wparam, 1u);
}

TEST_F(ThreadDialogTest, BoardNameOrKeyThatIsNoPlainFileNameIsRefused) {
  // Each page has a title, so only the names stand in the way.
  const std::string paths[] = {"/test/read.cgi/..\\..\\pwn/1234567890/", "/test/read.cgi/news/..\\..\\x/",
                               "/test/read.cgi/news/con/", "/test/read.cgi/ne:ws/1234567890/"};
  for (const std::string& path : paths) {
    bbs_.SetBody(path + "1", "<title>変なスレ</title>", "text/html");
    Type(bbs_.Url(path));
    ASSERT_EQ(Shown(sure_dialog::kTitle), "変なスレ") << path;
    ExpectRefusedInWords(ui_, RegisterThread,
                         "マスター、そのスレのURLは板の名前かスレ番号がおかしいから登録できないよ。");
  }
  EXPECT_TRUE(CacheFiles(".cch").empty());
  EXPECT_TRUE(CacheFiles(".sure").empty());
  EXPECT_EQ(TrackedListText(), "");
}

TEST_F(ThreadDialogTest, TrackedAddressIsRegisteredAgainOnlyWhenForced) {
  Type(address_);
  ASSERT_TRUE(RegisterThread());

  ui_.SetBoxAnswer(ui::ID_NO);
  EXPECT_FALSE(RegisterThread());
  ASSERT_EQ(ui_.Boxes().size(), 1u);
  EXPECT_EQ(ui_.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(ui_.Boxes()[0].text, "そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?");
  EXPECT_EQ(ui_.Boxes()[0].type, ui::MB_YESNO_);
  EXPECT_EQ(CacheFiles(".cch").size(), 1u);
  EXPECT_EQ(TrackedListText(), address_);

  ui_.SetBoxAnswer(ui::ID_YES);
  ASSERT_TRUE(RegisterThread());
  EXPECT_EQ(CacheFiles(".cch").size(), 2u);
  EXPECT_EQ(CacheFiles(".sure").size(), 2u);
  EXPECT_TRUE(SaveTrackedList());
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "AllUrl.txt"), address_);
}

}  // namespace
}  // namespace pio::test
