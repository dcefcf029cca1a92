/*
 * Checks an options form and stores it. SaveOptions runs Check, which applies the alert-word and
 * alert-command limits first and then, only while the love call is on, requires a handle and a
 * trip within their byte limits. A form that passes goes into the settings block through
 * ChangeSettings. Then the data folders are made, Setting.ini is saved, and the follow settings
 * are stored only when they differ from the current ones. CurrentOptions fills a form from the
 * same sources, and SplitAlertWords and JoinAlertWords turn the alert words into one
 * comma-separated line and back.
 */
#include "maint/options.h"

#include <string>

#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/follow_settings.h"
#include "store/settings.h"

namespace pio {
namespace {

// Each word and the command are one line of their file.
bool OneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// The word count is checked before the words themselves. One word that is empty, longer than 50
// bytes or holding a CR or LF refuses the whole list. An empty command passes.
OptionsRefusal CheckAlerts(const OptionsForm& form) {
  if (form.series.alert_words.size() > kMaxAlertWords) return OptionsRefusal::AlertWords;
  for (const std::string& word : form.series.alert_words)
    if (word.empty() || word.size() > kMaxAlertWord || !OneLine(word)) return OptionsRefusal::AlertWords;
  if (form.series.on_alert.size() > kMaxAlertCommand || !OneLine(form.series.on_alert))
    return OptionsRefusal::AlertCommand;
  return OptionsRefusal::None;
}

// The alert limits apply even with the love call off. With it off, handle and trip are not
// checked, because SaveOptions then leaves the stored ones untouched.
OptionsRefusal Check(const OptionsForm& form) {
  if (OptionsRefusal alerts = CheckAlerts(form); alerts != OptionsRefusal::None) return alerts;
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
    case OptionsRefusal::AlertWords: return "マスター、お知らせの言葉は10個まで、1つ1～50バイトにしてね。";
    case OptionsRefusal::AlertCommand: return "マスター、お知らせのコマンドは1行、500バイトまでにしてね。";
  }
  return "";
}

std::vector<std::string> SplitAlertWords(const std::string& line) {
  std::vector<std::string> words;
  // Empty pieces are skipped, so "a,,b," gives {"a","b"}. After the last comma, `from` moves past
  // the end and the loop stops.
  for (std::size_t from = 0; from < line.size();) {
    std::size_t comma = line.find(',', from);
    if (comma == std::string::npos) comma = line.size();
    if (comma > from) words.push_back(line.substr(from, comma - from));
    from = comma + 1;
  }
  return words;
}

std::string JoinAlertWords(const std::vector<std::string>& words) {
  std::string line;
  // Joining words that came from SplitAlertWords gives back the line without its empty pieces.
  for (const std::string& word : words) line += (line.empty() ? "" : ",") + word;
  return line;
}

OptionsForm CurrentOptions() {
  SettingsBlock s = Settings();
  OptionsForm form;
  form.love_call = s.love_call;
  // With the love call off, handle and trip stay empty in the form, whatever the settings hold.
  if (form.love_call) {
    form.handle = s.handle;
    form.trip = s.trip;
  }
  form.raw_dat = s.write_raw_dat;
  form.unit = s.download_unit;
  form.series = CurrentFollowSettings();
  return form;
}

OptionsOutcome SaveOptions(const OptionsForm& form) {
  OptionsOutcome outcome;
  outcome.refusal = Check(form);
  if (outcome.refusal != OptionsRefusal::None) return outcome;
  // Any stored value other than KByte or GByte is saved as MByte, e.g. 7 becomes kUnitMByte.
  const std::uint8_t unit = form.unit == kUnitKByte || form.unit == kUnitGByte ? form.unit : kUnitMByte;
  ChangeSettings([&](SettingsBlock& s) {
    if (form.love_call) {
      s.handle = form.handle;
      s.trip = form.trip;
      // The love-call name wraps the trip in markup between handle and trip. This is why Check
      // limits the two fields together as well as each alone.
      s.love_call_name = form.handle + " </b>◆" + form.trip + " <b>";
    }
    s.love_call = form.love_call;
    s.write_raw_dat = form.raw_dat;
    s.download_unit = unit;
  });
  // A command run on its own in a fresh folder finds no Cache\ yet.
  CreateDataFolders();
  // Once changed, the settings are in effect even if this write fails; `written` reports only the
  // file.
  outcome.written = SaveSettings();
  // The comparison keeps an unchanged form from rewriting Follow.ini. A failed store clears
  // `written` even when Setting.ini was saved.
  if (form.series != CurrentFollowSettings() && !StoreFollowSettings(form.series)) {
    LogFileFailure("Follow.ini 保存失敗");
    outcome.written = false;
  }
  return outcome;
}

}  // namespace pio
