// The options dialog's logic against the live settings block and Cache\Setting.ini.
#include <gtest/gtest.h>

#include <string>

#include "maint/options_dialog.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

namespace od = options_dialog;
namespace sl = settings_layout;
using ui::Slot;

// Each test starts from a new settings block with nothing saved yet; ui holds the control states
// and message boxes that SaveOptions and InitOptionsDialog read and write.
class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
  }
  // Sets the three controls that SaveOptions reads for the love call: the checkbox, the handle
  // edit and the trip edit.
  void Fill(bool love_call, const std::string& handle, const std::string& trip) {
    ui.SetChecked(Slot::Option, od::kLoveCall, love_call);
    ui.SetText(Slot::Option, od::kHandle, handle);
    ui.SetText(Slot::Option, od::kTrip, trip);
  }
  // value_or("") turns a missing Setting.ini into an empty string, so the refusal tests can show
  // that nothing was saved by comparing with "".
  std::string SavedFile() { return ReadDataFile(FOLDER_CACHE, "Setting.ini").value_or(""); }

  test::ScratchDir dir;
  test::RecordingUi ui;
};

// Each pair leaves one field empty, so each of the two saves is refused with its own message box,
// and the block keeps the bytes of a new one.
TEST_F(OptionsDialog, EmptyFieldIsRefusedAndNothingIsStored) {
  for (auto [handle, trip] : {std::pair{"abc", ""}, std::pair{"", "XYZ"}}) {
    Fill(true, handle, trip);
    EXPECT_FALSE(SaveOptions());
  }
  ASSERT_EQ(ui.Boxes().size(), 2u);
  EXPECT_EQ(ui.Boxes()[0].text, "未入力の項目がありますよ。");
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(Settings().bytes(), NewSettingsBlock().bytes());
  EXPECT_EQ(SavedFile(), "");
}

TEST_F(OptionsDialog, HandleAndTripMakeTheLoveCallName) {
  Fill(true, "abc", "XYZ");
  ui.SetChecked(Slot::Option, od::kRawDat, true);
  ui.SetChecked(Slot::Option, od::kGByte, true);
  EXPECT_TRUE(SaveOptions());
  EXPECT_TRUE(ui.Boxes().empty());
  SettingsBlock s = Settings();
  EXPECT_EQ(s.U8(sl::love_call), 1);
  EXPECT_EQ(s.Text(sl::handle), "abc");
  EXPECT_EQ(s.Text(sl::trip), "XYZ");
  EXPECT_EQ(s.Text(sl::love_call_name), "abc </b>◆XYZ <b>");
  EXPECT_EQ(s.U8(sl::write_raw_dat), 1);
  EXPECT_EQ(s.U8(sl::download_unit), 2);
  std::string file = SavedFile();
  ASSERT_EQ(file.size(), 420u);
  EXPECT_EQ(file, s.bytes());
  // Text() gives UTF-8, but the file keeps ◆ as the two bytes \x81\x9f. "abc </b>" (8) + 2 + "XYZ
  // <b>" (7) makes 17 bytes from offset 111, so byte 128 is the first NUL.
  EXPECT_EQ(file.substr(111, 18), std::string("abc </b>\x81\x9fXYZ <b>\0\0", 18));
}

TEST_F(OptionsDialog, ShorterHandleLeavesNoTailOfTheOldOne) {
  Fill(true, "a long handle", "a long trip");
  ASSERT_TRUE(SaveOptions());
  Fill(true, "ab", "Z");
  ASSERT_TRUE(SaveOptions());
  std::string file = SavedFile();
  // The handle field is 51 bytes from offset 9; saving "ab" over the 13-byte "a long handle" must
  // zero the other 49 bytes rather than leave the old handle's tail.
  EXPECT_EQ(file.substr(9, 51), "ab" + std::string(49, '\0'));
  EXPECT_EQ(file.substr(111, 102), "ab </b>◆Z <b>" + std::string(102 - 14, '\0'));
}

TEST_F(OptionsDialog, UncheckingKeepsHandleAndTripButTurnsTheLoveCallOff) {
  Fill(true, "abc", "XYZ");
  ASSERT_TRUE(SaveOptions());
  Fill(false, "", "");
  EXPECT_TRUE(SaveOptions());
  SettingsBlock s = Settings();
  EXPECT_EQ(s.U8(sl::love_call), 0);
  EXPECT_EQ(s.Text(sl::handle), "abc");
  EXPECT_EQ(s.Text(sl::trip), "XYZ");
  EXPECT_EQ(s.Text(sl::love_call_name), "abc </b>◆XYZ <b>");
  // Byte 8 of the file is the love-call flag, so it reads 0 once the box is unchecked, while the
  // handle, trip and name saved before stay in the block.
  EXPECT_EQ(SavedFile()[8], 0);

  // The controls are filled first so that InitOptionsDialog is seen to overwrite them: with the
  // love call off, it clears both edits and disables them.
  Fill(true, "stale", "stale");
  InitOptionsDialog();
  EXPECT_FALSE(ui.IsChecked(Slot::Option, od::kLoveCall));
  EXPECT_FALSE(ui.Enabled(Slot::Option, od::kHandle));
  EXPECT_FALSE(ui.Enabled(Slot::Option, od::kTrip));
  EXPECT_EQ(ui.GetText(Slot::Option, od::kHandle), "");
  EXPECT_EQ(ui.GetText(Slot::Option, od::kTrip), "");
}

TEST_F(OptionsDialog, OpeningShowsTheStoredSettings) {
  ChangeSettings([](SettingsBlock& s) {
    s.SetU8(sl::love_call, 1);
    s.SetText(sl::handle, "コテ");
    s.SetText(sl::trip, "TRIP");
    s.SetU8(sl::write_raw_dat, 1);
  });
  // unit is the stored download_unit; k, m and g are the radio buttons expected to be checked. 1
  // checks KB, 0 checks MB, 2 checks GB, and an unknown 7 checks none.
  struct Case {
    std::uint8_t unit;
    bool k, m, g;
  };
  for (Case c : {Case{1, true, false, false}, Case{0, false, true, false}, Case{2, false, false, true},
                 Case{7, false, false, false}}) {
    SCOPED_TRACE(c.unit);
    ChangeSettings([&](SettingsBlock& s) { s.SetU8(sl::download_unit, c.unit); });
    InitOptionsDialog();
    EXPECT_EQ(ui.IsChecked(Slot::Option, od::kKByte), c.k);
    EXPECT_EQ(ui.IsChecked(Slot::Option, od::kMByte), c.m);
    EXPECT_EQ(ui.IsChecked(Slot::Option, od::kGByte), c.g);
  }
  EXPECT_TRUE(ui.IsChecked(Slot::Option, od::kLoveCall));
  EXPECT_TRUE(ui.Enabled(Slot::Option, od::kHandle));
  EXPECT_EQ(ui.GetText(Slot::Option, od::kHandle), "コテ");
  EXPECT_EQ(ui.GetText(Slot::Option, od::kTrip), "TRIP");
  EXPECT_TRUE(ui.IsChecked(Slot::Option, od::kRawDat));

  // OnLoveCallClicked follows the checkbox. Unchecking disables the trip edit but keeps its text,
  // and checking enables it again.
  ui.SetChecked(Slot::Option, od::kLoveCall, false);
  OnLoveCallClicked();
  EXPECT_FALSE(ui.Enabled(Slot::Option, od::kTrip));
  EXPECT_EQ(ui.GetText(Slot::Option, od::kTrip), "TRIP");  // the text stays
  ui.SetChecked(Slot::Option, od::kLoveCall, true);
  OnLoveCallClicked();
  EXPECT_TRUE(ui.Enabled(Slot::Option, od::kTrip));
}

// The cases show the limits: handle and trip at most 50 bytes each and at most 90 together. a45
// with a46 is 91 and refused, while a45 with a45 is 90 and accepted. kanji_handle counts as 50, so
// with 46 more it is 96 and refused, and with 40 it is 90.
TEST_F(OptionsDialog, HandleAndTripTooLongForTheRecordAreRefusedNotCut) {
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
    // Boxes pile up across cases, so the count is taken first: a refusal must add exactly one box
    // and an acceptance none.
    std::size_t boxes = ui.Boxes().size();
    Fill(true, c.handle, c.trip);
    EXPECT_EQ(SaveOptions(), c.accepted);
    EXPECT_EQ(ui.Boxes().size(), boxes + (c.accepted ? 0 : 1));
    SettingsBlock s = Settings();
    if (c.accepted) {
      EXPECT_EQ(s.Text(sl::handle), c.handle);
      EXPECT_EQ(s.Text(sl::trip), c.trip);
      EXPECT_EQ(s.Text(sl::love_call_name), c.handle + " </b>◆" + c.trip + " <b>");
    } else {
      // A refused save stores nothing, so the block keeps a new block's love-call flag of 0 and
      // its empty handle.
      EXPECT_EQ(s.U8(sl::love_call), 0);
      EXPECT_EQ(s.Text(sl::handle), "");
    }
  }
}

}  // namespace
}  // namespace pio
