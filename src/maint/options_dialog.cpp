/*
 * Fills the options dialog's controls from the stored settings and writes them back after checking
 * them, addressing every control in the Option slot of the shared ui::TheUi(). InitOptionsDialog
 * needs the controls to exist already. OnLoveCallClicked keeps the handle and trip edits usable
 * only while the love-call box is checked. SaveOptions refuses empty or overlong fields when the
 * love call is on, then applies all changes in one ChangeSettings call.
 */
#include "maint/options_dialog.h"

#include <string>

#include "store/settings.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;
namespace od = options_dialog;
namespace sl = settings_layout;

void EnableEdits(bool enabled) {
  ui::TheUi().EnableControl(Slot::Option, od::kHandle, enabled);
  ui::TheUi().EnableControl(Slot::Option, od::kTrip, enabled);
}

void Say(const std::string& text) { ui::TheUi().MessageBox(text, "ピオ", ui::MB_OK_); }

}  // namespace

void InitOptionsDialog() {
  ui::Ui& u = ui::TheUi();
  SettingsBlock s = Settings();
  // Only a stored 1 counts as on; any other byte leaves the love call off.
  bool love_call = s.U8(sl::love_call) == 1;
  u.SetChecked(Slot::Option, od::kLoveCall, love_call);
  EnableEdits(love_call);
  // When off, the edits show empty even if a handle and trip are stored, because SaveOptions keeps
  // them when the love call is turned off.
  u.SetText(Slot::Option, od::kHandle, love_call ? s.Text(sl::handle) : std::string());
  u.SetText(Slot::Option, od::kTrip, love_call ? s.Text(sl::trip) : std::string());
  u.SetChecked(Slot::Option, od::kRawDat, s.U8(sl::write_raw_dat) == 1);
  // 0 is MByte, 1 KByte and 2 GByte; any other stored value checks none of the three.
  std::uint8_t unit = s.U8(sl::download_unit);
  u.SetChecked(Slot::Option, od::kMByte, unit == 0);
  u.SetChecked(Slot::Option, od::kKByte, unit == 1);
  u.SetChecked(Slot::Option, od::kGByte, unit == 2);
}

void OnLoveCallClicked() { EnableEdits(ui::TheUi().IsChecked(Slot::Option, od::kLoveCall)); }

bool SaveOptions() {
  ui::Ui& u = ui::TheUi();
  bool love_call = u.IsChecked(Slot::Option, od::kLoveCall);
  std::string handle = u.GetText(Slot::Option, od::kHandle);
  std::string trip = u.GetText(Slot::Option, od::kTrip);
  if (love_call && (handle.empty() || trip.empty())) {
    Say("未入力の項目がありますよ。");
    return false;
  }
  // Cutting would store a name no post ever carries; the user shortens it instead.
  if (love_call && (handle.size() > od::kMaxHandle || trip.size() > od::kMaxTrip ||
                    handle.size() + trip.size() > od::kMaxHandleAndTrip)) {
    Say("マスター、コテと酉が長すぎてピオには覚えきれないよ。。。\r\n"
        "コテも酉も50バイトまで、二つ合わせて90バイトまでにしてね。");
    return false;
  }
  bool raw_dat = u.IsChecked(Slot::Option, od::kRawDat);
  // KByte wins if both read as checked, and neither gives 0 (MByte), the same numbering
  // InitOptionsDialog reads.
  int unit = u.IsChecked(Slot::Option, od::kKByte) ? 1 : u.IsChecked(Slot::Option, od::kGByte) ? 2 : 0;
  ChangeSettings([&](SettingsBlock& s) {
    if (love_call) {
      s.SetText(sl::handle, handle);
      s.SetText(sl::trip, trip);
      s.SetText(sl::love_call_name, handle + " </b>◆" + trip + " <b>");
      s.SetU8(sl::love_call, 1);
    } else {
      s.SetU8(sl::love_call, 0);
    }
    s.SetU8(sl::write_raw_dat, raw_dat ? 1 : 0);
    s.SetU8(sl::download_unit, static_cast<std::uint8_t>(unit));
  });
  // The options are in effect either way; a failed write is told and the periodic job and the
  // shutdown write them again.
  static_cast<void>(SaveSettings());
  return true;
}

}  // namespace pio
