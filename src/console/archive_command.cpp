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

// The button for the operation named in `args`, its word in `word`; 0 for none.
int Button(const std::vector<std::string>& args, std::string& word) {
  if (args.empty()) return 0;
  const std::string& op = args[0];
  if (op == "move-fallen" && args.size() == 1) return ad::kMove;
  // The dialog's limit is fixed: threads that fell before reply 20.
  if (op == "delete-short" && (args.size() == 1 || (args.size() == 2 && args[1] == "20"))) return ad::kEarly;
  if (op == "delete-skipped" && args.size() == 1) return ad::kSkip;
  if (op == "delete-without-images" && args.size() == 1) return ad::kImageless;
  // An empty word matches every folder: from a command line that is a slip, never a wish.
  if (op == "delete-word" && args.size() == 2 && !args[1].empty()) {
    word = args[1];
    return ad::kWordRun;
  }
  return 0;
}

}  // namespace

int ArchiveStep(CommandContext& c) {
  std::vector<std::string> args;
  std::string word;
  int button = SjisArgs(c.args, args) ? Button(args, word) : 0;
  if (button == 0) return UsageError(kUsage);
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
