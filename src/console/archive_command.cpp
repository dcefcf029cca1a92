// `pio archive OPERATION`: the archive dialog's five operations as requests to the archive
// jobs. The run goes through the commander under the operation's own message; its status
// lines are the command's progress and its outcome the command's answer.
#include <memory>
#include <optional>

#include "app/archive_queue.h"
#include "archive/archive_jobs.h"
#include "command_steps.h"
#include "runtime/command_args.h"
#include "store/text.h"

namespace pio {
namespace {

const char* const kUsage =
    "pio archive [--dry-run] move-fallen | delete-short [20] | delete-skipped | delete-without-images | delete-word WORD";

// The request for the operation named in `args`; none, with the reason in `why`, when the
// arguments name no operation the dialog has.
std::optional<ArchiveRequest> RequestOf(const std::vector<std::string>& args, std::string& why) {
  why =
      "マスター、お片付けは move-fallen、delete-short、delete-skipped、delete-without-images、delete-word のどれかだよ。";
  if (args.empty()) return std::nullopt;
  const std::string& op = args[0];
  ArchiveRequest request;
  const char* const kNothingMore = "マスター、それには何も付けなくていいよ。";
  if (op == "move-fallen" || op == "delete-skipped" || op == "delete-without-images") {
    if (args.size() != 1) {
      why = kNothingMore;
      return std::nullopt;
    }
    request.op = op == "move-fallen"      ? ArchiveOp::MoveFallen
                 : op == "delete-skipped" ? ArchiveOp::DeleteSkipped
                                          : ArchiveOp::DeleteImageless;
    // The dialog's destination field shows the stored one.
    if (request.op == ArchiveOp::MoveFallen) request.destination = StoredArchiveDestination();
    return request;
  }
  // The dialog's limit is fixed: threads that fell before reply 20.
  if (op == "delete-short") {
    request.op = ArchiveOp::DeleteEarly;
    if (args.size() == 1 || (args.size() == 2 && args[1] == "20")) return request;
    why = "マスター、delete-short が消すのは20レス未満で落ちたスレだけなの。数は20しか選べないよ。";
    return std::nullopt;
  }
  if (op == "delete-word") {
    // An empty word matches every folder: from a command line that is a slip, never a wish.
    if (args.size() == 2 && !args[1].empty()) {
      request.op = ArchiveOp::DeleteByWord;
      request.word = args[1];
      return request;
    }
    why = "マスター、delete-word には、消すフォルダの名前に入っている言葉を1つ入れてね。";
  }
  return std::nullopt;
}

// The folder names, one a line, after a heading.
std::string Listed(const std::string& heading, const std::vector<std::string>& names) {
  std::string out = heading + "\r\n";
  for (const std::string& name : names) out += "・" + name + "\r\n";
  return out;
}

std::string Count(const std::vector<std::string>& names) {
  return NumberText(static_cast<std::int32_t>(names.size())) + "件";
}

}  // namespace

int ArchiveStep(CommandContext& c) {
  std::vector<std::string> args;
  std::string why;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  // --dry-run anywhere: say what would be done, change nothing.
  const bool dry_run = TakeFlag(args, "--dry-run");
  // Only the operation's place: a word to look for may start with anything.
  if (int refused = RefuseUnknownOption({args.empty() ? std::string() : args[0]}, kUsage)) return refused;
  std::optional<ArchiveRequest> request = RequestOf(args, why);
  if (!request) return RefuseInput(why, kUsage);
  request->dry_run = dry_run;
  auto status = std::make_shared<ConsoleStatus>(c.ui);
  // Refused before anything is queued, as the dialog's button refuses.
  if (ArchiveRefusal refusal = CheckArchiveRequest(*request); refusal != ArchiveRefusal::None) {
    status->Refuse({ArchiveRefusalText(refusal)});
    // The dialog shows where the folders go; here it is a setting of its own.
    if (refusal == ArchiveRefusal::DestinationMissing)
      status->Refuse({request->destination.empty()
                          ? "マスター、移動先がまだ決まってないよ。pio options --archive DIR で決めてね。"
                          : "移動先は pio options --archive DIR で変えられるよ。"});
    return 1;
  }
  const char* verb = request->op == ArchiveOp::MoveFallen ? "移動" : "削除";
  if (dry_run) {
    c.OnCommander([&c, request = *request, verb] {
      StatusPort quiet;
      ArchiveOutcome outcome = RunArchive(request, quiet);
      c.ui.Reply(
          Listed(std::string("（お試し）") + verb + "することになるフォルダ：" + Count(outcome.done), outcome.done) +
          "お試しだから、何も変えてないよ。\r\n");
    });
    return 0;
  }
  auto outcome = std::make_shared<ArchiveOutcome>();
  // Without a commander (the program is on its way out) nothing runs: the answer lists no folder.
  static_cast<void>(QueueArchive(*request, status, [outcome, status](const ArchiveOutcome& o) {
    *outcome = o;
    // A destination removed since the check above.
    if (o.refusal != ArchiveRefusal::None) status->Refuse({ArchiveRefusalText(o.refusal)});
  }));
  // The run ends with its "完了"; the answer lists what it did and what it could not do.
  c.finish = [&c, outcome, verb] {
    if (outcome->refusal != ArchiveRefusal::None) {
      c.status = 1;
      return;
    }
    c.reply.out += Listed(std::string(verb) + "したフォルダ：" + Count(outcome->done), outcome->done);
    // What it could not do is a failure: standard error, exit 1.
    if (!outcome->failed.empty())
      ReplyFailure(
          c, Listed(std::string("マスター、") + verb + "しきれなかったフォルダがあるよ：" + Count(outcome->failed),
                    outcome->failed));
  };
  return 0;
}

}  // namespace pio
