// Registering a board and a thread: the jobs called with the requests a dialog or a command
// makes, and what they write, post and say.
#include <filesystem>
#include <functional>
#include <string>

#include "boards/board_jobs.h"
#include "boards/board_registration.h"
#include "boards/thread_folder.h"
#include "boards/thread_registration.h"
#include "boards_fixture.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "store/record_files.h"
#include "store/registration_record.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/recording_status.h"
#include "support/scratch_dir.h"

namespace pio::test {
namespace {

std::vector<unsigned> Numbers(const std::vector<ThreadMessage>& messages) {
  std::vector<unsigned> out;
  for (const ThreadMessage& m : messages) out.push_back(m.msg);
  return out;
}

class BoardRegistrationTest : public BoardsTest {
 protected:
  // The form as the dialog fills it: the title from the list's lookup of the address.
  BoardForm Form(const std::string& address, const std::string& keyword) {
    BoardForm form;
    form.address = address;
    form.title = BoardTitleIn(list_, address).value_or("");
    form.keywords[0] = keyword;
    return form;
  }

  // The last board's address takes the whole 50 bytes of its field: its subject.txt address
  // would not fit the record.
  const std::string list_ = BoardListEntryBytes("ニュース速報", "http://live.2ch.net/news/") +
                            BoardListEntryBytes("VIP", "http://ex.2ch.net/vip/") +
                            BoardListEntryBytes("長い板", "http://" + std::string(32, 'x') + ".2ch.net/b/") +
                            BoardListEntryBytes("ぎりぎり", "http://" + std::string(31, 'x') + ".2ch.net/b/");
};

const char kBoardRefusal[] =
    "入力項目が不十分か、板URL間違ってるよ。\r\n\r\n検索キーワードを入れてない　→　入れる\r\n板URLが違う　→　正しく\r\n"
    "何が悪いの？　→　ReLoadボタンをクリックで解決するかも？";
const char kThreadRefusal[] =
    "登録できないよ。\r\n\r\nURLが良くない　→　良く\r\nスレタイ取得中　→　数秒待って再クリック！\r\n既に追跡中　→　Saveフォルダチェック";

TEST_F(BoardRegistrationTest, TheTitleIsFoundOnlyForAnExactListAddress) {
  EXPECT_EQ(BoardTitleIn(list_, "http://ex.2ch.net/vip/"), "VIP");
  EXPECT_EQ(BoardTitleIn(list_, "http://ex.2ch.net/vip/x"), "");
  // No list at all: nothing to say, which the dialog keeps apart from "not listed".
  EXPECT_EQ(BoardTitleIn("", "http://ex.2ch.net/vip/"), std::nullopt);
}

TEST_F(BoardRegistrationTest, RegisterWritesTheBoardRecordAndStartsASearch) {
  const std::string thirty(30, 'k');
  BoardForm form = Form("http://live.2ch.net/news/", thirty);
  form.keywords[2] = "三";
  form.ng_words[1] = "除外";

  ASSERT_TRUE(RegisterBoard(form).registered());

  std::vector<std::string> files = CacheFiles(".ita");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].size(), 21u);
  BoardRecord expected = BoardRecordFor("http://live.2ch.net/news/", "ニュース速報", {thirty, "", "三"}, {"", "除外"});
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, files[0]), expected.Bytes());
  EXPECT_EQ(Numbers(Drain(Worker::NagatoYuki)), std::vector<unsigned>{TM_REFRESH_LIST});
  EXPECT_EQ(Numbers(Drain(Worker::TainakaRitsu)), std::vector<unsigned>{TM_WORK});
  EXPECT_TRUE(ui_.Boxes().empty());
}

// Each refusal in its own words and caption; nothing written, no search started.
TEST_F(BoardRegistrationTest, RefusalsSayWhyInTheirOwnWords) {
  const std::string fifteen = "一二三四五六七八九十百千万億兆";
  const std::string fifty = "http://" + std::string(32, 'x') + ".2ch.net/b/";
  ASSERT_EQ(fifty.size(), 50u);
  const char* const kTooLong = "マスター、その板URLは長すぎて登録できないよ。板URLは半角49文字までなの。";
  const char* const kWordTooLong = "マスター、検索キーワードとNGワードは半角30文字（全角15文字）までにしてね。";
  struct Case {
    const char* what;
    BoardForm form;
    BoardRefusal refusal;
    const char* text;
    const char* caption;
  };
  auto with = [&](BoardForm form, auto change) {
    change(form);
    return form;
  };
  const Case cases[] = {
      {"unlisted address", Form("http://live.2ch.net/nws/", "りんご"), BoardRefusal::Incomplete, kBoardRefusal, "vip"},
      {"no first keyword", Form("http://live.2ch.net/news/", ""), BoardRefusal::Incomplete, kBoardRefusal, "vip"},
      {"only a later keyword", with(Form("http://live.2ch.net/news/", ""), [](BoardForm& f) { f.keywords[1] = "x"; }),
       BoardRefusal::Incomplete, kBoardRefusal, "vip"},
      {"50 bytes, no keyword", Form(fifty, ""), BoardRefusal::Incomplete, kBoardRefusal, "vip"},
      // Its subject.txt address would be 61 bytes, one more than the record holds.
      {"50 bytes", Form(fifty, "りんご"), BoardRefusal::AddressTooLong, kTooLong, "ピオ"},
      {"keyword 1 of 16 kanji", Form("http://live.2ch.net/news/", fifteen + "京"), BoardRefusal::WordTooLong,
       kWordTooLong, "ピオ"},
      {"keyword 4 of 16 kanji",
       with(Form("http://live.2ch.net/news/", "ok"), [&](BoardForm& f) { f.keywords[3] = fifteen + "京"; }),
       BoardRefusal::WordTooLong, kWordTooLong, "ピオ"},
      {"NG word 2 of 16 kanji",
       with(Form("http://live.2ch.net/news/", "ok"), [&](BoardForm& f) { f.ng_words[1] = fifteen + "京"; }),
       BoardRefusal::WordTooLong, kWordTooLong, "ピオ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RegisterBoard(c.form).refusal, c.refusal);
    const Notice notice = BoardRefusalNotice(c.refusal);
    EXPECT_EQ(notice.text, c.text);
    EXPECT_EQ(notice.title, c.caption);
    EXPECT_FALSE(notice.warning);
  }
  EXPECT_TRUE(CacheFiles(".ita").empty());
  EXPECT_TRUE(Drain(Worker::TainakaRitsu).empty());
}

TEST_F(BoardRegistrationTest, LimitsAreInclusive) {
  // 49 bytes of address and fifteen kanji (thirty bytes) fit.
  const std::string fifteen = "一二三四五六七八九十百千万億兆";
  const std::string forty_nine = "http://" + std::string(31, 'x') + ".2ch.net/b/";
  BoardForm form = Form(forty_nine, fifteen);
  ASSERT_EQ(form.title, "ぎりぎり");
  EXPECT_TRUE(RegisterBoard(form).registered());
  ASSERT_EQ(CacheFiles(".ita").size(), 1u);
  EXPECT_EQ(ReadTypedRecord<BoardRecord>(CacheFiles(".ita")[0])->keywords[0], fifteen);
}

TEST_F(BoardRegistrationTest, BoardNameThatIsNoPlainFileNameIsRefusedEvenWhenListed) {
  // A board list written by an earlier version may list such addresses, so each has a title.
  const char* const addresses[] = {"http://ex.2ch.net/..\\..\\..\\..\\pwn/", "http://ex.2ch.net/../",
                                   "http://ex.2ch.net/a:b/", "http://ex.2ch.net/con/", "http://ex.2ch.net/v*p/"};
  std::string list;
  for (const char* a : addresses) list += BoardListEntryBytes("変な板", a);
  for (const char* a : addresses) {
    BoardForm form;
    form.address = a;
    form.title = BoardTitleIn(list, a).value_or("");
    ASSERT_EQ(form.title, "変な板") << a;
    form.keywords[0] = "りんご";
    EXPECT_EQ(RegisterBoard(form).refusal, BoardRefusal::OddBoardName) << a;
  }
  EXPECT_EQ(BoardRefusalNotice(BoardRefusal::OddBoardName).text,
            "マスター、その板URLは板の名前がおかしいから登録できないよ。");
  EXPECT_EQ(BoardRefusalNotice(BoardRefusal::OddBoardName).title, "ピオ");
  EXPECT_TRUE(CacheFiles(".ita").empty());
  EXPECT_TRUE(Drain(Worker::TainakaRitsu).empty());
}

// A record that cannot be written is no registration; its failure is logged, not told again.
TEST_F(BoardRegistrationTest, RecordThatCannotBeWrittenIsNotRegistered) {
  // A file where the folder goes refuses every write into it.
  std::filesystem::remove_all("Cache");
  WriteNative("Cache", "x");
  EXPECT_EQ(RegisterBoard(Form("http://live.2ch.net/news/", "りんご")).refusal, BoardRefusal::NotSaved);
  EXPECT_EQ(BoardRefusalNotice(BoardRefusal::NotSaved).text, "");
  EXPECT_TRUE(Drain(Worker::TainakaRitsu).empty());
}

class ThreadRegistrationTest : public BoardsTest {
 protected:
  void SetUp() override {
    BoardsTest::SetUp();
    board_url_ = bbs_.Url("/news/");
    address_ = bbs_.Url("/test/read.cgi/news/1234567890/");
    bbs_.SetBody("/test/read.cgi/news/1234567890/1", "<html><head><title>テストスレ</title></head></html>",
                 "text/html");
    ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "ita.bbs", BoardListEntryBytes("ニュース速報", board_url_), 0));
  }
  // The request the dialog makes after the commander looked the address up.
  ThreadRequest Looked(const std::string& address) {
    ThreadRequest request;
    request.address = address;
    if (std::optional<ThreadTitle> found = LookUpThreadTitle(address)) request.names = *found;
    return request;
  }

  FakeBbs bbs_;
  RecordingStatus user_;
  std::string board_url_, address_;
};

TEST_F(ThreadRegistrationTest, OnlyTheCompleteAddressIsLookedUp) {
  // Typed character by character: nothing goes out until the final slash.
  for (std::size_t n = 1; n < address_.size(); ++n) EXPECT_EQ(LookUpThreadTitle(address_.substr(0, n)), std::nullopt);
  EXPECT_EQ(bbs_.RequestCount(), 0u);
  EXPECT_EQ(RegisterThread(Looked(address_.substr(0, address_.size() - 1)), user_), ThreadOutcome::Incomplete);
  EXPECT_EQ(ThreadOutcomeNotice(ThreadOutcome::Incomplete).text, kThreadRefusal);
  EXPECT_EQ(ThreadOutcomeNotice(ThreadOutcome::Incomplete).title, "vip");
  EXPECT_TRUE(CacheFiles(".cch").empty());

  std::optional<ThreadTitle> found = LookUpThreadTitle(address_);
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/1234567890/1"), 1u);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, "テストスレ");
  EXPECT_EQ(found->board_title, "ニュース速報");
}

// A first-post page that does not answer 200, or the board software's page of a thread that
// has left its board (answered 200), gives no title, and the registration is refused as for
// an address without one.
TEST_F(ThreadRegistrationTest, APageThatIsNoThreadsGivesNoTitle) {
  auto refused = [&] {
    const ThreadRequest request = Looked(address_);
    EXPECT_EQ(request.names.title, "");
    EXPECT_EQ(RegisterThread(request, user_), ThreadOutcome::Incomplete);
    EXPECT_TRUE(CacheFiles(".cch").empty());
    EXPECT_TRUE(CacheFiles(".sure").empty());
    EXPECT_EQ(TrackedListText(), "");
  };
  for (int status : {404, 410, 503}) {
    SCOPED_TRACE(status);
    bbs_.SetBody("/test/read.cgi/news/1234567890/1", "<html><head><title>404 Not Found</title></head></html>",
                 "text/html", status);
    refused();
  }
  for (GoneThreadPage page : {GoneThreadPage::WaitingForPastLog, GoneThreadPage::InPastLog}) {
    SCOPED_TRACE(static_cast<int>(page));
    bbs_.SetGoneThreadPage("/test/read.cgi/news/1234567890/1", page);
    refused();
  }
  EXPECT_TRUE(user_.Told().empty());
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

TEST_F(ThreadRegistrationTest, AnAddressOfNoKnownBoardHasNoBoardTitle) {
  bbs_.SetBody("/test/read.cgi/other/55/1", "<title>よそのスレ</title>", "text/html");
  std::optional<ThreadTitle> found = LookUpThreadTitle(bbs_.Url("/test/read.cgi/other/55/"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, "よそのスレ");
  EXPECT_EQ(found->board_title, "");
}

TEST_F(ThreadRegistrationTest, RegisterWritesBothRecords) {
  const ThreadRequest request = Looked(address_);
  Drain(Worker::NagatoYuki);  // the download's byte count
  ASSERT_EQ(RegisterThread(request, user_), ThreadOutcome::Registered);

  std::vector<std::string> sure = CacheFiles(".sure"), cch = CacheFiles(".cch");
  ASSERT_EQ(sure.size(), 1u);
  ASSERT_EQ(cch.size(), 1u);
  const RegistrationRecord registration = ReadTypedRecord<RegistrationRecord>(sure[0]).value();
  EXPECT_EQ(registration.thread_url, address_);
  EXPECT_EQ(registration.title, "テストスレ");
  EXPECT_EQ(registration.cache_file, cch[0]);
  EXPECT_EQ(registration.dat_url, bbs_.Url("/news/dat/1234567890.dat"));

  std::string tracked_file = ReadDataFile(FOLDER_CACHE, cch[0]).value();
  EXPECT_EQ(tracked_file.size(), TrackedThreadHeader::kSize);
  TrackedThreadHeader tracked = TrackedThreadHeader::Decode(tracked_file);
  EXPECT_EQ(tracked.link_file, sure[0]);
  EXPECT_EQ(tracked.thread_url, address_);
  EXPECT_EQ(tracked.dat_url, bbs_.Url("/news/dat/1234567890.dat"));
  EXPECT_EQ(tracked.title, "テストスレ");
  EXPECT_EQ(tracked.folder, "テストスレ");
  EXPECT_EQ(tracked.board_name, "ニュース速報");
  EXPECT_EQ(tracked.origin, ThreadOrigin::User);

  EXPECT_EQ(TrackedListText(), address_);
  std::vector<ThreadMessage> posted = Drain(Worker::NagatoYuki);
  ASSERT_EQ(Numbers(posted), (std::vector<unsigned>{TM_URLS_CHANGED, TM_REFRESH_LIST, TM_TRACKED_COUNT}));
  EXPECT_EQ(posted[2].wparam, 1u);
  EXPECT_TRUE(user_.Asked().empty());
  EXPECT_TRUE(user_.Told().empty());
}

TEST_F(ThreadRegistrationTest, BoardNameOrKeyThatIsNoPlainFileNameIsRefused) {
  // Each page has a title, so only the names stand in the way.
  const std::string paths[] = {"/test/read.cgi/..\\..\\pwn/1234567890/", "/test/read.cgi/news/..\\..\\x/",
                               "/test/read.cgi/news/con/", "/test/read.cgi/ne:ws/1234567890/"};
  for (const std::string& path : paths) {
    bbs_.SetBody(path + "1", "<title>変なスレ</title>", "text/html");
    const ThreadRequest request = Looked(bbs_.Url(path));
    ASSERT_EQ(request.names.title, "変なスレ") << path;
    EXPECT_EQ(RegisterThread(request, user_), ThreadOutcome::OddNames) << path;
  }
  EXPECT_EQ(ThreadOutcomeNotice(ThreadOutcome::OddNames).text,
            "マスター、そのスレのURLは板の名前かスレ番号がおかしいから登録できないよ。");
  EXPECT_EQ(ThreadOutcomeNotice(ThreadOutcome::OddNames).title, "ピオ");
  EXPECT_TRUE(CacheFiles(".cch").empty());
  EXPECT_TRUE(CacheFiles(".sure").empty());
  EXPECT_EQ(TrackedListText(), "");
}

TEST_F(ThreadRegistrationTest, TrackedAddressIsRegisteredAgainOnlyWhenTheUserSaysYes) {
  const ThreadRequest request = Looked(address_);
  ASSERT_EQ(RegisterThread(request, user_), ThreadOutcome::Registered);

  user_.Answer(false);
  EXPECT_EQ(RegisterThread(request, user_), ThreadOutcome::Declined);
  ASSERT_EQ(user_.Asked().size(), 1u);
  EXPECT_EQ(user_.Asked()[0].title, "ピオ");
  EXPECT_EQ(user_.Asked()[0].text, "そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?");
  EXPECT_EQ(ThreadOutcomeNotice(ThreadOutcome::Declined).text, "");
  EXPECT_EQ(CacheFiles(".cch").size(), 1u);
  EXPECT_EQ(TrackedListText(), address_);

  user_.Answer(true);
  ASSERT_EQ(RegisterThread(request, user_), ThreadOutcome::Registered);
  // Still one record and one registration: the thread is patrolled once, into one folder.
  EXPECT_EQ(CacheFiles(".cch").size(), 1u);
  EXPECT_EQ(CacheFiles(".sure").size(), 1u);
  EXPECT_TRUE(SaveTrackedList());
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "AllUrl.txt"), address_);
}

// A forced request asks nothing: the question is told as said, once, and the thread
// registered again, its address listed once however often it was listed.
TEST_F(ThreadRegistrationTest, AForcedRequestTellsTheQuestionAndRegistersAgain) {
  ThreadRequest request = Looked(address_);
  ASSERT_EQ(RegisterThread(request, user_), ThreadOutcome::Registered);
  AddTracked(address_);  // listed twice
  request.force = true;
  ASSERT_EQ(RegisterThread(request, user_), ThreadOutcome::Registered);
  EXPECT_TRUE(user_.Asked().empty());
  ASSERT_EQ(user_.Told().size(), 1u);
  EXPECT_EQ(user_.Told()[0].text, "そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?");
  EXPECT_EQ(CacheFiles(".cch").size(), 1u);
  EXPECT_TRUE(SaveTrackedList());
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "AllUrl.txt"), address_);
}

// A forced registration of a thread that has a tracked record takes that record over: one
// record stays, under its name, with its posts and folder, marked as the user's registration
// and no longer to stop, its registration record naming it. A thread listed without a record
// (the search's thread a SKIP ended) is tracked afresh.
TEST_F(ThreadRegistrationTest, AForcedRegistrationReplacesTheThreadsRecord) {
  auto record = [&](const std::string& name, ThreadOrigin origin, const std::string& link, bool stop) {
    TrackedThreadRecord r;
    r.header.thread_url = address_;
    r.header.title = "テストスレ";
    r.header.folder = "テストスレ";
    r.header.res_count = 5;
    r.header.origin = origin;
    r.header.link_file = link;
    r.header.stop_flag = stop;
    r.body = "<dt>1</dt>";
    ASSERT_TRUE(WriteTrackedRecord(name, r));
  };
  struct Case {
    const char* what;
    std::function<void()> write;
    const char* kept;  // the record left; "" for a new one
  };
  const std::vector<Case> cases = {
      {"a registration removed from the list",
       [&] { record("20090105070305002.cch", ThreadOrigin::User, "20090105070305001.sure", true); },
       "20090105070305002.cch"},
      {"found by the search",
       [&] { record("20090105070305002.cch", ThreadOrigin::Search, "20090105070305000.ita", false); },
       "20090105070305002.cch"},
      {"two records an older version left",
       [&] {
         record("20090105070305002.cch", ThreadOrigin::User, "20090105070305001.sure", false);
         ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090105070305003.sure", std::string(336, '\0'), 0));
         record("20090105070305004.cch", ThreadOrigin::User, "20090105070305003.sure", false);
       },
       "20090105070305002.cch"},
      {"skipped, no record", [] {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir folder;
    CreateDataFolders();
    ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "ita.bbs", BoardListEntryBytes("ニュース速報", board_url_), 0));
    ASSERT_TRUE(platform::MakeDirectory("Save\\テストスレ"));
    SetTrackedListText(address_);
    c.write();
    ThreadRequest request = Looked(address_);
    request.force = true;
    ASSERT_EQ(RegisterThread(request, user_), ThreadOutcome::Registered);

    const std::vector<std::string> records = CacheFiles(".cch");
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string> registrations = CacheFiles(".sure");
    ASSERT_EQ(registrations.size(), 1u);
    const std::optional<TrackedThreadRecord> stored = ReadTrackedRecord(records[0]);
    ASSERT_TRUE(stored.has_value());
    const TrackedThreadHeader& h = stored->header;
    EXPECT_EQ(h.origin, ThreadOrigin::User);
    EXPECT_FALSE(h.stop_flag);
    EXPECT_EQ(h.link_file, registrations[0]);
    EXPECT_EQ(h.board_name, "ニュース速報");
    const std::optional<std::string> sure = ReadDataFile(FOLDER_CACHE, registrations[0]);
    ASSERT_TRUE(sure.has_value());
    EXPECT_EQ(RegistrationRecord::Parse(*sure).cache_file, records[0]);
    if (*c.kept) {
      EXPECT_EQ(records[0], c.kept);
      EXPECT_EQ(h.folder, "テストスレ");
      EXPECT_EQ(h.res_count, 5);
      EXPECT_EQ(stored->body, "<dt>1</dt>");
    } else {
      EXPECT_EQ(h.folder, "テストスレPart_1");  // an existing folder of the title may be another thread's
      EXPECT_EQ(h.res_count, 0);
    }
    EXPECT_EQ(TrackedListText(), address_);
  }
}

}  // namespace
}  // namespace pio::test
