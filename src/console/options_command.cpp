// `pio options`: the flags change the options form as the dialog's controls would, and the
// form is saved with the options' own rules and messages.
#include <cstdint>
#include <map>
#include <utility>

#include "archive/archive_jobs.h"
#include "command_steps.h"
#include "maint/options.h"
#include "runtime/command_args.h"
#include "store/settings.h"

namespace pio {

const char* const kOptionsUsage =
    "pio options [--handle H] [--trip T] [--love-call on|off] [--save-dat on|off] [--unit KByte|MByte|GByte] "
    "[--archive DIR] [--follow on|off] [--alerts on|off] [--alert-words W1,W2..] [--on-alert CMD]";

namespace {

const char* OnOff(bool on) { return on ? "on" : "off"; }

// The dialog's radio buttons of the total's unit, by their labels.
const std::pair<const char*, std::uint8_t> kUnits[] = {
    {"KByte", kUnitKByte}, {"MByte", kUnitMByte}, {"GByte", kUnitGByte}};

const char* UnitName(std::uint8_t unit) {
  for (const auto& u : kUnits)
    if (u.second == unit) return u.first;
  return "MByte";  // as the dialog shows any other value
}

std::string Shown(const SettingsBlock& s) {
  return std::string("ラブコール：") + OnOff(s.love_call) + "\r\n" + "コテ：" + s.handle + "\r\n" + "酉：" + s.trip +
         "\r\n" + "datも保存：" + OnOff(s.write_raw_dat) + "\r\n" + "移動先：" + s.archive_folder + "\r\n" +
         "総DL数の単位：" + UnitName(s.download_unit) + "（次回起動後に有効）\r\n";
}

std::string Shown(const SettingsBlock& s, const OptionsForm& form) {
  const std::string words = JoinAlertWords(form.series.alert_words);
  return Shown(s) + "次スレ追跡：" + OnOff(form.series.follow) + "\r\n" + "お知らせ：" + OnOff(form.series.alerts) +
         "\r\n" + "お知らせの言葉：" + words + "\r\n" + "お知らせコマンド：" + form.series.on_alert + "\r\n";
}

std::string ShownOptions() { return Shown(Settings(), CurrentOptions()); }

// "on" / "off" into `out`; false for anything else.
bool ParseOnOff(const std::string& text, bool& out) {
  if (text != "on" && text != "off") return false;
  out = text == "on";
  return true;
}

}  // namespace

int OptionsStep(CommandContext& c) {
  std::vector<std::string> args;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kOptionsUsage);
  std::map<std::string, std::string> flags;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (name != "--handle" && name != "--trip" && name != "--love-call" && name != "--save-dat" &&
        name != "--archive" && name != "--unit" && name != "--follow" && name != "--alerts" &&
        name != "--alert-words" && name != "--on-alert")
      return RefuseInput("マスター、「" + name + "」って設定はピオには無いよ。", kOptionsUsage);
    if (i + 1 == args.size()) return RefuseInput("マスター、" + name + " の後に値を入れてね。", kOptionsUsage);
    if (!flags.emplace(name, args[i + 1]).second)
      return RefuseInput("マスター、" + name + " は1回だけにしてね。", kOptionsUsage);
  }
  std::map<std::string, bool> switches;
  for (const char* name : {"--love-call", "--save-dat", "--follow", "--alerts"}) {
    if (flags.count(name) && !ParseOnOff(flags[name], switches[name]))
      return RefuseInput(std::string("マスター、") + name + " は on か off で答えてね。", kOptionsUsage);
  }

  if (flags.empty()) {
    c.ui.Reply(ShownOptions());
    return 0;
  }

  OptionsForm form = CurrentOptions();
  if (flags.count("--love-call")) form.love_call = switches["--love-call"];
  if (flags.count("--handle") || flags.count("--trip")) {
    // The dialog's edits take input only while the love call is on.
    if (!form.love_call) {
      ConsoleStatus(c.ui).Refuse(
          {"マスター、ラブコールがoffだと、コテと酉は入れられないよ。--love-call on も付けてね。"});
      return 1;
    }
    if (flags.count("--handle")) form.handle = flags["--handle"];
    if (flags.count("--trip")) form.trip = flags["--trip"];
  }
  if (flags.count("--save-dat")) form.raw_dat = switches["--save-dat"];
  if (flags.count("--follow")) form.series.follow = switches["--follow"];
  if (flags.count("--alerts")) form.series.alerts = switches["--alerts"];
  if (flags.count("--alert-words")) form.series.alert_words = SplitAlertWords(flags["--alert-words"]);
  if (flags.count("--on-alert")) form.series.on_alert = flags["--on-alert"];
  if (flags.count("--unit")) {
    bool known = false;
    for (const auto& u : kUnits) {
      if (flags["--unit"] != u.first) continue;
      form.unit = u.second;
      known = true;
    }
    if (!known) return RefuseInput("マスター、--unit は KByte、MByte、GByte のどれかだよ。", kOptionsUsage);
  }
  ConsoleStatus status(c.ui);
  // The archive dialog's rule for its destination; checked first so that a refusal stores nothing.
  if (flags.count("--archive")) {
    if (ArchiveRefusal refusal = CheckArchiveDestination(flags["--archive"]); refusal != ArchiveRefusal::None) {
      status.Refuse({ArchiveRefusalText(refusal)});
      return 1;
    }
  }
  OptionsOutcome outcome = SaveOptions(form);
  if (outcome.refusal != OptionsRefusal::None) {
    status.Refuse({OptionsRefusalText(outcome.refusal)});
    return 1;
  }
  bool written = outcome.written;
  if (flags.count("--archive")) {
    StoreArchiveDestination(flags["--archive"]);
    written = SaveSettings();
  }
  // The dialog closes whether or not its save worked (a later save writes the options); a
  // command says which. Its failure was told with the reason already, once.
  if (!written) {
    ReplyFailure(c, "マスター、オプションを保存できなかったよ。。。\r\n");
    c.ui.Reply(ShownOptions());
    return 1;
  }
  c.ui.Reply("オプション、保存したよ。\r\n" + ShownOptions());
  return 0;
}

}  // namespace pio
