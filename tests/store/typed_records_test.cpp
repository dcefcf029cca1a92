// The typed records against their fixed images: what is read and written back unchanged keeps
// every byte, a changed field rewrites that field alone, and a text too long is cut as the
// fixed fields always cut it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/settings_block.h"

namespace pio {
namespace {

namespace sl = settings_layout;

// Texts stop at a NUL every 9th byte with other bytes after it; numbers are arbitrary and
// flags neither 0 nor 1.
std::string JunkAfterNuls(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = i % 9 == 4 ? '\0' : static_cast<char>('A' + i % 23);
  return s;
}

// Every text fills its field to the end with no NUL.
std::string NoNul(std::size_t size) { return std::string(size, 'x'); }

template <typename Record>
std::string ReadAndWriteBack(const std::string& image) {
  return Record::Parse(image).Bytes();
}

struct Kind {
  const char* name;
  std::size_t size;
  std::function<std::string(const std::string&)> round_trip;
};

const Kind kKinds[] = {
    {"board", 360, ReadAndWriteBack<BoardRecord>},
    {"registration", 336, ReadAndWriteBack<RegistrationRecord>},
    {"board list entry", 102, ReadAndWriteBack<BoardListEntry>},
    {"settings", 420, ReadAndWriteBack<SettingsBlock>},
};

TEST(TypedRecords, AnUnchangedRecordKeepsEveryByte) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    for (const std::string& image : {JunkAfterNuls(k.size), NoNul(k.size)}) EXPECT_EQ(k.round_trip(image), image);
    // A short file fills the beginning; a longer one gives its first bytes.
    const std::string start = JunkAfterNuls(7);
    EXPECT_EQ(k.round_trip(start), start + std::string(k.size - 7, '\0'));
    EXPECT_EQ(k.round_trip(JunkAfterNuls(k.size) + "tail"), JunkAfterNuls(k.size));
  }
}

TEST(TypedRecords, AChangedFieldIsTheOnlyOneRewritten) {
  struct Case {
    const char* name;
    std::size_t size;
    std::function<std::string(const std::string&)> change;  // parse, change one field, encode
    std::function<void(FixedRecord&)> expected;             // the same change on the bytes
  } cases[] = {
      {"board title", 360,
       [](const std::string& b) {
         BoardRecord r = BoardRecord::Parse(b);
         r.board_title = "板";
         return r.Bytes();
       },
       [](FixedRecord& f) { f.SetText(board_record::board_title, "板"); }},
      {"board NG word", 360,
       [](const std::string& b) {
         BoardRecord r = BoardRecord::Parse(b);
         r.ng_words[1] = "";
         return r.Bytes();
       },
       [](FixedRecord& f) { f.SetText(board_record::ng_words[1], ""); }},
      {"registration dat address", 336,
       [](const std::string& b) {
         RegistrationRecord r = RegistrationRecord::Parse(b);
         r.dat_url = "http://h/b/dat/1.dat";
         return r.Bytes();
       },
       [](FixedRecord& f) { f.SetText(registration_record::dat_url, "http://h/b/dat/1.dat"); }},
      {"board list address", 102,
       [](const std::string& b) {
         BoardListEntry e = BoardListEntry::Parse(b);
         e.board_url = "http://h/b/";
         return e.Bytes();
       },
       [](FixedRecord& f) { f.SetText(board_list_entry::board_url, "http://h/b/"); }},
      {"settings love call on", 420,
       [](const std::string& b) {
         SettingsBlock s = SettingsBlock::Parse(b);
         s.love_call = true;
         return s.Bytes();
       },
       [](FixedRecord& f) { f.SetU8(sl::love_call, 1); }},
      {"settings NG count and unit", 420,
       [](const std::string& b) {
         SettingsBlock s = SettingsBlock::Parse(b);
         s.ng_count = -2;
         s.download_unit = 2;
         return s.Bytes();
       },
       [](FixedRecord& f) {
         f.SetI32(sl::ng_count, -2);
         f.SetU8(sl::download_unit, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = JunkAfterNuls(c.size);
    FixedRecord want(c.size, image);
    c.expected(want);
    ASSERT_NE(want.bytes(), image);
    EXPECT_EQ(c.change(image), want.bytes());
  }
}

TEST(TypedRecords, ATextTooLongIsCutAtACharacterBoundary) {
  const std::string kanji14 = "一二三四五六七八九十百千万億";
  BoardRecord board;
  board.keywords[0] = "a" + kanji14 + "兆";  // 31 bytes: the 30th would split 兆
  board.keywords[1] = "a" + kanji14 + "b";   // 30 bytes fit
  EXPECT_FALSE(BoardRecord::WordFits(board.keywords[0]));
  EXPECT_TRUE(BoardRecord::WordFits(board.keywords[1]));
  const BoardRecord stored = BoardRecord::Parse(board.Bytes());
  EXPECT_EQ(stored.keywords[0], "a" + kanji14);
  EXPECT_EQ(stored.keywords[1], board.keywords[1]);
  EXPECT_EQ(board.Bytes().substr(171 + 29, 2), std::string(2, '\0'));

  SettingsBlock settings;
  settings.archive_folder = std::string(199, 'd') + "表";
  EXPECT_EQ(SettingsBlock::Parse(settings.Bytes()).archive_folder, std::string(199, 'd'));
}

// The 204-byte form of an older version: its fields land at the new places, its keyword is
// cut to the new field, and none of its other bytes are carried over.
TEST(TypedRecords, TheOldBoardFormBecomesANewRecord) {
  FixedRecord old(board_record::kOldSize, JunkAfterNuls(board_record::kOldSize));
  old.SetU16(board_record::version, 4);
  old.SetI32(board_record::carried_value, 0x01020304);
  old.SetText(board_record::board_url, "http://h/b/");
  old.SetText(board_record::board_title, "板");
  old.SetText(board_record::old_keyword, std::string(32, 'k'));
  const std::string subject_url = old.Text(board_record::subject_url);  // left as junk text

  FixedRecord want(BoardRecord::kSize);
  want.SetU16(board_record::version, 16);
  want.SetI32(board_record::carried_value, 0x01020304);
  want.SetText(board_record::board_url, "http://h/b/");
  want.SetText(board_record::subject_url, subject_url);
  want.SetText(board_record::board_title, "板");
  want.SetText(board_record::keywords[0], std::string(30, 'k'));
  EXPECT_EQ(BoardRecord::ParseOldForm(old.bytes()).Bytes(), want.bytes());
}

}  // namespace
}  // namespace pio
