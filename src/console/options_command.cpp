// `pio options`: the options dialog without its window. The flags fill the dialog's
// controls; "完了" then stores them with the dialog's own rules and messages.
#include <map>

#include "archive/archive_dialog.h"
#include "command_steps.h"
#include "maint/options_dialog.h"
#include "runtime/command_args.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "ui/dialog_layouts.h"

namespace pio {
namespace {

using ui::Slot;
namespace od = options_dialog;
namespace sl = settings_layout;

const char* const kUsage =
    "pio options [--handle H] [--trip T] [--love-call on|off] [--save-dat on|off] [--archive DIR]";

const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string Shown(const SettingsBlock& s) {
  bool love_call = s.U8(sl::love_call) == 1;
  return std::string("ラブコール：") + OnOff(love_call) + "\r\n" + "コテ：" + s.Text(sl::handle) + "\r\n" + "酉：" +
         s.Text(sl::trip) + "\r\n" + "datも保存：" + OnOff(s.U8(sl::write_raw_dat) == 1) + "\r\n" + "移動先：" +
         s.Text(sl::archive_folder) + "\r\n";
}

// "on" / "off" into `out`; false for anything else.
bool ParseOnOff(const std::string& text, bool& out) {
  if (text != "on" && text != "off") return false;
  out = text == "on";
  return true;
}

}  // namespace

int OptionsStep(CommandContext& c) {
  std::vector<std::string> args;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  std::map<std::string, std::string> flags;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (name != "--handle" && name != "--trip" && name != "--love-call" && name != "--save-dat" && name != "--archive")
      return RefuseInput("マスター、「" + name + "」って設定はピオには無いよ。", kUsage);
    if (i + 1 == args.size()) return RefuseInput("マスター、" + name + " の後に値を入れてね。", kUsage);
    if (!flags.emplace(name, args[i + 1]).second)
      return RefuseInput("マスター、" + name + " は1回だけにしてね。", kUsage);
  }
  bool love_call = false, save_dat = false;
  for (const char* name : {"--love-call", "--save-dat"}) {
    if (flags.count(name) && !ParseOnOff(flags[name], name == std::string("--love-call") ? love_call : save_dat))
      return RefuseInput(std::string("マスター、") + name + " は on か off で答えてね。", kUsage);
  }

  if (flags.empty()) {
    c.ui.Reply(Shown(Settings()));
    return 0;
  }

  c.ui.CreateWindowFrom(Slot::Option, ui::OptionDialogSpec());
  InitOptionsDialog();
  if (flags.count("--love-call")) {
    c.ui.SetChecked(Slot::Option, od::kLoveCall, love_call);
    OnLoveCallClicked();
  }
  if (flags.count("--handle") || flags.count("--trip")) {
    // The edits take input only while the love call is on.
    if (!c.ui.IsEnabled(Slot::Option, od::kHandle)) {
      c.ui.Reply("マスター、ラブコールがoffだと、コテと酉は入れられないよ。--love-call on も付けてね。\r\n");
      return 1;
    }
    if (flags.count("--handle")) c.ui.SetText(Slot::Option, od::kHandle, flags["--handle"]);
    if (flags.count("--trip")) c.ui.SetText(Slot::Option, od::kTrip, flags["--trip"]);
  }
  if (flags.count("--save-dat")) c.ui.SetChecked(Slot::Option, od::kRawDat, save_dat);
  // The archive dialog's rule for its destination; checked first so that a refusal stores nothing.
  if (flags.count("--archive") && !AcceptArchiveDestination(flags["--archive"])) return 1;
  if (!SaveOptions()) return 1;
  if (flags.count("--archive"))
    ChangeSettings([&](SettingsBlock& s) { s.SetText(sl::archive_folder, flags["--archive"]); });
  // The dialog closes whether or not its save worked (a later save writes the options); a
  // command says which. Its failure was told with the reason already, once. Run on its own in
  // a fresh folder, nothing has made Cache\ yet.
  CreateDataFolders();
  if (!SaveSettings()) {
    c.ui.Reply("マスター、オプションを保存できなかったよ。。。\r\n" + Shown(Settings()));
    return 1;
  }
  c.ui.Reply("オプション、保存したよ。\r\n" + Shown(Settings()));
  return 0;
}

}  // namespace pio
