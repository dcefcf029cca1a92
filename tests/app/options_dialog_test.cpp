// The options dialog between its controls and the options job: what the controls show, what
// "完了" stores from them and what it tells, against the live settings and Setting.ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options_dialog.h"
#include "maint/options.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

namespace od = options_dialog;
using ui::Slot;

class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
  }
  void Fill(bool love_call, const std::string& handle, const std::string& trip) {
    ui.SetChecked(Slot::Option, od::kLoveCall, love_call);
    ui.SetText(Slot::Option, od::kHandle, handle);
    ui.SetText(Slot::Option, od::kTrip, trip);
  }
  std::string SavedFile() { return ReadDataFile(FOLDER_CACHE, "Setting.ini").value_or(""); }

  test::ScratchDir dir;
  test::RecordingUi ui;
};

TEST_F(OptionsDialog, EmptyFieldIsRefusedAndNothingIsStored) {
  for (auto [handle, trip] : {std::pair{"abc", ""}, std::pair{"", "XYZ"}}) {
    Fill(true, handle, trip);
    EXPECT_FALSE(OptionsDialogDone());
  }
  ASSERT_EQ(ui.Boxes().size(), 2u);
  EXPECT_EQ(ui.Boxes()[0].text, "未入力の項目がありますよ。");
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(Settings().Bytes(), NewSettingsBlock().Bytes());
  EXPECT_EQ(SavedFile(), "");
}

// What the stored bytes look like is the options' own test (tests/maint/options_test.cpp);
// here: each control lands in its field.
TEST_F(OptionsDialog, EachControlIsReadIntoTheStoredOptions) {
  struct Case {
    int unit_button;  // 0: none checked
    bool raw_dat;
    std::uint8_t unit;
  };
  const Case cases[] = {{od::kGByte, true, 2}, {od::kKByte, false, 1}, {od::kMByte, true, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit_button);
    Fill(true, "abc", "XYZ");
    for (int id : {od::kKByte, od::kMByte, od::kGByte}) ui.SetChecked(Slot::Option, id, id == c.unit_button);
    ui.SetChecked(Slot::Option, od::kRawDat, c.raw_dat);
    EXPECT_TRUE(OptionsDialogDone());
    SettingsBlock s = Settings();
    EXPECT_TRUE(s.love_call);
    EXPECT_EQ(s.love_call_name, "abc </b>◆XYZ <b>");
    EXPECT_EQ(s.write_raw_dat, c.raw_dat);
    EXPECT_EQ(s.download_unit, c.unit);
    EXPECT_EQ(SavedFile(), s.Bytes());
  }
  EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(OptionsDialog, UncheckingKeepsHandleAndTripButTurnsTheLoveCallOff) {
  Fill(true, "abc", "XYZ");
  ASSERT_TRUE(OptionsDialogDone());
  Fill(false, "", "");
  EXPECT_TRUE(OptionsDialogDone());
  // The stored handle and trip stay (the options' own test); the dialog opens without them.
  EXPECT_EQ(SavedFile()[8], 0);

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
    s.love_call = true;
    s.handle = "コテ";
    s.trip = "TRIP";
    s.write_raw_dat = true;
  });
  struct Case {
    std::uint8_t unit;
    bool k, m, g;
  };
  for (Case c : {Case{1, true, false, false}, Case{0, false, true, false}, Case{2, false, false, true},
                 Case{7, false, false, false}}) {
    SCOPED_TRACE(c.unit);
    ChangeSettings([&](SettingsBlock& s) { s.download_unit = c.unit; });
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

  ui.SetChecked(Slot::Option, od::kLoveCall, false);
  OnLoveCallClicked();
  EXPECT_FALSE(ui.Enabled(Slot::Option, od::kTrip));
  EXPECT_EQ(ui.GetText(Slot::Option, od::kTrip), "TRIP");  // the text stays
  ui.SetChecked(Slot::Option, od::kLoveCall, true);
  OnLoveCallClicked();
  EXPECT_TRUE(ui.Enabled(Slot::Option, od::kTrip));
}

// Following and alerts: shown as stored (a fresh folder follows and has no alerts), read back
// by "完了"; the alert command, which the dialog does not show, stays.
TEST_F(OptionsDialog, FollowAndAlertControls) {
  OptionsForm form = CurrentOptions();
  form.series.on_alert = "notify-send";
  ASSERT_TRUE(SaveOptions(form).written);
  InitOptionsDialog();
  EXPECT_TRUE(ui.IsChecked(Slot::Option, od::kFollow));
  EXPECT_FALSE(ui.IsChecked(Slot::Option, od::kAlerts));
  EXPECT_EQ(ui.GetText(Slot::Option, od::kAlertWords), "");
  ui.SetChecked(Slot::Option, od::kFollow, false);
  ui.SetChecked(Slot::Option, od::kAlerts, true);
  ui.SetText(Slot::Option, od::kAlertWords, "ピオ,,次スレ");
  ASSERT_TRUE(OptionsDialogDone());
  const OptionsForm stored = CurrentOptions();
  EXPECT_FALSE(stored.series.follow);
  EXPECT_TRUE(stored.series.alerts);
  EXPECT_EQ(stored.series.alert_words, (std::vector<std::string>{"ピオ", "次スレ"}));
  EXPECT_EQ(stored.series.on_alert, "notify-send");
  InitOptionsDialog();
  EXPECT_FALSE(ui.IsChecked(Slot::Option, od::kFollow));
  EXPECT_EQ(ui.GetText(Slot::Option, od::kAlertWords), "ピオ,次スレ");
}

// Which lengths fit is the options' own rule (tests/maint/options_test.cpp); the dialog tells
// the refusal and stays open with nothing stored.
TEST_F(OptionsDialog, HandleAndTripTooLongAreToldAndTheDialogStays) {
  Fill(true, std::string(51, 'a'), "t");
  EXPECT_FALSE(OptionsDialogDone());
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].text,
            "マスター、コテと酉が長すぎてピオには覚えきれないよ。。。\r\n"
            "コテも酉も50バイトまで、二つ合わせて90バイトまでにしてね。");
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(ui.Boxes()[0].type, ui::MB_OK_);
  EXPECT_EQ(Settings().Bytes(), NewSettingsBlock().Bytes());
  EXPECT_EQ(SavedFile(), "");
}

}  // namespace
}  // namespace pio
