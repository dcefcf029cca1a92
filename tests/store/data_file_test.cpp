#include "store/data_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// The native (UTF-8) spelling of a path; u8 literals keep UTF-8 whatever the exec charset.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateDataFolders(); }
  test::ScratchDir scratch_;
};

TEST_F(DataFileTest, FoldersArePrefixedAndCreatedOnce) {
  EXPECT_EQ(DataPath(FOLDER_CACHE, "a"), "Cache\\a");
  EXPECT_EQ(DataPath(FOLDER_SAVE, "t\\index.html"), "Save\\t\\index.html");
  EXPECT_EQ(DataPath(FOLDER_NG, "x.jpg"), "NG\\x.jpg");
  EXPECT_EQ(DataPath(FOLDER_NONE, "Pio.exe"), "Pio.exe");
  EXPECT_EQ(DataPath(7, "Pio.exe"), "Pio.exe");
  CreateDataFolders();  // existing folders are fine
  for (const char* dir : {"Cache", "Save", "NG"}) EXPECT_TRUE(platform::DirectoryExists(dir)) << dir;
}

TEST_F(DataFileTest, ReadGivesWholeFileOrNone) {
  EXPECT_FALSE(ReadDataFile(FOLDER_CACHE, "missing.txt").has_value());
  test::WriteNative("Cache/empty.txt", "");
  auto empty = ReadDataFile(FOLDER_CACHE, "empty.txt");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(empty->c_str()[0], '\0');
  std::string binary("a\0b\xff", 4);
  test::WriteNative("Cache/bin", binary);
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "bin"), binary);
  // A folder is not a file.
  EXPECT_FALSE(ReadDataFile(FOLDER_NONE, "Cache").has_value());
}

// A piece of a file: from the start or from an offset, cut at the end of the file.
TEST_F(DataFileTest, APieceOfAFileFromAnyOffset) {
  test::WriteNative("Cache/ten", "0123456789");
  struct Case {
    std::size_t limit;
    std::uint64_t offset;
    const char* want;
  };
  const Case cases[] = {{4, 0, "0123"}, {100, 0, "0123456789"}, {3, 5, "567"}, {100, 7, "789"},
                        {4, 10, ""},    {4, 1000, ""},          {0, 2, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(platform::ReadFileHead("Cache\\ten", c.limit, c.offset), std::string(c.want))
        << c.limit << "@" << c.offset;
  EXPECT_FALSE(platform::ReadFileHead("Cache\\missing", 4, 2).has_value());
  EXPECT_FALSE(platform::ReadFileHead("Cache", 4, 2).has_value());
}

TEST_F(DataFileTest, ReplaceLeavesExactlyTheNewBytes) {
  EXPECT_EQ(WriteDataFile(FOLDER_CACHE, "f", std::string(100, 'x'), 0), 100u);
  EXPECT_EQ(WriteDataFile(FOLDER_CACHE, "f", "0123456789", 0), 10u);
  EXPECT_EQ(test::ReadNative("Cache/f"), "0123456789");
  // Any flag other than 1 replaces.
  EXPECT_EQ(WriteDataFile(FOLDER_CACHE, "f", "ab", 2), 2u);
  EXPECT_EQ(test::ReadNative("Cache/f"), "ab");
  // A count of 0 empties the file, and it stays.
  EXPECT_EQ(WriteDataFile(FOLDER_CACHE, "f", "", 0), 0u);
  EXPECT_TRUE(test::ExistsNative("Cache/f"));
  EXPECT_EQ(test::ReadNative("Cache/f"), "");
  // No temporary file is left beside it.
  EXPECT_EQ(platform::ListDirectory("Cache").size(), 1u);
}

TEST_F(DataFileTest, AppendCreatesAndExtends) {
  EXPECT_EQ(WriteDataFile(FOLDER_CACHE, "log", "head", 1), 4u);
  EXPECT_EQ(WriteDataFile(FOLDER_CACHE, "log", "tail", 1), 4u);
  EXPECT_EQ(test::ReadNative("Cache/log"), "headtail");
}

TEST_F(DataFileTest, WriteIntoMissingFolderFailsQuietly) {
  EXPECT_EQ(WriteDataFile(FOLDER_SAVE, "nofolder\\index.html", "x", 0), 0u);
  EXPECT_EQ(WriteDataFile(FOLDER_SAVE, "nofolder\\index.html", "x", 1), 0u);
}

TEST_F(DataFileTest, DeleteIsQuietForMissingFiles) {
  EXPECT_TRUE(WriteDataFile(FOLDER_NG, "a.jpg", "x", 0));
  DeleteDataFile(FOLDER_NG, "a.jpg");
  EXPECT_FALSE(test::ExistsNative("NG/a.jpg"));
  DeleteDataFile(FOLDER_NG, "a.jpg");
}

TEST_F(DataFileTest, JapaneseNamesWithBackslashTrailBytes) {
  // "表" is 0x95 0x5C and "ソ" 0x83 0x5C: their second byte must not split the path.
  const std::string folder = "表示ソフト";
  ASSERT_EQ(folder[1], '\\');
  ASSERT_TRUE(platform::MakeDirectory(DataPath(FOLDER_SAVE, folder)));
  EXPECT_EQ(WriteDataFile(FOLDER_SAVE, folder + "\\index.html", "page", 0), 4u);
  EXPECT_EQ(WriteDataFile(FOLDER_SAVE, folder + "\\ソ.txt", "so", 0), 2u);
  EXPECT_EQ(test::ReadNative(Utf8(u8"Save/表示ソフト/index.html")), "page");
  EXPECT_EQ(test::ReadNative(Utf8(u8"Save/表示ソフト/ソ.txt")), "so");
  EXPECT_EQ(ReadDataFile(FOLDER_SAVE, folder + "\\index.html"), "page");
  auto entries = platform::ListDirectory("Save");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, folder);
  EXPECT_TRUE(entries[0].is_directory);
}

// The Windows file search finds "X.CCH" for "*.cch"; the program's own listing must too, or
// such a record is never patrolled, listed or upgraded.
TEST_F(DataFileTest, SuffixListingIgnoresAsciiCase) {
  for (const char* name : {"a.cch", "B.CCH", "c.Cch", "d.cchx", "e.ita", "f.cc", "g.SURE"})
    test::WriteNative(std::string("Cache/") + name, "x");
  EXPECT_TRUE(platform::MakeDirectory("Cache\\dir.cch"));
  struct Case {
    const char* suffix;
    std::set<std::string> names;
  };
  for (const Case& c :
       {Case{".cch", {"a.cch", "B.CCH", "c.Cch"}}, Case{".ita", {"e.ita"}}, Case{".sure", {"g.SURE"}}}) {
    std::vector<std::string> got = platform::ListFilesWithSuffix("Cache", c.suffix);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.names) << c.suffix;
  }
}

// A temporary file of a killed replace-write is hidden from listings, so without this it
// would stay for ever and keep its folder from being deleted.
TEST_F(DataFileTest, LeftoverTemporaryFilesGoAtStartAndWithTheirFolder) {
  // 99999998 is above any process id the system hands out; process 1 always runs.
  const std::string dead = ".pio-tmp-99999998-0", live = ".pio-tmp-1-0";
  const std::string thread = "Save/" + Utf8(u8"スレ");
  EXPECT_TRUE(platform::MakeDirectory("Save\\スレ"));
  EXPECT_TRUE(platform::MakeDirectory("Save\\スレ\\img"));
  for (const std::string& folder :
       {std::string("Cache"), std::string("NG"), std::string("Save"), thread, thread + "/img"})
    test::WriteNative(folder + "/index.html" + dead, "half");
  test::WriteNative("Cache/AllUrl.txt" + live, "someone else's write in progress");
  test::WriteNative("Cache/AllUrl.txt", "kept");
  test::WriteNative(thread + "/index.html", "kept");

  EXPECT_EQ(RemoveLeftoverTempFiles(), 5);
  EXPECT_EQ(test::NamesIn("Cache"), (std::set<std::string>{"AllUrl.txt", "AllUrl.txt" + live}));
  EXPECT_EQ(test::NamesIn(thread), (std::set<std::string>{"img", "index.html"}));
  EXPECT_TRUE(test::NamesIn(thread + "/img").empty());
  EXPECT_EQ(RemoveLeftoverTempFiles(), 0);

  // Deleting a folder takes the leftovers (this process's too) with it, and nothing else.
  test::WriteNative(thread + "/img/a.jpg" + dead, "half");
  EXPECT_TRUE(platform::RemoveEmptyDirectory("Save\\スレ\\img"));
  EXPECT_TRUE(platform::MakeDirectory("Save\\own"));
  test::WriteNative("Save/own/index.html.pio-tmp-" + std::to_string(::getpid()) + "-7", "half");
  EXPECT_TRUE(platform::RemoveEmptyDirectory("Save\\own"));
  EXPECT_FALSE(platform::RemoveEmptyDirectory("Save\\スレ"));  // its page stays
  EXPECT_TRUE(test::ExistsNative(thread + "/index.html"));
}

// A failed call keeps why on its own thread, as errno does: the kind, the OS code, what was
// tried on which store path, and the OS's words, for the line that tells the operator.
TEST_F(DataFileTest, AFailureKeepsItsKindCodeAndWords) {
  using platform::FsError;
  test::WriteNative("Cache/blocker", "x");  // a file where a folder should be
  struct Case {
    const char* what;
    std::function<bool()> call;
    FsError kind;
    int code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"missing file", [] { return platform::ReadWholeFile("Cache\\missing").has_value(); }, FsError::NotFound, ENOENT,
       "open Cache\\missing: No such file or directory"},
      {"replace under a file", [] { return platform::ReplaceFile("Cache\\blocker\\a.txt", "x"); }, FsError::NotFound,
       ENOTDIR, "replace Cache\\blocker\\a.txt: Not a directory"},
      {"append under a file", [] { return platform::AppendFile("Cache\\blocker\\a.txt", "x"); }, FsError::NotFound,
       ENOTDIR, "append Cache\\blocker\\a.txt: Not a directory"},
      {"replace a folder", [] { return platform::ReplaceFile("Save", "x"); }, FsError::Other, EISDIR,
       "replace Save: Is a directory"},
      {"folder over a file", [] { return platform::MakeDirectory("Cache\\blocker"); }, FsError::Exists, EEXIST,
       "mkdir Cache\\blocker: File exists"},
      {"move onto something", [] { return platform::MovePath("Cache\\blocker", "Save"); }, FsError::Exists, EEXIST,
       "move Save: File exists"},
      {"full disk", [] { return platform::AppendFile("/dev/full", "x"); }, FsError::DiskFull, ENOSPC,
       "append /dev/full: No space left on device"},
      {"read a folder", [] { return platform::ReadWholeFile("Save").has_value(); }, FsError::Other, EISDIR,
       "read Save: Is a directory"},
      {"tail of a missing file", [] { return platform::WriteFileTail("Cache\\missing", 0, "x"); }, FsError::NotFound,
       ENOENT, "write Cache\\missing: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::ClearFsFailure();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(platform::LastFsFailure().kind, c.kind);
    EXPECT_EQ(platform::LastFsFailure().code, c.code);
    EXPECT_EQ(platform::LastFsFailureText(), c.text);
  }
  // A call that works leaves the last failure as it was; another thread's failures are its own.
  EXPECT_TRUE(platform::ReplaceFile("Cache\\fine.txt", "x"));
  EXPECT_EQ(platform::LastFsFailureText(), "write Cache\\missing: No such file or directory");
  std::string other;
  std::thread([&] {
    other = platform::LastFsFailureText();
    EXPECT_FALSE(platform::ReadWholeFile("Cache\\other").has_value());
  }).join();
  EXPECT_EQ(other, "");
  EXPECT_EQ(platform::LastFsFailure().path, "Cache\\missing");
  platform::ClearFsFailure();
  EXPECT_EQ(platform::LastFsFailure().kind, FsError::None);
  EXPECT_EQ(platform::LastFsFailureText(), "");
}

}  // namespace
}  // namespace pio
