// The catalogue of Save\ (Save\index.html) over pages written by the program's own page
// writer, in a scratch data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/archive_jobs.h"
#include "archive/catalogue.h"
#include "archive/catalogue_page.h"
#include "boards/thread_folder.h"
#include "patrol/convert.h"
#include "patrol/thread_page.h"
#include "platform/encoding.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/tracked_thread.h"
#include "support/recording_show.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio {
namespace {

namespace fs = std::filesystem;
namespace tr = tracked_record;
using test::ExistsNative;
using test::ReadNative;
using test::WriteNative;

// A 1x1 GIF of one colour: a real picture for the thumbnails.
std::string Gif(unsigned char r, unsigned char g, unsigned char b) {
  std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif += static_cast<char>(r);
  gif += static_cast<char>(g);
  gif += static_cast<char>(b);
  gif += std::string("\0\0\0\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3b", 19);
  return gif;
}

struct Thread {
  std::string folder;  // ASCII unless a case says otherwise (Shift_JIS)
  std::string title;   // Shift_JIS
  std::string board;
  int mode;
  int res_count;
  std::vector<std::string> img;  // file names in img\ (pictures get a GIF, others bytes)
};

TrackedThreadHeader HeaderOf(const Thread& t) {
  TrackedThreadHeader h;
  h.title = t.title;
  h.folder = t.folder;
  h.thread_url = "http://hoge.2ch.net/test/read.cgi/" + t.board + "/1234567890/";
  h.board_name = t.board;
  h.res_count = static_cast<std::uint16_t>(t.res_count);
  h.id_mode = IdMode::WithIds;
  return h;
}

std::string Native(const std::string& sjis) { return platform::Utf8FromSjis(sjis); }

// Save\<folder> as the patrol leaves it, the page written by the program's page writer.
void Write(const Thread& t) {
  fs::create_directories("Save/" + Native(t.folder) + "/img");
  for (const std::string& f : t.img)
    WriteNative("Save/" + Native(t.folder) + "/img/" + f,
                f.ends_with(".zip") ? std::string("PK\3\4zip") : Gif(200, 40, 40));
  WriteThreadPage(HeaderOf(t), "<dt>1</dt><dd>post</dd>\r\n", t.mode);
}

std::map<std::string, CatalogueEntry> ByFolder(const std::vector<CatalogueEntry>& entries) {
  std::map<std::string, CatalogueEntry> out;
  for (const CatalogueEntry& e : entries) out[e.folder] = e;
  return out;
}

std::string CatalogueFile() { return ReadNative("Save/index.html"); }

// The data files the page reads: the live file, then the archive files it names.
std::vector<std::string> DataFiles() {
  std::vector<std::string> names{kCatalogueLiveName};
  const std::string live = ReadNative(std::string("Save/") + kCatalogueLiveName);
  std::smatch m;
  if (!std::regex_search(live, m, std::regex("^pioCatalogue\\((\\d+), \\[\n"))) {
    ADD_FAILURE() << "the live file does not open with the number of archive files: " << live.substr(0, 80);
    return names;
  }
  for (int k = 1; k <= std::stoi(m[1]); ++k) names.push_back(kCatalogueArchivePrefix + std::to_string(k) + ".js");
  return names;
}

// The state of each row of the data files, by the link it holds; a folder listed twice fails.
std::map<std::string, std::string> RowsInFile() {
  std::map<std::string, std::string> out;
  std::regex row("\n\\[\"([a-z]+)\",\"([^\"]*)\",");
  for (const std::string& name : DataFiles()) {
    const std::string data = ReadNative("Save/" + name);
    EXPECT_TRUE(data.ends_with("]);\n")) << name;
    for (auto it = std::sregex_iterator(data.begin(), data.end(), row); it != std::sregex_iterator(); ++it)
      EXPECT_TRUE(out.emplace((*it)[2], (*it)[1]).second) << (*it)[2] << " is listed twice";
  }
  return out;
}

// The row of the folder linked as `href`, as its data file holds it.
std::string RowOf(const std::string& href) {
  for (const std::string& name : DataFiles()) {
    const std::string data = ReadNative("Save/" + name);
    const std::size_t at = data.find("\",\"" + href + "\",");
    if (at == std::string::npos) continue;
    const std::size_t start = data.rfind('\n', at) + 1;
    return data.substr(start, data.find('\n', at) - start);
  }
  return {};
}

constexpr PageWrittenHook kCatalogueHook = &CataloguePageWritten;

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override { CreateDataFolders(); }
  void TearDown() override { StopCatalogue(); }
  test::ScratchDir dir;
  PageWrittenHookScope hook{&kCatalogueHook};
};

TEST_F(Catalogue, ListsProgramPagesInEveryStateWithTheirFiles) {
  ASSERT_EQ(RebuildCatalogue(), 0u);
  ASSERT_TRUE(ExistsNative("Save/index.html"));
  Write({"live", "生きてるスレ", "news", PAGE_BE, 250, {"0003_1.jpg", "0001_2.png", "0002_0.zip"}});
  Write({"down", "落ちたスレ", "mog2", PAGE_DOWN, 19, {}});
  Write({"skip", "飛ばしたスレ", "pc", PAGE_SKIP, 1000, {"0010_1.GIF"}});

  std::map<std::string, CatalogueEntry> e = ByFolder(CatalogueEntries());
  ASSERT_EQ(e.size(), 3u);
  struct Want {
    const char* folder;
    PageState state;
    int res;
    const char* title;
    const char* board;
    int pictures, archives;
    const char* first;
  };
  const Want wants[] = {
      {"live", PageState::Live, 250, "生きてるスレ", "news", 2, 1, "0001_2.png"},
      {"down", PageState::Down, 19, "落ちたスレ", "mog2", 0, 0, ""},
      {"skip", PageState::Skip, 1000, "飛ばしたスレ", "pc", 1, 0, "0010_1.GIF"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.folder);
    const CatalogueEntry& got = e[w.folder];
    EXPECT_EQ(got.state, w.state);
    EXPECT_EQ(got.res_count, w.res);
    EXPECT_EQ(got.title, w.title);
    EXPECT_EQ(got.board, w.board);
    EXPECT_EQ(got.pictures, w.pictures);
    EXPECT_EQ(got.archives, w.archives);
    EXPECT_EQ(got.first_picture, w.first);
    EXPECT_GT(got.modified, 1600000000);
    EXPECT_GT(got.bytes, static_cast<std::int64_t>(fs::file_size(std::string("Save/") + w.folder + "/index.html")) - 1);
  }
  EXPECT_EQ(RowsInFile(),
            (std::map<std::string, std::string>{{"live", "live"}, {"down", "fallen"}, {"skip", "skipped"}}));
  EXPECT_NE(RowOf("live").find(Native("生きてるスレ")), std::string::npos);  // UTF-8 on disk
  EXPECT_NE(RowOf("live").find("[\"live\",\"live\",\"0001_2.png\",250,"), std::string::npos);
  EXPECT_NE(RowOf("down").find("[\"fallen\",\"down\",\"\",19,"), std::string::npos);
  // The page holds no row, so it does not change with the archive; it reads the live file.
  const std::string page = CatalogueFile();
  EXPECT_EQ(page, CataloguePage());
  EXPECT_NE(page.find(std::string("<script src=\"") + kCatalogueLiveName + "\"></script>"), std::string::npos);
  // Self-contained: nothing is fetched from elsewhere.
  for (const std::string& text : {page, ReadNative(std::string("Save/") + kCatalogueLiveName)}) {
    EXPECT_EQ(text.find("http://"), std::string::npos);
    EXPECT_EQ(text.find("https://"), std::string::npos);
  }
}

TEST_F(Catalogue, FoldersWithoutAProgramPageAreIgnoredAndUntouched) {
  Write({"thread", "t", "news", PAGE_BE, 3, {}});
  struct Foreign {
    const char* file;
    std::string bytes;
  };
  const Foreign foreign[] = {
      {"Save/mine/index.html", "<html><title>my own page</title></html>"},
      {"Save/late/index.html", std::string(280, ' ') + "<meta Pio-SureMode=\"BE\">"},  // marker past byte 299
      {"Save/nul/index.html", std::string(5, ' ') + std::string(1, '\0') + "<meta Pio-SureMode=\"DOWN\">"},
      {"Save/nopage/readme.txt", "no page here"},
      {"Save/notes.txt", "a file directly in Save"},
  };
  for (const Foreign& f : foreign) WriteNative(f.file, f.bytes);
  fs::create_directories("Save/empty");

  EXPECT_EQ(RebuildCatalogue(), 1u);
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"thread", "live"}}));
  for (const Foreign& f : foreign) EXPECT_EQ(ReadNative(f.file), f.bytes) << f.file;
  EXPECT_TRUE(fs::is_directory("Save/empty"));
  EXPECT_TRUE(fs::is_empty("Save/empty"));
}

TEST_F(Catalogue, AVisitUpdatesOnlyItsOwnEntry) {
  Write({"a", "A", "news", PAGE_BE, 5, {}});
  Write({"b", "B", "news", PAGE_BE, 8, {"0001_1.jpg"}});
  ASSERT_EQ(RebuildCatalogue(), 2u);
  // b's page changes behind the catalogue's back: a visit of a must not read it again.
  WriteNative("Save/b/index.html", "<html>replaced by hand</html>");

  Write({"a", "A", "news", PAGE_DOWN, 7, {"0006_1.jpg"}});
  std::map<std::string, CatalogueEntry> e = ByFolder(CatalogueEntries());
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e["a"].state, PageState::Down);
  EXPECT_EQ(e["a"].res_count, 7);
  EXPECT_EQ(e["a"].pictures, 1);
  EXPECT_EQ(e["b"].state, PageState::Live);
  EXPECT_EQ(e["b"].res_count, 8);
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"a", "fallen"}, {"b", "live"}}));
}

TEST_F(Catalogue, RebuildAtStartReadsTheFoldersAsTheyAre) {
  // Pages written while no catalogue was kept (an earlier run, a copy from elsewhere).
  Write({"one", "1", "news", PAGE_BE, 1, {}});
  Write({"two", "2", "news", PAGE_SKIP, 2, {}});
  EXPECT_FALSE(ExistsNative("Save/index.html"));
  CataloguePageWritten("one", "ignored before the catalogue is built");
  EXPECT_FALSE(ExistsNative("Save/index.html"));

  {
    // How far the build is, a folder at a time.
    test::RecordingShow shown;
    EXPECT_EQ(RebuildCatalogue(), 2u);
    EXPECT_EQ(shown.Take(), (std::vector<std::string>{"job カタログ作成 0/2", "job カタログ作成 1/2",
                                                      "job カタログ作成 2/2", "job end"}));
  }
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"one", "live"}, {"two", "skipped"}}));
  // A folder removed by hand is gone after the next rebuild.
  fs::remove_all("Save/one");
  EXPECT_EQ(RebuildCatalogue(), 1u);
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"two", "skipped"}}));
}

// Hostile titles, boards and folder names stay text: each is one string of its row, which
// nothing in it can end, and no markup survives in the data files.
TEST_F(Catalogue, TextFromTheServerIsEscaped) {
  struct Case {
    std::string folder, title, board, written_title, written_board, href;
  };
  const Case cases[] = {
      {"x1", "<script>alert(1)</script>", "news", "\\u003cscript\\u003ealert(1)\\u003c/script\\u003e", "news", "x1"},
      {"x2", "\"><img src=x onerror=alert(2)>", "b\"]);alert(3);//",
       "\\\"\\u003e\\u003cimg src=x onerror=alert(2)\\u003e", "b\\\"]);alert(3);//", "x2"},
      {"x3", "Tom &amp; Jerry's", "news", "Tom \\u0026 Jerry's", "news", "x3"},
      {"x4", "tab\there", "new\x01s", "tab\\u0009here", "new\\u0001s", "x4"},
      {"a b#c%d;e", "t", "news", "t", "news", "a%20b%23c%25d%3Be"},
      {"スレ", "t", "news", "t", "news", "%E3%82%B9%E3%83%AC"},
  };
  for (const Case& c : cases) Write({c.folder, c.title, c.board, PAGE_BE, 1, {}});
  ASSERT_EQ(RebuildCatalogue(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string row = RowOf(c.href);
    EXPECT_TRUE(row.ends_with(",\"" + c.written_title + "\",\"" + c.written_board + "\"],") ||
                row.ends_with(",\"" + c.written_title + "\",\"" + c.written_board + "\"]"))
        << row;
  }
  for (const std::string& name : DataFiles()) {
    const std::string data = ReadNative("Save/" + name);
    EXPECT_EQ(data.find('<'), std::string::npos) << name;
  }
}

// A part of a series: its page links to the thread `key` of board "news" on `host`.
void WritePart(const std::string& folder, const std::string& key, int mode, const std::string& host = "hoge.2ch.net") {
  Thread t{folder, folder, "news", mode, 1000, {}};
  TrackedThreadHeader h = HeaderOf(t);
  h.thread_url = "http://" + host + "/test/read.cgi/news/" + key + "/";
  fs::create_directories("Save/" + Native(folder) + "/img");
  WriteThreadPage(h, "<dt>1</dt><dd>post</dd>\r\n", mode);
}

void FollowedTo(const std::string& key, const std::string& next_key, const std::string& host = "hoge.2ch.net") {
  const std::string line =
      "http://" + host + "/test/read.cgi/news/" + key + "/\thttp://" + host + "/test/read.cgi/news/" + next_key + "/\n";
  ASSERT_EQ(WriteDataFile(FOLDER_CACHE, "NextPart.txt", line, 1), line.size());
}

// Every row of the data files by the folder it links to, as written (without the comma that
// parts it from the next). A row of a series names other folders too, so it is found by the
// folder in its second place.
std::map<std::string, std::string> AllRows() {
  std::map<std::string, std::string> rows;
  const std::regex row("\n(\\[\"[a-z]+\",\"([^\"]*)\",[^\n]*\\]),?(?=\n)");
  for (const std::string& name : DataFiles()) {
    const std::string data = ReadNative("Save/" + name);
    for (auto it = std::sregex_iterator(data.begin(), data.end(), row); it != std::sregex_iterator(); ++it)
      rows[(*it)[2]] = (*it)[1];
  }
  return rows;
}

std::string PartRow(const std::string& href) { return AllRows()[href]; }

// The links of a row to the parts before and after it; none for a row that has no such links.
std::optional<std::pair<std::string, std::string>> SeriesLinksOf(const std::string& row) {
  std::smatch m;
  if (!std::regex_search(row, m, std::regex(",\"([^\"]*)\",\"([^\"]*)\",\"([^\"]*)\",\"([^\"]*)\"\\]$")))
    return std::nullopt;
  return std::make_pair(m[3].str(), m[4].str());
}

using Links = std::optional<std::pair<std::string, std::string>>;

// The parts of a followed series (Cache\NextPart.txt) link to each other, whichever host the
// board was on when the series was followed; a thread of no series keeps its row as it was.
TEST_F(Catalogue, PartsOfASeriesLinkToThePartsBeforeAndAfter) {
  FollowedTo("100", "200", "old.2ch.net");  // followed before the board moved
  FollowedTo("200", "300");
  FollowedTo("900", "901");  // a series with no saved page
  WritePart("p1", "100", PAGE_DOWN);
  WritePart("ピオ Part2", "200", PAGE_DOWN);
  WritePart("p3", "300", PAGE_BE);
  WritePart("alone", "555", PAGE_BE);
  ASSERT_EQ(RebuildCatalogue(), 4u);
  const std::string part2 = "%E3%83%94%E3%82%AA%20Part2";
  struct Want {
    std::string href;
    Links links;
  };
  const Want built[] = {
      {"p1", std::make_pair("", part2)},
      {part2, std::make_pair("p1", "p3")},
      {"p3", std::make_pair(part2, "")},
      {"alone", std::nullopt},
  };
  for (const Want& w : built) EXPECT_EQ(SeriesLinksOf(PartRow(w.href)), w.links) << w.href;
  const std::string alone_row = PartRow("alone");
  EXPECT_TRUE(alone_row.ends_with(",\"alone\",\"news\"]")) << alone_row;

  // The next part of p3 is followed and its page written: both rows gain their link at once.
  FollowedTo("300", "400");
  WritePart("p4", "400", PAGE_BE);
  EXPECT_EQ(SeriesLinksOf(PartRow("p3")), std::make_pair(part2, std::string("p4")));
  EXPECT_EQ(SeriesLinksOf(PartRow("p4")), std::make_pair(std::string("p3"), std::string()));
  // Part 2's folder is deleted: its neighbours lose the link to it, and p1, alone now, has a
  // row like any thread's.
  fs::remove_all("Save/" + Native("ピオ Part2"));
  CatalogueFoldersChanged({"ピオ Part2"});
  EXPECT_EQ(SeriesLinksOf(PartRow("p1")), std::nullopt) << PartRow("p1");
  EXPECT_EQ(SeriesLinksOf(PartRow("p3")), std::make_pair(std::string(), std::string("p4")));
  EXPECT_EQ(PartRow("alone"), alone_row);

  // What was kept along the way is what a rebuild makes.
  const std::map<std::string, std::string> kept = AllRows();
  RebuildCatalogue();
  EXPECT_EQ(kept, AllRows());
}

class CatalogueAndArchive : public Catalogue {
 protected:
  // Runs one operation as the commander does, then checks that the kept catalogue is what a
  // fresh rebuild from the folders makes.
  void RunAndCompare(ArchiveOp op, const std::string& word = "") {
    RunArchive(ArchiveRequest{op, word, (fs::current_path() / "Moved").string(), false}, status);
    std::map<std::string, std::string> kept = RowsInFile();
    ASSERT_TRUE(fs::is_regular_file("Save/index.html"));
    RebuildCatalogue();
    EXPECT_EQ(kept, RowsInFile());
  }
  StatusPort status;
};

TEST_F(CatalogueAndArchive, EveryOperationLeavesTheCatalogueAsARebuildWould) {
  fs::create_directories("Moved");
  Write({"live", "L", "news", PAGE_BE, 30, {"0001_1.jpg"}});
  Write({"down5", "D5", "news", PAGE_DOWN, 5, {"0001_1.jpg"}});
  Write({"down50", "D50", "news", PAGE_DOWN, 50, {}});
  Write({"down60", "D60", "news", PAGE_DOWN, 60, {"0002_1.jpg"}});
  Write({"skip", "S", "news", PAGE_SKIP, 9, {}});
  Write({"index", "word", "news", PAGE_BE, 9, {}});
  ASSERT_EQ(RebuildCatalogue(), 6u);

  RunAndCompare(ArchiveOp::DeleteSkipped);
  EXPECT_EQ(RowsInFile().count("skip"), 0u);
  RunAndCompare(ArchiveOp::DeleteEarly);
  EXPECT_EQ(RowsInFile().count("down5"), 0u);
  RunAndCompare(ArchiveOp::DeleteImageless);
  EXPECT_EQ(RowsInFile().count("down50"), 0u);
  RunAndCompare(ArchiveOp::MoveFallen);
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"index", "live"}, {"live", "live"}}));
  EXPECT_TRUE(ExistsNative("Moved/down60/index.html"));
  // A word that the catalogue's own name holds takes the thread folder, never the file.
  RunAndCompare(ArchiveOp::DeleteByWord, "index");
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"live", "live"}}));
  // An empty word deletes every thread folder; the catalogue stays, listing none.
  RunAndCompare(ArchiveOp::DeleteByWord, "");
  for (const std::string& name : test::NamesIn("Save"))
    EXPECT_TRUE(name == kCatalogueName || name.ends_with(".js")) << name;
  EXPECT_TRUE(RowsInFile().empty());
}

TEST_F(Catalogue, AThreadTitledLikeTheCatalogueStillGetsAFolder) {
  ASSERT_EQ(RebuildCatalogue(), 0u);
  EXPECT_EQ(FolderForTitle("index.html"), "index.htmlPart_1");
  // A record that already names the catalogue's name takes the fallback folder.
  TrackedThreadHeader h = HeaderOf({"index.html", "index.html", "news", PAGE_BE, 0, {}});
  PrepareSaveFolder(h);
  const std::string folder = h.folder;
  EXPECT_NE(folder, "index.html");
  EXPECT_TRUE(fs::is_directory("Save/" + Native(folder)));
  h.res_count = 4;
  WriteThreadPage(h, "<dt>1</dt>\r\n", PAGE_BE);
  EXPECT_TRUE(fs::is_regular_file("Save/index.html"));
  EXPECT_EQ(CatalogueEntries().size(), 1u);
}

TEST_F(Catalogue, PagesWrittenFromSeveralThreadsAtOnceAreAllListed) {
  ASSERT_EQ(RebuildCatalogue(), 0u);
  constexpr int kWriters = 4, kPages = 15;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(test::WiredThread([w] {
      for (int i = 0; i < kPages; ++i)
        Write({"w" + std::to_string(w) + "_" + std::to_string(i), "t", "news", i % 3, i + 1, {"0001_1.jpg"}});
    }));
  // Meanwhile the commander deletes skipped threads, as the archive dialog asks.
  std::thread commander = test::WiredThread([] {
    StatusPort quiet;
    for (int i = 0; i < 5; ++i) RunArchive(ArchiveRequest{ArchiveOp::DeleteSkipped, "", "", false}, quiet);
  });
  for (std::thread& t : writers) t.join();
  commander.join();
  std::map<std::string, std::string> kept = RowsInFile();
  std::vector<CatalogueEntry> entries = CatalogueEntries();
  RebuildCatalogue();
  EXPECT_EQ(kept, RowsInFile());
  EXPECT_EQ(entries.size(), CatalogueEntries().size());
  EXPECT_GE(kept.size(), static_cast<std::size_t>(kWriters * kPages * 2 / 3));
}

// The commander may delete a folder between its page write and the catalogue's update that
// follows: the late update lists no folder that is gone.
TEST_F(Catalogue, APageUpdateArrivingAfterItsFolderWasDeletedListsNothing) {
  ASSERT_EQ(RebuildCatalogue(), 0u);
  Write({"gone", "t", "news", PAGE_SKIP, 2, {}});
  const std::string page = ReadNative("Save/gone/index.html");
  fs::remove_all("Save/gone");
  CatalogueFoldersChanged({"gone"});
  CataloguePageWritten("gone", page);
  EXPECT_TRUE(CatalogueEntries().empty());
  EXPECT_TRUE(RowsInFile().empty());
}

// The file behind a name: a crash-safe replace gives the name a new one.
ino_t FileId(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::map<std::string, ino_t> DataFileIds() {
  std::map<std::string, ino_t> ids;
  for (const std::string& name : DataFiles()) ids[name] = FileId("Save/" + name);
  ids[kCatalogueName] = FileId("Save/index.html");
  return ids;
}

// What a page write costs does not grow with the archive: a thread being written moves out of
// its archive file once, then only the live file is replaced; a thread that falls joins the
// last archive file once; the page itself is never rewritten.
TEST_F(Catalogue, APageWriteReplacesOnlyTheFilesItsThreadIsIn) {
  constexpr int kArchived = 2 * kCatalogueArchiveRows + 5;
  for (int i = 0; i < kArchived; ++i) Write({"old" + std::to_string(i), "t", "news", PAGE_DOWN, 5, {}});
  Write({"tracked", "t", "news", PAGE_BE, 10, {}});
  ASSERT_EQ(RebuildCatalogue(), static_cast<std::size_t>(kArchived + 1));
  ASSERT_EQ(DataFiles().size(), 4u) << "three archive files of at most " << kCatalogueArchiveRows << " rows";

  std::map<std::string, ino_t> before = DataFileIds();
  Write({"tracked", "t", "news", PAGE_BE, 11, {}});
  std::map<std::string, ino_t> after = DataFileIds();
  int replaced = 0;
  for (const auto& [name, id] : before) replaced += after[name] != id;
  EXPECT_EQ(replaced, 2) << "the live file and the archive file the thread left";
  EXPECT_NE(after[kCatalogueLiveName], before[kCatalogueLiveName]);

  for (int visit = 12; visit < 15; ++visit) {
    before = after;
    Write({"tracked", "t", "news", PAGE_BE, visit, {}});
    after = DataFileIds();
    for (const auto& [name, id] : before)
      EXPECT_EQ(after[name] != id, name == kCatalogueLiveName) << name << " on visit " << visit;
  }
  EXPECT_EQ(RowOf("tracked").find("[\"live\",\"tracked\",\"\",14,"), 0u);
  EXPECT_NE(ReadNative(std::string("Save/") + kCatalogueLiveName).find("\"tracked\""), std::string::npos);

  // It falls: into the last archive file (which has room), out of the live file, once.
  before = after;
  Write({"tracked", "t", "news", PAGE_DOWN, 15, {}});
  after = DataFileIds();
  const std::string last = kCatalogueArchivePrefix + std::string("3.js");
  for (const auto& [name, id] : before)
    EXPECT_EQ(after[name] != id, name == kCatalogueLiveName || name == last) << name;
  EXPECT_NE(ReadNative("Save/" + last).find("[\"fallen\",\"tracked\","), std::string::npos);
  EXPECT_EQ(RowsInFile().size(), static_cast<std::size_t>(kArchived + 1));

  std::map<std::string, std::string> kept = RowsInFile();
  RebuildCatalogue();
  EXPECT_EQ(kept, RowsInFile());
}

// A rebuild over a smaller archive deletes the archive files the live file no longer names,
// and the rows of an archive that outgrew its files open new ones.
TEST_F(Catalogue, ArchiveFilesFollowTheArchiveSize) {
  constexpr int kArchived = 3 * kCatalogueArchiveRows;
  for (int i = 0; i < kArchived; ++i) Write({"old" + std::to_string(i), "t", "news", PAGE_SKIP, 5, {}});
  ASSERT_EQ(RebuildCatalogue(), static_cast<std::size_t>(kArchived));
  EXPECT_EQ(DataFiles().size(), 4u);
  // Two more threads fall while the catalogue is kept: the full last file stays, a fourth opens.
  Write({"new1", "t", "news", PAGE_DOWN, 5, {}});
  Write({"new2", "t", "news", PAGE_DOWN, 5, {}});
  ASSERT_EQ(DataFiles().size(), 5u);
  EXPECT_NE(ReadNative(std::string("Save/") + kCatalogueArchivePrefix + "4.js").find("\"new2\""), std::string::npos);
  EXPECT_EQ(RowsInFile().size(), static_cast<std::size_t>(kArchived + 2));

  for (int i = 0; i < kArchived; ++i) fs::remove_all("Save/old" + std::to_string(i));
  ASSERT_EQ(RebuildCatalogue(), 2u);
  EXPECT_EQ(DataFiles().size(), 2u);
  for (int k = 2; k <= 4; ++k)
    EXPECT_FALSE(ExistsNative(std::string("Save/") + kCatalogueArchivePrefix + std::to_string(k) + ".js")) << k;
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"new1", "fallen"}, {"new2", "fallen"}}));
}

// A rebuild reads only each page's head: the largest head the page writer can produce (every
// field of the record at its longest) fits with 4 KB to spare, and its entry reads in full,
// also from a page whose script is longer than this program's.
TEST_F(Catalogue, TheLargestPageHeadFitsWhatARebuildReads) {
  const std::string longest_title(tr::title.size - 1, 'T');
  const std::string longest_board(tr::board_name.size - 1, 'B');
  Thread t{"big", longest_title, "news", PAGE_SKIP, 65535, {}};
  TrackedThreadHeader h = HeaderOf(t);
  h.board_name = longest_board;
  h.thread_url = "http://" + std::string(tr::thread_url.size - 40, 'h') + ".net/test/read.cgi/news/1/";
  fs::create_directories("Save/big");
  WriteThreadPage(h, std::string(100000, 'x'), PAGE_SKIP);
  const std::string page = ReadNative("Save/big/index.html");
  const std::size_t head = page.find(longest_board + "</a>");
  ASSERT_NE(head, std::string::npos);
  EXPECT_LE(head + longest_board.size() + 4 + 4096, kCataloguePageHeadBytes) << "head of " << head << " bytes";

  // The same page with a longer script before the information line (an older program's page):
  // its board name is found all the same.
  fs::create_directories("Save/older");
  const std::size_t script_end = page.find("</script>");
  ASSERT_NE(script_end, std::string::npos);
  WriteNative("Save/older/index.html",
              page.substr(0, script_end) + "/*" + std::string(3000, ' ') + "*/" + page.substr(script_end));

  ASSERT_EQ(RebuildCatalogue(), 2u);
  for (const CatalogueEntry& e : CatalogueEntries()) {
    SCOPED_TRACE(e.folder);
    EXPECT_EQ(e.title, longest_title);
    EXPECT_EQ(e.board, longest_board);
    EXPECT_EQ(e.state, PageState::Skip);
  }
}

// pio catalogue: rebuilds, says so and prints the path; a folder in the catalogue's place (a
// thread saved under that name before there was a catalogue) is left alone and reported.
TEST_F(Catalogue, ConsoleCommandRebuildsOrSaysWhyNot) {
  Write({"one", "1", "news", PAGE_BE, 1, {}});
  test::TakeLog();
  std::string path;
  EXPECT_EQ(ConsoleCatalogue(path, false), 0);
  EXPECT_EQ(test::TakeLog(), "マスター、保存スレの一覧を作り直しました。全部で1件です。\r\n");
  EXPECT_EQ(fs::path(path), fs::absolute("Save/index.html"));
  EXPECT_EQ(RowsInFile(), (std::map<std::string, std::string>{{"one", "live"}}));

  fs::remove("Save/index.html");
  WriteNative("Save/index.html/index.html", "<html>an old thread folder of that name</html>");
  EXPECT_EQ(ConsoleCatalogue(path, false), 1);
  EXPECT_EQ(test::TakeLog(), "マスター、保存スレの一覧が書けませんでした。\r\n");
  EXPECT_EQ(ReadNative("Save/index.html/index.html"), "<html>an old thread folder of that name</html>");
}

// The folder named by the variable `name`, made the current one with a fresh Save\ and
// Cache\ for a fixture writer of the browser suite; the folder before is current again at the
// end. Not entered when the variable is unset.
class FixtureFolder {
 public:
  explicit FixtureFolder(const char* name) {
    const char* out = std::getenv(name);
    if (out == nullptr || *out == '\0') return;
    fs::create_directories(out);
    previous_ = fs::current_path();
    fs::current_path(out);
    fs::remove_all("Save");
    fs::remove_all("Cache");
    CreateDataFolders();
  }
  ~FixtureFolder() {
    if (!Entered()) return;
    StopCatalogue();
    fs::current_path(previous_);
  }
  bool Entered() const { return !previous_.empty(); }

 private:
  fs::path previous_;
};

// With PIO_CATALOGUE_OUT set to a folder, leaves <folder>/Save with program-written pages in
// every state and their catalogue for the browser suite (tests/browser/run.sh).
TEST(CatalogueFixture, WriteForTheBrowserSuite) {
  FixtureFolder folder("PIO_CATALOGUE_OUT");
  if (!folder.Entered()) GTEST_SKIP() << "PIO_CATALOGUE_OUT not set";
  RebuildCatalogue();  // first, so that the thread titled "index.html" gets a numbered folder
  struct Fixture {
    Thread thread;
    int age_minutes;  // how long ago the page was last written
    unsigned char r, g, b;
  };
  const Fixture fixtures[] = {
      {{"ピオ観察スレ Part3",
        "ピオ観察スレ Part3",
        "ニュース速報",
        PAGE_BE,
        520,
        {"0004_1.jpg", "0012_1.png", "0020_0.zip"}},
       60,
       230,
       90,
       120},
      {{"dat落ちしたスレ", "dat落ちしたスレ", "mog2", PAGE_DOWN, 19, {}}, 3 * 1440, 0, 0, 0},
      {{"スキップしたスレ", "スキップしたスレ", "pc", PAGE_SKIP, 88, {"0002_1.gif"}}, 2 * 1440, 70, 140, 220},
      {{"画像まとめ",
        "画像まとめ &amp; 壁紙",
        "ニュース速報",
        PAGE_BE,
        999,
        {"0001_1.jpg", "0001_2.jpg", "0003_1.jpg"}},
       10,
       60,
       180,
       90},
      {{"hostile", "<b>太字</b> & \"引用\" <script>alert(1)</script>", "<i>vip</i>", PAGE_BE, 3, {}},
       5 * 1440,
       0,
       0,
       0},
      {{FolderForTitle("index.html"), "index.html", "news", PAGE_DOWN, 45, {"0009_1.bmp"}}, 7 * 1440, 250, 200, 40},
      {{"長いタイトル",
        "とても長いタイトルのスレッドでございますよマスター、ほんとうに長いのでちゃんと折り返して表示されるかどうか",
        "ニュース速報",
        PAGE_DOWN,
        1000,
        {"0100_1.png"}},
       30 * 1440,
       150,
       60,
       200},
      {{"Ascii thread", "Ascii thread", "pc", PAGE_SKIP, 2, {}}, 60 * 1440, 0, 0, 0},
  };
  for (const Fixture& f : fixtures) {
    Write(f.thread);
    for (const std::string& img : f.thread.img)
      if (!img.ends_with(".zip")) WriteNative("Save/" + Native(f.thread.folder) + "/img/" + img, Gif(f.r, f.g, f.b));
    fs::last_write_time("Save/" + Native(f.thread.folder) + "/index.html",
                        fs::file_time_type::clock::now() - std::chrono::minutes(f.age_minutes));
  }
  // A folder of the user's own, with a page the program did not write.
  WriteNative("Save/my notes/index.html", "<html><title>my notes</title><body>mine</body></html>");
  EXPECT_EQ(RebuildCatalogue(), std::size(fixtures));
  // A visit of the live thread after the start: the page then reads its row from the live file
  // and the others' from the archive file.
  {
    PageWrittenHookScope hook(&kCatalogueHook);
    Write(fixtures[0].thread);
  }
  EXPECT_EQ(DataFiles().size(), 2u);
  EXPECT_NE(ReadNative(std::string("Save/") + kCatalogueLiveName).find(Native(fixtures[0].thread.title)),
            std::string::npos);
}

// With PIO_SERIES_CATALOGUE_OUT set to a folder, leaves <folder>/Save with the three saved
// parts of a followed series and a thread of no series, and their catalogue, for the browser
// suite.
TEST(CatalogueFixture, WriteSeriesForTheBrowserSuite) {
  FixtureFolder folder("PIO_SERIES_CATALOGUE_OUT");
  if (!folder.Entered()) GTEST_SKIP() << "PIO_SERIES_CATALOGUE_OUT not set";
  FollowedTo("1700000011", "1700000012");
  FollowedTo("1700000012", "1700000013");
  WritePart("ピオ観察スレ Part1", "1700000011", PAGE_DOWN);
  WritePart("ピオ観察スレ Part2", "1700000012", PAGE_DOWN);
  WritePart("ピオ観察スレ Part3", "1700000013", PAGE_BE);
  WritePart("関係ない雑談スレ", "1700000099", PAGE_BE);
  EXPECT_EQ(RebuildCatalogue(), 4u);
}

}  // namespace
}  // namespace pio
