#include <gtest/gtest.h>

#include <optional>

#include "store/board_record.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/page_end.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/sjis.h"
#include "store/thread_files.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// A hand-built image: little-endian integers and text placed at the given offsets.
struct Image {
  std::string bytes;
  explicit Image(std::size_t size) : bytes(size, '\0') {}
  Image& At(std::size_t offset, const std::string& s) {
    bytes.replace(offset, s.size(), s);
    return *this;
  }
  Image& Le(std::size_t offset, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
};

TEST(TrackedThreadRecord, ImageIsByteExact) {
  TrackedThreadRecord r;
  r.header.link_file = "20090105070305042.ita";
  r.header.thread_url = "http://h/test/read.cgi/b/123/";
  r.header.dat_url = "http://h/b/dat/123.dat";
  r.header.last_dat_size = 70000;
  r.header.last_read_tick = 0xFEDCBA98u;
  r.header.id_mode = IdMode::WithIds;
  r.header.title = "スレ";
  r.header.board_name = "ニュース";
  r.header.res_count = 1001;
  r.header.stop_flag = true;
  r.header.origin = ThreadOrigin::User;
  r.header.folder = "スレPart_2";
  r.body = "<dt>1</dt>";

  Image want(504);
  want.Le(0, 504, 4).At(4, "20090105070305042.ita").At(27, "http://h/test/read.cgi/b/123/");
  want.At(128, "http://h/b/dat/123.dat").Le(232, 70000, 4).Le(236, 0xFEDCBA98u, 4).Le(240, 2, 1);
  want.At(241, "スレ").At(342, "ニュース").Le(394, 1001, 2).Le(396, 10, 4).Le(400, 1, 1).Le(401, 2, 1);
  want.At(402, "スレPart_2");
  EXPECT_EQ(r.Bytes(), want.bytes + "<dt>1</dt>");

  auto parsed = TrackedThreadRecord::Parse(r.Bytes());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Bytes(), r.Bytes());
  EXPECT_EQ(parsed->header.title, "スレ");
  EXPECT_EQ(parsed->body, "<dt>1</dt>");
}

TEST(TrackedThreadRecord, NewRecordIsExactlyTheHeader) {
  test::ScratchDir scratch;
  CreateDataFolders();
  ASSERT_TRUE(WriteTrackedRecord("20090105070305042.cch", TrackedThreadRecord()));
  std::string file = test::ReadNative("Cache/20090105070305042.cch");
  EXPECT_EQ(file, Image(504).Le(0, 504, 4).bytes);
}

TEST(TrackedThreadRecord, ParseToleratesDamagedLengths) {
  Image header(504);
  header.Le(0, 504, 4).Le(396, 100, 4);  // says 100 body bytes, the file holds 3
  auto r = TrackedThreadRecord::Parse(header.bytes + "abc");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "abc");

  header.Le(0, 0, 4).Le(396, 3, 4);  // a header size of 0 must not read the header as body
  r = TrackedThreadRecord::Parse(header.bytes + "xyz");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "xyz");

  header.Le(0, 504, 4).Le(396, static_cast<std::uint32_t>(-5), 4);
  r = TrackedThreadRecord::Parse(header.bytes + "xyz");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "");

  EXPECT_FALSE(TrackedThreadRecord::Parse(std::string(503, '\0')));
}

// A header as an older program or a damaged write may leave it: bytes after each text's NUL,
// texts that fill their field without a NUL, flag and code values no current writer uses.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
  return std::string(text, N - 1);  // with the NULs inside
}

Image UntidyHeader() {
  Image h(504);
  h.Le(0, 504, 4).At(4, Raw("20090105070305042.ita\0z"));
  h.At(27, Raw("http://h/test/read.cgi/b/1/\0old-address-tail"));
  h.At(128, std::string(104, 'd'));  // no NUL
  h.Le(232, 0x80000001u, 4).Le(236, 0xFFFFFFFFu, 4).Le(240, 7, 1);
  h.At(241, Raw("スレ\0前のタイトルの残り"));
  h.At(342, std::string(52, 'B'));  // no NUL
  h.Le(394, 0xFFFF, 2).Le(396, 4, 4).Le(400, 5, 1).Le(401, 9, 1);
  h.At(402, Raw("フォルダ\0\xff\x01"));
  return h;
}

// Read and written back unchanged, a record keeps every byte: the header decoded and encoded
// again, and the whole record through Parse and Bytes.
TEST(TrackedThreadRecord, UnchangedRecordKeepsEveryByte) {
  const Image untidy = UntidyHeader();
  const TrackedThreadHeader h = TrackedThreadHeader::Decode(untidy.bytes);
  EXPECT_EQ(h.Encode(), untidy.bytes);
  EXPECT_EQ(h.thread_url, "http://h/test/read.cgi/b/1/");
  EXPECT_EQ(h.dat_url, std::string(104, 'd'));
  EXPECT_EQ(h.title, "スレ");
  EXPECT_EQ(h.last_dat_size, static_cast<std::int32_t>(0x80000001u));
  EXPECT_EQ(h.last_read_tick, 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<int>(h.id_mode), 7);
  EXPECT_EQ(h.res_count, 0xFFFF);
  EXPECT_TRUE(h.stop_flag);
  EXPECT_EQ(static_cast<int>(h.origin), 9);
  EXPECT_EQ(h.folder, "フォルダ");

  const std::string file = untidy.bytes + "body";
  std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(file);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "body");
  EXPECT_EQ(r->Bytes(), file);
  // A copy assigned the values it already holds is still unchanged.
  TrackedThreadRecord same = *r;
  same.header.title = std::string("スレ");
  same.header.stop_flag = true;
  EXPECT_EQ(same.Bytes(), file);
}

// A changed field is written as a fresh field (its rest zeroed, a text cut at a character
// boundary); every other field keeps its bytes.
TEST(TrackedThreadRecord, AChangedFieldAloneIsRewritten) {
  const Image untidy = UntidyHeader();
  struct Case {
    const char* name;
    void (*change)(TrackedThreadHeader&);
    std::size_t offset, size;
    std::string field;  // the bytes the field holds afterwards
  };
  const std::string long_title = std::string(99, 'x') + "あい";  // "あ" would end at byte 101
  const Case cases[] = {
      {"thread_url", [](TrackedThreadHeader& h) { h.thread_url = "http://n/"; }, 27, 101,
       std::string("http://n/") + std::string(92, '\0')},
      {"title cut", [](TrackedThreadHeader& h) { h.title = std::string(99, 'x') + "あい"; }, 241, 101,
       std::string(99, 'x') + std::string(2, '\0')},
      {"folder", [](TrackedThreadHeader& h) { h.folder.clear(); }, 402, 102, std::string(102, '\0')},
      {"stop_flag", [](TrackedThreadHeader& h) { h.stop_flag = false; }, 400, 1, std::string(1, '\0')},
      {"origin", [](TrackedThreadHeader& h) { h.origin = ThreadOrigin::User; }, 401, 1, std::string(1, '\2')},
      {"res_count", [](TrackedThreadHeader& h) { h.res_count = 0x0102; }, 394, 2, std::string("\2\1", 2)},
  };
  for (const Case& c : cases) {
    TrackedThreadHeader h = TrackedThreadHeader::Decode(untidy.bytes);
    c.change(h);
    std::string want = untidy.bytes;
    want.replace(c.offset, c.size, c.field);
    EXPECT_EQ(h.Encode(), want) << c.name;
  }
  EXPECT_EQ(TrackedThreadHeader::Fitted(long_title, TrackedThreadHeader::kTitleCapacity), std::string(99, 'x'));
  EXPECT_EQ(TrackedThreadHeader::Fitted(std::string("a\0b", 3), 10), "a");
}

// A header of another size (the old layout's 492, or damage) is kept by a header rewrite
// made unchanged; a whole write puts the record into the current layout.
TEST(TrackedThreadRecord, OtherHeaderSizeIsKeptByTheHeaderAndReplacedByAWholeWrite) {
  Image h = UntidyHeader();
  h.Le(0, 492, 4);
  const TrackedThreadHeader header = TrackedThreadHeader::Decode(h.bytes);
  EXPECT_FALSE(header.HasCurrentSize());
  EXPECT_EQ(header.Encode(), h.bytes);
  std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(h.bytes + "body");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "body");  // never read from inside the header
  Image want = UntidyHeader();
  EXPECT_EQ(r->Bytes(), want.bytes + "body");
}

TEST(RecordFiles, RoundTripAndReplaceWholeFile) {
  test::ScratchDir scratch;
  CreateDataFolders();
  EXPECT_FALSE(ReadTrackedRecord("none.cch"));
  EXPECT_FALSE(ReadTypedRecord<BoardRecord>("none.ita"));

  TrackedThreadRecord r;
  r.header.title = "t";
  r.body = std::string(5000, 'b');
  ASSERT_TRUE(WriteTrackedRecord("a.cch", r));
  r.body = "short";
  ASSERT_TRUE(WriteTrackedRecord("a.cch", r));
  std::string file = test::ReadNative("Cache/a.cch");
  EXPECT_EQ(file.size(), 504u + 5);
  auto back = ReadTrackedRecord("a.cch");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->body, "short");
  EXPECT_EQ(back->header.body_length, 5);

  BoardRecord board;
  board.board_title = "板";
  ASSERT_TRUE(WriteTypedRecord("b.ita", board));
  EXPECT_EQ(test::ReadNative("Cache/b.ita").size(), 360u);
  // A short file fills the beginning of the record image.
  test::WriteNative("Cache/short.sure", "ab");
  auto s = ReadTypedRecord<RegistrationRecord>("short.sure");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Bytes().size(), 336u);
  EXPECT_EQ(s->Bytes().substr(0, 3), std::string("ab\0", 3));
}

// The dat copy beside a record: appended to when the file holds exactly what the caller kept,
// replaced otherwise; a line cut short by a killed append is never read back.
TEST(RecordFiles, DatCopyAppendsOnlyToWhatItHolds) {
  test::ScratchDir scratch;
  CreateDataFolders();
  EXPECT_EQ(DatCopyName("20090105070305042.cch"), "20090105070305042.dat");
  EXPECT_FALSE(ReadDatCopy("a.cch"));
  struct Case {
    const char* name;
    std::string on_disk;  // none when "-"
    std::string dat;
    std::size_t kept;
    std::string after;
    std::optional<std::string> read;
  } cases[] = {
      {"first copy", "-", "1\n2\n", 0, "1\n2\n", "1\n2\n"},
      {"appended", "1\n", "1\n2\n", 2, "1\n2\n", "1\n2\n"},
      {"nothing new", "1\n", "1\n", 2, "1\n", "1\n"},
      {"file not what was kept", "1\n2", "1\n2\n", 2, "1\n2\n", "1\n2\n"},
      {"whole download", "1\n", "x\n", 0, "x\n", "x\n"},
  };
  for (const Case& c : cases) {
    DeleteDataFile(FOLDER_CACHE, "a.dat");
    if (c.on_disk != "-") test::WriteNative("Cache/a.dat", c.on_disk);
    EXPECT_TRUE(StoreDatCopy("a.cch", c.dat, c.kept));
    EXPECT_EQ(test::ReadNative("Cache/a.dat"), c.after) << c.name;
    EXPECT_EQ(ReadDatCopy("a.cch"), c.read) << c.name;
  }
  test::WriteNative("Cache/a.dat", "1\n2\n3");  // an append cut by a kill
  EXPECT_EQ(ReadDatCopy("a.cch"), std::optional<std::string>("1\n2\n"));
  test::WriteNative("Cache/a.dat", "no line end");
  EXPECT_FALSE(ReadDatCopy("a.cch"));

  test::WriteNative("Cache/a.cch", "r");
  DeleteTrackedRecord("a.cch");
  EXPECT_FALSE(test::ExistsNative("Cache/a.cch"));
  EXPECT_FALSE(test::ExistsNative("Cache/a.dat"));
}

// The copy's last whole line read from its end: a short line from a small read, a longer one
// from a larger read, none when it is longer still (the caller reads the whole copy).
TEST(RecordFiles, DatCopyTailIsItsLastWholeLine) {
  test::ScratchDir scratch;
  CreateDataFolders();
  EXPECT_FALSE(ReadDatCopyTail("a.cch"));
  const std::string early(9000, 'e'), mid(5000, 'm'), huge(70000, 'h');
  struct Case {
    const char* name;
    std::string on_disk;
    std::optional<std::string> line;
    std::size_t line_at;
  } cases[] = {
      {"one line", "1\n", "1\n", 0},
      {"short last line", early + "\n2\n", "2\n", early.size() + 1},
      {"line cut by a killed append", early + "\n2\n3", "2\n", early.size() + 1},
      {"last line over the small read", early + "\n" + mid + "\n", mid + "\n", early.size() + 1},
      {"last line over the larger read", early + "\n" + huge + "\n", std::nullopt, 0},
      {"no line end", "no line end", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteNative("Cache/a.dat", c.on_disk);
    std::optional<DatCopyTail> tail = ReadDatCopyTail("a.cch");
    ASSERT_EQ(tail.has_value(), c.line.has_value());
    if (!tail) continue;
    EXPECT_EQ(tail->line, *c.line);
    EXPECT_EQ(tail->line_at, c.line_at);
    EXPECT_EQ(tail->size, c.line_at + c.line->size());
    EXPECT_EQ(tail->file_size, c.on_disk.size());
  }
}

// A visit reads the dat copy from its last line only when the .end file vouches for the copy as
// it is on the disk and no line before the last is left to convert; otherwise the whole copy.
TEST(ThreadFiles, DatCopyPartIsTheLastLineOnlyWhenTheEndFileVouchesForIt) {
  test::ScratchDir scratch;
  CreateDataFolders();
  const ThreadFiles files("a.cch");
  EXPECT_EQ(files.dat_copy_name(), "a.dat");
  EXPECT_FALSE(files.ReadDatCopyPart(0));
  struct Case {
    const char* name;
    std::string on_disk;
    std::int64_t end_size, end_lines;  // -1: no .end file
    int converted;
    std::string bytes;
    std::size_t base;
    int base_lines;
  } cases[] = {
      {"vouched for", "1\n2\n3\n", 6, 3, 2, "3\n", 4, 2},
      {"vouched for, all converted", "1\n2\n3\n", 6, 3, 3, "3\n", 4, 2},
      {"a line before the last not converted", "1\n2\n3\n", 6, 3, 1, "1\n2\n3\n", 0, 0},
      {"no .end file", "1\n2\n3\n", -1, -1, 2, "1\n2\n3\n", 0, 0},
      {".end of another size", "1\n2\n3\n", 4, 2, 2, "1\n2\n3\n", 0, 0},
      {"a line cut by a killed append", "1\n2\n3\n4", 7, 3, 2, "1\n2\n3\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteNative("Cache/a.dat", c.on_disk);
    PageEnd end;
    end.dat_size = c.end_size;
    end.dat_lines = c.end_lines;
    ASSERT_TRUE(WritePageEnd("a.cch", end));
    std::optional<DatCopyPart> part = files.ReadDatCopyPart(c.converted);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->bytes, c.bytes);
    EXPECT_EQ(part->base, c.base);
    EXPECT_EQ(part->base_lines, c.base_lines);
  }
}

// The .end file reads back what was written; anything cut, changed or of another form reads as
// nothing known, and writing nothing known deletes it.
TEST(RecordFiles, PageEndFileIsUsedOnlyAsWritten) {
  test::ScratchDir scratch;
  CreateDataFolders();
  EXPECT_EQ(PageEndName("20090105070305042.cch"), "20090105070305042.end");
  const PageEnd end{21000, 640000, 12345, 214000, 1000};
  ASSERT_TRUE(WritePageEnd("a.cch", end));
  EXPECT_EQ(ReadPageEnd("a.cch"), end);
  const std::string text = test::ReadNative("Cache/a.end");
  std::string changed = text;
  changed[changed.find("640000")] = '7';
  for (const std::string& bad :
       {text.substr(0, text.size() - 2), changed, std::string("pio-page-end 2") + text.substr(14), std::string()}) {
    test::WriteNative("Cache/a.end", bad);
    EXPECT_EQ(ReadPageEnd("a.cch"), PageEnd()) << bad;
  }
  ASSERT_TRUE(WritePageEnd("a.cch", end));
  ForgetPagePlace("a.cch");
  PageEnd dat_only = end;
  dat_only.ForgetPage();
  EXPECT_EQ(ReadPageEnd("a.cch"), dat_only);
  ASSERT_TRUE(WritePageEnd("a.cch", PageEnd()));
  EXPECT_FALSE(test::ExistsNative("Cache/a.end"));
  ASSERT_TRUE(WritePageEnd("a.cch", end));
  DeleteTrackedRecord("a.cch");
  EXPECT_FALSE(test::ExistsNative("Cache/a.end"));
  // One whose record an older version deleted is removed; one beside its record stays.
  test::WriteNative("Cache/b.cch", "r");
  ASSERT_TRUE(WritePageEnd("a.cch", end));
  ASSERT_TRUE(WritePageEnd("b.cch", end));
  EXPECT_EQ(RemoveOrphanPageEnds(), 1);
  EXPECT_FALSE(test::ExistsNative("Cache/a.end"));
  EXPECT_TRUE(test::ExistsNative("Cache/b.end"));
}

// The header rewritten in place leaves the body and anything after it untouched.
TEST(RecordFiles, HeaderInPlaceKeepsTheRestOfTheFile) {
  test::ScratchDir scratch;
  CreateDataFolders();
  TrackedThreadRecord r;
  r.body = "body";
  ASSERT_TRUE(WriteTrackedRecord("a.cch", r));
  r.header.last_read_tick = 0x01020304;
  ASSERT_TRUE(WriteTrackedHeader("a.cch", r));
  EXPECT_EQ(test::ReadNative("Cache/a.cch"), r.Bytes());
  EXPECT_FALSE(WriteTrackedHeader("missing.cch", r));
  EXPECT_FALSE(test::ExistsNative("Cache/missing.cch"));
}

// New posts are appended after the body the file holds and committed by the header: bytes a
// killed append left past body_length are ignored by the reader and cut off by the next write.
TEST(RecordFiles, AppendedBodyIsCommittedByTheHeader) {
  test::ScratchDir scratch;
  CreateDataFolders();
  struct Case {
    const char* name;
    std::string left_by_a_kill;  // bytes after the old body
  } cases[] = {{"clean file", ""}, {"short leftover", "xx"}, {"leftover longer than the news", std::string(100, 'x')}};
  for (const Case& c : cases) {
    TrackedThreadRecord r;
    r.header.res_count = 1;
    r.body = "<post 1>";
    ASSERT_TRUE(WriteTrackedRecord("a.cch", r));
    test::WriteNative("Cache/a.cch", r.Bytes() + c.left_by_a_kill);
    std::optional<TrackedThreadRecord> before = ReadTrackedRecord("a.cch");
    ASSERT_TRUE(before) << c.name;
    EXPECT_EQ(before->body, "<post 1>") << c.name;

    r.header.res_count = 2;
    r.body += "<post 2>";
    ASSERT_TRUE(AppendTrackedBody("a.cch", r, 8)) << c.name;
    EXPECT_EQ(test::ReadNative("Cache/a.cch"), r.Bytes()) << c.name;
  }
  TrackedThreadRecord r;
  EXPECT_FALSE(AppendTrackedBody("missing.cch", r, 0));
  EXPECT_FALSE(test::ExistsNative("Cache/missing.cch"));
}

TEST(FixedRecord, TextFieldsAreCutAtCharacterBoundaries) {
  struct Case {
    std::string text;
    std::size_t field;
    std::string want;
  } cases[] = {
      {"abcd", 5, "abcd"},                  // fits exactly: 4 bytes and the NUL
      {"abcde", 5, "abcd"},                 // cut to the capacity
      {"aあい", 5, "aあ"},                  // "い" would need bytes 4 and 5
      {"abcあ", 5, "abc"},                  // a lead byte at the last place is dropped
      {"表示", 4, "表"},                    // 0x5C trail byte is still a trail byte
      {std::string("ab\0cd", 5), 8, "ab"},  // stops at an embedded NUL
      {"ｱｲｳｴ", 4, "ｱｲｳ"},                   // half-width katakana are one byte each
  };
  for (const Case& c : cases) {
    FixedRecord r(c.field + 2, std::string(c.field + 2, 'z'));
    r.SetText({1, c.field}, c.text);
    EXPECT_EQ(r.Text({1, c.field}), c.want);
    // The rest of the field is zero and the bytes around it are untouched.
    std::string want = "z" + c.want + std::string(c.field - c.want.size(), '\0') + "z";
    EXPECT_EQ(r.bytes(), want);
  }
  EXPECT_TRUE(FixedRecord::Fits({0, 5}, "abcd"));
  EXPECT_FALSE(FixedRecord::Fits({0, 5}, "abcde"));
}

TEST(FixedRecord, IntegersAreLittleEndianAndReadsPastTheEndGiveZero) {
  FixedRecord r(6);
  r.SetU16(0, 0x1234);
  r.SetI32(2, -2);
  EXPECT_EQ(r.bytes(), std::string("\x34\x12\xfe\xff\xff\xff", 6));
  EXPECT_EQ(r.I32(2), -2);
  EXPECT_EQ(r.U32(2), 0xFFFFFFFEu);
  EXPECT_EQ(r.U16(5), 0xFFu);  // one byte inside, one past the end
  EXPECT_EQ(r.U8(6), 0u);
  r.SetU32(4, 0xAABBCCDD);  // the part past the end is dropped
  EXPECT_EQ(r.size(), 6u);
  EXPECT_EQ(r.U16(4), 0xCCDD);
  EXPECT_EQ(r.Text({4, 10}), "\xDD\xCC");
}

TEST(Sjis, CutNeverSplitsACharacter) {
  EXPECT_EQ(CutAtCharBoundary("あいう", 5), "あい");
  EXPECT_EQ(CutAtCharBoundary("あいう", 6), "あいう");
  EXPECT_EQ(CutAtCharBoundary("あいう", 1), "");
  EXPECT_EQ(CutAtCharBoundary("a", 0), "");
}

}  // namespace
}  // namespace pio
