#include "maint/options.h"

#include <string>

#include "store/data_file.h"
#include "store/settings.h"

namespace pio {
namespace {

OptionsRefusal Check(const OptionsForm& form) {
  if (!form.love_call) return OptionsRefusal::None;
  if (form.handle.empty() || form.trip.empty()) return OptionsRefusal::MissingField;
  // Cutting would store a name no post ever carries; the user shortens it instead.
  if (form.handle.size() > kMaxHandle || form.trip.size() > kMaxTrip ||
      form.handle.size() + form.trip.size() > kMaxHandleAndTrip)
    return OptionsRefusal::TooLong;
  return OptionsRefusal::None;
}

}  // namespace

const char* OptionsRefusalText(OptionsRefusal refusal) {
  switch (refusal) {
    case OptionsRefusal::None: return "";
    case OptionsRefusal::MissingField: return "未入力の項目がありますよ。";
    case OptionsRefusal::TooLong:
      return "マスター、コテと酉が長すぎてピオには覚えきれないよ。。。\r\n"
             "コテも酉も50バイトまで、二つ合わせて90バイトまでにしてね。";
  }
  return "";
}

OptionsForm CurrentOptions() {
  SettingsBlock s = Settings();
  OptionsForm form;
  form.love_call = s.love_call;
  if (form.love_call) {
    form.handle = s.handle;
    form.trip = s.trip;
  }
  form.raw_dat = s.write_raw_dat;
  form.unit = s.download_unit;
  return form;
}

OptionsOutcome SaveOptions(const OptionsForm& form) {
  OptionsOutcome outcome;
  outcome.refusal = Check(form);
  if (outcome.refusal != OptionsRefusal::None) return outcome;
  const std::uint8_t unit = form.unit == kUnitKByte || form.unit == kUnitGByte ? form.unit : kUnitMByte;
  ChangeSettings([&](SettingsBlock& s) {
    if (form.love_call) {
      s.handle = form.handle;
      s.trip = form.trip;
      s.love_call_name = form.handle + " </b>◆" + form.trip + " <b>";
    }
    s.love_call = form.love_call;
    s.write_raw_dat = form.raw_dat;
    s.download_unit = unit;
  });
  // A command run on its own in a fresh folder finds no Cache\ yet.
  CreateDataFolders();
  outcome.written = SaveSettings();
  return outcome;
}

}  // namespace pio
