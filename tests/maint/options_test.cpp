// The options job against the live settings block and Cache\Setting.ini: a form goes in,
// the settings and the file come out, or a refusal and nothing stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/options.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// Builds a form with the love call on and the given handle and trip; every other field keeps
// OptionsForm's default.
OptionsForm LoveCall(const std::string& handle, const std::string& trip) {
  OptionsForm form;
  form.love_call = true;
  form.handle = handle;
  form.trip = trip;
  return form;
}

// Each test starts from a new settings block with nothing saved; SaveOptions here takes a form and
// returns an outcome, with no dialog controls or message boxes.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
  }
  std::string SavedFile() { return ReadDataFile(FOLDER_CACHE, "Setting.ini").value_or(""); }

  test::ScratchDir dir;
};

TEST_F(Options, EmptyFieldIsRefusedAndNothingIsStored) {
  for (auto [handle, trip] : {std::pair{"abc", ""}, std::pair{"", "XYZ"}}) {
    // A refusal names its reason in outcome.refusal and leaves written false; the text to show for
    // it comes separately from OptionsRefusalText.
    OptionsOutcome outcome = SaveOptions(LoveCall(handle, trip));
    EXPECT_EQ(outcome.refusal, OptionsRefusal::MissingField);
    EXPECT_FALSE(outcome.written);
  }
  EXPECT_STREQ(OptionsRefusalText(OptionsRefusal::MissingField), "未入力の項目がありますよ。");
  EXPECT_EQ(Settings().Bytes(), NewSettingsBlock().Bytes());
  EXPECT_EQ(SavedFile(), "");
}

TEST_F(Options, HandleAndTripMakeTheLoveCallName) {
  OptionsForm form = LoveCall("abc", "XYZ");
  form.raw_dat = true;
  // kUnitGByte is stored as download_unit 2, as checked below.
  form.unit = kUnitGByte;
  OptionsOutcome outcome = SaveOptions(form);
  EXPECT_EQ(outcome.refusal, OptionsRefusal::None);
  EXPECT_TRUE(outcome.written);
  SettingsBlock s = Settings();
  EXPECT_TRUE(s.love_call);
  EXPECT_EQ(s.handle, "abc");
  EXPECT_EQ(s.trip, "XYZ");
  EXPECT_EQ(s.love_call_name, "abc </b>◆XYZ <b>");
  EXPECT_TRUE(s.write_raw_dat);
  EXPECT_EQ(s.download_unit, 2);
  std::string file = SavedFile();
  ASSERT_EQ(file.size(), 420u);
  // The 420-byte file is exactly the block's bytes. At offset 111 the name holds ◆ as the two
  // bytes \x81\x9f, giving 17 bytes and then NUL padding.
  EXPECT_EQ(file, s.Bytes());
  EXPECT_EQ(file.substr(111, 18), std::string("abc </b>\x81\x9fXYZ <b>\0\0", 18));
}

TEST_F(Options, ShorterHandleLeavesNoTailOfTheOldOne) {
  ASSERT_EQ(SaveOptions(LoveCall("a long handle", "a long trip")).refusal, OptionsRefusal::None);
  ASSERT_EQ(SaveOptions(LoveCall("ab", "Z")).refusal, OptionsRefusal::None);
  std::string file = SavedFile();
  // The 51-byte handle field from offset 9 is zeroed past "ab", so nothing of "a long handle"
  // stays.
  EXPECT_EQ(file.substr(9, 51), "ab" + std::string(49, '\0'));
  EXPECT_EQ(file.substr(111, 102), "ab </b>◆Z <b>" + std::string(102 - 14, '\0'));
}

TEST_F(Options, LoveCallOffKeepsHandleAndTripButTurnsItOff) {
  ASSERT_EQ(SaveOptions(LoveCall("abc", "XYZ")).refusal, OptionsRefusal::None);
  // A default form has the love call off. With it off, the handle and trip in the form are not
  // stored, so "ignored" does not replace "abc".
  OptionsForm off;  // the edits, disabled, may hold anything
  off.handle = "ignored";
  EXPECT_EQ(SaveOptions(off).refusal, OptionsRefusal::None);
  SettingsBlock s = Settings();
  EXPECT_FALSE(s.love_call);
  EXPECT_EQ(s.handle, "abc");
  EXPECT_EQ(s.trip, "XYZ");
  EXPECT_EQ(s.love_call_name, "abc </b>◆XYZ <b>");
  // Byte 8 of the file is the love-call flag.
  EXPECT_EQ(SavedFile()[8], 0);
  // Opened again, the form shows neither.
  OptionsForm shown = CurrentOptions();
  EXPECT_FALSE(shown.love_call);
  EXPECT_EQ(shown.handle, "");
  EXPECT_EQ(shown.trip, "");
}

// CurrentOptions returns download_unit as stored, even the unknown 7. Saving writes the code the
// dialog knows, which byte 416 of the file holds: kUnitKByte becomes 1, kUnitMByte 0, kUnitGByte
// 2, and 7 becomes 0.
TEST_F(Options, UnitIsStoredAsTheDialogKnowsIt) {
  struct Case {
    std::uint8_t given, stored;
  };
  for (Case c : {Case{kUnitKByte, 1}, Case{kUnitMByte, 0}, Case{kUnitGByte, 2}, Case{7, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.given));
    ChangeSettings([&](SettingsBlock& s) { s.download_unit = c.given; });
    EXPECT_EQ(CurrentOptions().unit, c.given);  // shown as stored
    ASSERT_EQ(SaveOptions(CurrentOptions()).refusal, OptionsRefusal::None);
    EXPECT_EQ(static_cast<std::uint8_t>(SavedFile()[416]), c.stored);
  }
}

// The limits match the dialog's: 50 bytes each and 90 together. A name too long is refused with
// TooLong rather than cut, and a refused save leaves the block as new.
TEST_F(Options, HandleAndTripTooLongForTheRecordAreRefusedNotCut) {
  struct Case {
    std::string handle, trip;
    bool accepted;
  };
  const std::string a50(50, 'a'), a51(51, 'a'), a45(45, 'a'), a46(46, 'a');
  std::string kanji_handle;
  for (int i = 0; i < 25; ++i) kanji_handle += "名";  // 50 bytes
  const Case cases[] = {
      {a51, "t", false},
      {"h", a51, false},
      {a45, a46, false},
      {kanji_handle, "t" + a45, false},
      {a45, a45, true},  // the name is then exactly 101 bytes
      {kanji_handle, std::string(40, 't'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle + " / " + c.trip);
    ReplaceSettings(NewSettingsBlock());
    OptionsOutcome outcome = SaveOptions(LoveCall(c.handle, c.trip));
    EXPECT_EQ(outcome.refusal, c.accepted ? OptionsRefusal::None : OptionsRefusal::TooLong);
    SettingsBlock s = Settings();
    if (c.accepted) {
      EXPECT_EQ(s.handle, c.handle);
      EXPECT_EQ(s.trip, c.trip);
      EXPECT_EQ(s.love_call_name, c.handle + " </b>◆" + c.trip + " <b>");
    } else {
      EXPECT_FALSE(s.love_call);
      EXPECT_EQ(s.handle, "");
    }
  }
  // The refusal text spells out the same two limits the cases test.
  EXPECT_STREQ(OptionsRefusalText(OptionsRefusal::TooLong),
               "マスター、コテと酉が長すぎてピオには覚えきれないよ。。。\r\n"
               "コテも酉も50バイトまで、二つ合わせて90バイトまでにしてね。");
}

// The series and alert options live in their own file: a folder without it follows series and
// has no alerts, the block an older version reads keeps its bytes, and words or a command that
// would not stay one line of the file are refused with nothing stored.
TEST_F(Options, FollowAndAlertOptionsKeepTheSettingsBlockAsItWas) {
  // A folder without the series file gives follow on, alerts off and no alert words.
  OptionsForm shown = CurrentOptions();
  EXPECT_TRUE(shown.series.follow);
  EXPECT_FALSE(shown.series.alerts);
  EXPECT_TRUE(shown.series.alert_words.empty());

  OptionsForm form;
  form.series.follow = false;
  form.series.alerts = true;
  form.series.alert_words = {"ピオ", "次スレ"};
  form.series.on_alert = "notify-send ピオ";
  ASSERT_TRUE(SaveOptions(form).written);
  const std::string block = SavedFile();
  // The series options go to their own file, so Setting.ini stays byte for byte a new block even
  // after this save.
  EXPECT_EQ(block, NewSettingsBlock().Bytes());
  const OptionsForm stored = CurrentOptions();
  EXPECT_FALSE(stored.series.follow);
  EXPECT_TRUE(stored.series.alerts);
  EXPECT_EQ(stored.series.alert_words, form.series.alert_words);
  EXPECT_EQ(stored.series.on_alert, form.series.on_alert);

  // Every case is refused: a word with a line break, an empty word, a 51-byte word, 11 words, a
  // command with a line break, and a 501-byte command.
  struct Case {
    std::vector<std::string> words;
    std::string command;
    OptionsRefusal refusal;
  } cases[] = {
      {{"a\r\nfollow=on"}, "", OptionsRefusal::AlertWords},
      {{""}, "", OptionsRefusal::AlertWords},
      {{std::string(51, 'w')}, "", OptionsRefusal::AlertWords},
      {std::vector<std::string>(11, "w"), "", OptionsRefusal::AlertWords},
      {{"w"}, "cmd\nfollow=on", OptionsRefusal::AlertCommand},
      {{"w"}, std::string(501, 'c'), OptionsRefusal::AlertCommand},
  };
  for (const Case& c : cases) {
    // Each bad form starts from the stored one, so only the words and command differ. After the
    // refusal, the stored words and command read back unchanged.
    OptionsForm bad = stored;
    bad.series.alert_words = c.words;
    bad.series.on_alert = c.command;
    EXPECT_EQ(SaveOptions(bad).refusal, c.refusal);
    EXPECT_EQ(CurrentOptions().series.alert_words, form.series.alert_words);
    EXPECT_EQ(CurrentOptions().series.on_alert, form.series.on_alert);
  }
  // SplitAlertWords drops the empty pieces from leading, doubled and trailing commas;
  // JoinAlertWords joins with a plain comma.
  EXPECT_EQ(SplitAlertWords(",a,,b,"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(JoinAlertWords({"a", "b"}), "a,b");
}

}  // namespace
}  // namespace pio
