// `pio archive OPERATION`: the archive dialog's five buttons. The dialog's own logic queues
// the operation on the commander; its status lines are the command's progress.
#include "app/console_commands.h"
#include "archive/archive_dialog.h"
#include "command_steps.h"
#include "ui/dialog_layouts.h"

namespace pio {
namespace {

using ui::Slot;
namespace ad = archive_dialog;

const char* const kUsage =
    "pio archive move-fallen | delete-short [20] | delete-skipped | delete-without-images | delete-word WORD";

// The button for the operation named in `args`, its word in `word`; 0 for none, with the
// reason in `why`.
int Button(const std::vector<std::string>& args, std::string& word, std::string& why) {
  why = "マスター、お片付けは move-fallen、delete-short、delete-skipped、delete-without-images、delete-word のどれかだよ。";
  if (args.empty()) return 0;
  const std::string& op = args[0];
  const char* const kNothingMore = "マスター、それには何も付けなくていいよ。";
  if (op == "move-fallen" || op == "delete-skipped" || op == "delete-without-images") {
    if (args.size() != 1) {
      why = kNothingMore;
      return 0;
    }
    return op == "move-fallen" ? ad::kMove : op == "delete-skipped" ? ad::kSkip : ad::kImageless;
  }
  // The dialog's limit is fixed: threads that fell before reply 20.
  if (op == "delete-short") {
    if (args.size() == 1 || (args.size() == 2 && args[1] == "20")) return ad::kEarly;
    why = "マスター、delete-short が消すのは20レス未満で落ちたスレだけなの。数は20しか選べないよ。";
    return 0;
  }
  if (op == "delete-word") {
    // An empty word matches every folder: from a command line that is a slip, never a wish.
    if (args.size() == 2 && !args[1].empty()) {
      word = args[1];
      return ad::kWordRun;
    }
    why = "マスター、delete-word には、消すフォルダの名前に入っている言葉を1つ入れてね。";
  }
  return 0;
}

}  // namespace

int ArchiveStep(CommandContext& c) {
  std::vector<std::string> args;
  std::string word, why;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  int button = Button(args, word, why);
  if (button == 0) return RefuseInput(why, kUsage);
  c.ui.CreateWindowFrom(Slot::DatDown, ui::DatDownDialogSpec());
  InitArchiveDialog();
  if (button == ad::kWordRun) c.ui.SetText(Slot::DatDown, ad::kWord, word);
  OnArchiveButton(button);
  // A refusal is a message box; a queued operation ends with its "完了".
  c.finish = [&c] {
    if (!c.reply.boxes.empty()) c.status = 1;
  };
  return 0;
}

}  // namespace pio
