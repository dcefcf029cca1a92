// `pio archive OPERATION`: the archive dialog's five buttons. The dialog's own logic queues
// the operation on the commander; its status lines are the command's progress.
#include "archive/archive_dialog.h"
#include "archive/archive_jobs.h"
#include "command_steps.h"
#include "runtime/command_args.h"
#include "store/text.h"
#include "ui/dialog_layouts.h"

namespace pio {
namespace {

using ui::Slot;
namespace ad = archive_dialog;

const char* const kUsage =
    "pio archive [--dry-run] move-fallen | delete-short [20] | delete-skipped | delete-without-images | delete-word WORD";

// The button for the operation named in `args`, its word in `word`; 0 for none, with the
// reason in `why`.
int Button(const std::vector<std::string>& args, std::string& word, std::string& why) {
  why =
      "マスター、お片付けは move-fallen、delete-short、delete-skipped、delete-without-images、delete-word のどれかだよ。";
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

namespace {

ArchiveOp OpOf(int button) {
  switch (button) {
    case ad::kMove: return ArchiveOp::MoveFallen;
    case ad::kEarly: return ArchiveOp::DeleteEarly;
    case ad::kSkip: return ArchiveOp::DeleteSkipped;
    case ad::kWordRun: return ArchiveOp::DeleteByWord;
    default: return ArchiveOp::DeleteImageless;
  }
}

// The folder names, one a line, after a heading.
std::string Listed(const std::string& heading, const std::vector<std::string>& names) {
  std::string out = heading + "\r\n";
  for (const std::string& name : names) out += "・" + name + "\r\n";
  return out;
}

}  // namespace

int ArchiveStep(CommandContext& c) {
  std::vector<std::string> args;
  std::string word, why;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  // --dry-run anywhere: say what would be done, change nothing.
  const bool dry_run = TakeFlag(args, "--dry-run");
  int button = Button(args, word, why);
  if (button == 0) return RefuseInput(why, kUsage);
  const bool move = button == ad::kMove;
  const char* verb = move ? "移動" : "削除";
  c.ui.CreateWindowFrom(Slot::DatDown, ui::DatDownDialogSpec());
  InitArchiveDialog();
  if (dry_run) {
    // The move's destination is checked as the button would.
    if (move && !AcceptArchiveDestination(c.ui.GetText(Slot::DatDown, ad::kDestination))) return 1;
    ArchiveOp op = OpOf(button);
    c.OnCommander([&c, op, word, verb] {
      std::vector<std::string> names = ArchiveCandidates(op, word);
      c.ui.Reply(Listed(std::string("（お試し）") + verb + "することになるフォルダ：" +
                            NumberText(static_cast<std::int32_t>(names.size())) + "件",
                        names) +
                 "お試しだから、何も変えてないよ。\r\n");
    });
    return 0;
  }
  if (button == ad::kWordRun) c.ui.SetText(Slot::DatDown, ad::kWord, word);
  OnArchiveButton(button);
  // A refusal is a message box; a queued operation ends with its "完了" and what it did.
  c.finish = [&c, verb] {
    if (!c.reply.boxes.empty()) {
      c.status = 1;
      return;
    }
    ArchiveOutcome outcome = LastArchiveOutcome();
    c.reply.out +=
        Listed(std::string(verb) + "したフォルダ：" + NumberText(static_cast<std::int32_t>(outcome.done.size())) + "件",
               outcome.done);
    if (!outcome.failed.empty()) {
      c.reply.out += Listed(std::string("マスター、") + verb + "しきれなかったフォルダがあるよ：" +
                                NumberText(static_cast<std::int32_t>(outcome.failed.size())) + "件",
                            outcome.failed);
      c.status = 1;
    }
  };
  return 0;
}

}  // namespace pio
