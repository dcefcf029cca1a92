// The table of console commands and the steps that are one menu item each.
#include <memory>
#include <optional>
#include <vector>

#include "app/maint_queue.h"
#include "archive/catalogue.h"
#include "boards/board_jobs.h"
#include "command_steps.h"
#include "maint/maint_jobs.h"
#include "maint/ng_filter.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "runtime/command_args.h"
#include "store/data_file.h"

namespace pio {
namespace {

// Refuses any argument; otherwise the exit status is whatever ConsoleUpdateNg returns, with no
// `finish` of its own.
int UpdateNgStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio update-ng");
  return ConsoleUpdateNg();
}

// Board moves need the board table on disk; `said` is the answer when it is there.
void AnswerWithBoardTable(CommandContext& c, const char* missing, const char* said) {
  // `finish` runs on the caller's thread after the commander has run everything queued, so this
  // check sees the disk after ApplyBoardMoves. Capturing `c` by reference holds because RunCommand
  // keeps the context alive until it calls `finish`, and the two texts are string literals.
  c.finish = [&c, missing, said] {
    if (platform::FileExists(DataPath(FOLDER_CACHE, "ita.bbs"))) c.reply.out += said;
    else ReplyFailure(c, missing);
  };
}

int FollowMovesStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio follow-moves");
  // False means no commander runs: the step ends with status 1 and sets no `finish`, so nothing
  // more is answered.
  if (!c.OnCommander([] { ApplyBoardMoves(); })) return 1;
  // This is set only after the moves are queued, so the answer depends on the table's presence
  // once they have run.
  AnswerWithBoardTable(c, "マスター、板一覧が無いから、移転先がわからないよ。先に reload-boards してね。\r\n",
                       "移転した板、追いかけたよ。\r\n");
  return 0;
}

// The catalogue's path goes to standard output on its own line, so a script can open it.
int CatalogueStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio catalogue");
  std::string path;
  // ConsoleCatalogue fills `path`, which is printed only when it returns 0.
  int status = ConsoleCatalogue(path, c.resident);
  // `path` is copied because the local dies when the step returns. It goes back to Shift_JIS with
  // CR LF because RunCommand converts `reply.out` to UTF-8 and drops each CR.
  if (status == 0) c.finish = [&c, path] { c.reply.out += platform::SjisFromUtf8(path) + "\r\n"; };
  return status;
}

int CheckUpdateStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio check-update");
  // None: the check never ran (the commander was leaving).
  auto reply = std::make_shared<std::optional<VersionReply>>();
  static_cast<void>(QueueVersionCheck([reply](const VersionReply& r) { *reply = r; }));
  // What the main window does with the reply, on the main thread.
  c.then = [&c, reply] {
    if (!*reply) return 0;
    const VersionReply& r = **reply;
    ConsoleStatus user(c.ui);
    // The refusal reaches `reply.err` through ConsoleStatus::Refuse and the UI's Error, because
    // the main thread was marked as answering.
    if (r.kind == VersionReply::Kind::NotAReply) user.Refuse({kNoVersionReplyText, kPioTitle, true});
    if (r.kind != VersionReply::Kind::Reply) return 0;
    // The offer is declined (the console answers no box), so this program never closes for it.
    static_cast<void>(OfferUpdate(r.version, r.message, user));
    LogDownloadUrl(r);
    return 0;
  };
  c.finish = [&c, reply] {
    // An empty slot falls back to a default-constructed VersionReply's kind.
    const VersionReply::Kind kind = reply->value_or(VersionReply{}).kind;
    if (kind == VersionReply::Kind::Unreached)
      ReplyFailure(c, "マスター、バージョン情報を取ってこれなかったよ。。。\r\n");
    // Any kind other than Reply ends with status 1. Only Unreached adds a failure line, since
    // NotAReply was already refused in `then`.
    if (kind != VersionReply::Kind::Reply) {
      c.status = 1;
      return;
    }
    // Only the Windows program can swap its own executable.
    if (IsNewerVersion((*reply)->version))
      c.reply.out += "このピオは自分では入れ替わらないから、新しいのはマスターが入れてね。\r\n";
  };
  return 0;
}

// New commands: one line each, in the order of `pio --help`.
const std::vector<Command> kCommands = {
    {"list", "pio list boards|threads|cache", "what the main list shows in that view, numbered, with the count", true,
     ListStep},
    {"remove", "pio remove boards|threads|cache N | pio remove threads|cache URL",
     "delete line N of that list, or the line of that thread, as the Delete button does: boards drops a board "
     "from the search; threads drops a thread's registration and ends its tracking; cache ends a thread's tracking "
     "(pio remove cache URL stops tracking a thread); an ended thread's page is written a last time at its next "
     "visit",
     true, RemoveStep},
    {"add-board", "pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]",
     "register a board to search for new threads", true, AddBoardStep},
    {"add-thread", "pio add-thread [--force] URL",
     "track a thread; one already tracked or skipped is refused unless --force, which registers it anew in "
     "place of its record (its saved folder kept)",
     true, AddThreadStep},
    {"reload-boards", "pio reload-boards", "fetch the board table again, then follow board moves", true,
     ReloadBoardsStep},
    {"follow-moves", "pio follow-moves", "point the records of moved boards at their new address", true,
     FollowMovesStep},
    {"options", kOptionsUsage, "show the options, or change them as the options dialog does", true, OptionsStep},
    {"archive",
     "pio archive [--dry-run] move-fallen | delete-short [20] | delete-skipped | delete-without-images | "
     "delete-word WORD",
     "tidy Save/ as the archive dialog's five buttons do and list the folders moved or deleted (--dry-run: "
     "only list them)",
     true, ArchiveStep},
    {"update-ng", "pio update-ng", "register the sizes of the pictures in NG/", true, UpdateNgStep},
    {"check-update", "pio check-update", "ask whether a newer version exists (never replaces itself)", true,
     CheckUpdateStep},
    {"catalogue", "pio catalogue", "rebuild Save/index.html, the catalogue of every saved thread, and print its path",
     false, CatalogueStep},
    {"search",
     "pio search WORDS... [--board B] [--title T] [--name N] [--id ID] [--since DATE] [--until DATE] "
     "[--state live|fallen|skipped] [--limit N] [--json]",
     "find saved posts holding every word (-WORD: without it, \"A B\": as written; any run of characters "
     "matches, full-/half-width and case alike), list them and write Save/search.html; exit 1 when none",
     false, SearchStep},
    {"about", "pio about", "name and version", false, AboutStep},
    {"status", "pio status", "whether a resident runs here, since when, and what it is doing", false, StatusStep},
    {"alerts", "pio alerts",
     "the recent alerts: replies to your posts, alert words, threads near their end or fallen, "
     "next parts found",
     false, AlertsStep},
};

}  // namespace

// The words go through RefuseInput with the command's usage line, and its result is the step's
// exit status.
int RefuseExtraArgs(const char* usage) {
  return RefuseInput("マスター、このコマンドには何も付けなくていいよ。", usage);
}

// The text is converted like `Utf8Lines` in the host. `reply.err` holds UTF-8 with LF ends, unlike
// `reply.out`, which RunCommand converts from Shift_JIS afterwards.
void ReplyFailure(CommandContext& c, const std::string& sjis) {
  std::string utf8;
  for (char ch : platform::Utf8FromSjis(sjis))
    if (ch != '\r') utf8 += ch;
  c.reply.err += utf8;
  c.status = 1;
}

// This reason has no CR LF ending of its own.
const char* const kUnknownView = "マスター、リストは boards、threads、cache のどれかだよ。";

// The table is returned in place. FindCommand scans it and takes the first entry whose name
// matches.
const std::vector<Command>& Commands() { return kCommands; }

}  // namespace pio
