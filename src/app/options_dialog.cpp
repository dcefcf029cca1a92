/*
 * Moves options between the options dialog's controls and the stored options. InitOptionsDialog
 * fills every control from CurrentOptions. OptionsDialogDone reads the controls back into a form
 * and hands it to SaveOptions. The handle and trip edits are enabled only while the love-call box
 * is checked, both when the dialog opens and on each click. A refusal from SaveOptions is shown to
 * the user and keeps the dialog open.
 */
#include "app/options_dialog.h"

#include "app/ui_status.h"
#include "maint/options.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

using ui::Slot;
namespace od = options_dialog;

void EnableEdits(bool enabled) {
  ui::TheUi().EnableControl(Slot::Option, od::kHandle, enabled);
  ui::TheUi().EnableControl(Slot::Option, od::kTrip, enabled);
}

OptionsForm ReadForm() {
  ui::Ui& u = ui::TheUi();
  OptionsForm form;
  form.love_call = u.IsChecked(Slot::Option, od::kLoveCall);
  form.handle = u.GetText(Slot::Option, od::kHandle);
  form.trip = u.GetText(Slot::Option, od::kTrip);
  form.raw_dat = u.IsChecked(Slot::Option, od::kRawDat);
  // The kilobyte box is tested before the gigabyte box, and megabytes is the fallback, so a state
  // with no unit checked still yields kUnitMByte.
  form.unit = u.IsChecked(Slot::Option, od::kKByte)   ? kUnitKByte
              : u.IsChecked(Slot::Option, od::kGByte) ? kUnitGByte
                                                      : kUnitMByte;
  // What the dialog does not show stays as it is.
  form.series = CurrentOptions().series;
  form.series.follow = u.IsChecked(Slot::Option, od::kFollow);
  form.series.alerts = u.IsChecked(Slot::Option, od::kAlerts);
  form.series.alert_words = SplitAlertWords(u.GetText(Slot::Option, od::kAlertWords));
  return form;
}

}  // namespace

void InitOptionsDialog() {
  ui::Ui& u = ui::TheUi();
  OptionsForm form = CurrentOptions();
  u.SetChecked(Slot::Option, od::kLoveCall, form.love_call);
  EnableEdits(form.love_call);
  u.SetText(Slot::Option, od::kHandle, form.handle);
  u.SetText(Slot::Option, od::kTrip, form.trip);
  u.SetChecked(Slot::Option, od::kRawDat, form.raw_dat);
  // One unit box ends up checked only when form.unit equals one of the three constants; any other
  // stored value leaves all three unchecked.
  u.SetChecked(Slot::Option, od::kMByte, form.unit == kUnitMByte);
  u.SetChecked(Slot::Option, od::kKByte, form.unit == kUnitKByte);
  u.SetChecked(Slot::Option, od::kGByte, form.unit == kUnitGByte);
  u.SetChecked(Slot::Option, od::kFollow, form.series.follow);
  u.SetChecked(Slot::Option, od::kAlerts, form.series.alerts);
  u.SetText(Slot::Option, od::kAlertWords, JoinAlertWords(form.series.alert_words));
}

void OnLoveCallClicked() { EnableEdits(ui::TheUi().IsChecked(Slot::Option, od::kLoveCall)); }

bool OptionsDialogDone() {
  OptionsOutcome outcome = SaveOptions(ReadForm());
  if (outcome.refusal == OptionsRefusal::None) return true;
  UiStatus().Tell({OptionsRefusalText(outcome.refusal)});
  return false;
}

}  // namespace pio
