// `pio add-board`, `pio add-thread` and `pio reload-boards`: the arguments make the board
// jobs' requests. The commander does the share it does for the dialogs and the menu (the
// board table, the thread's title) under the same messages; the registration follows on the
// main thread once that is done.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/board_queue.h"
#include "boards/board_jobs.h"
#include "boards/board_registration.h"
#include "boards/thread_registration.h"
#include "command_steps.h"
#include "net/url_forms.h"
#include "platform/fs.h"
#include "runtime/command_args.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_list.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/records.h"

namespace pio {
namespace {

bool HaveBoardList() { return platform::FileExists(DataPath(FOLDER_CACHE, "ita.bbs")); }

bool FitsWordField(const std::string& word) { return BoardRecord::WordFits(word); }

// The form `args` (Shift_JIS, after "add-board") fill; nothing, with the reason in `why`, when
// they fill none.
std::optional<BoardForm> BoardFormOf(const std::vector<std::string>& args, std::string& why) {
  if (args.empty() || args[0].empty() || args[0] == "--ng") {
    why = "マスター、板のURLを入れてね。";
    return std::nullopt;
  }
  BoardForm form;
  form.address = args[0];
  std::size_t keywords = 0, ng_words = 0;
  bool in_ng = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ng" && !in_ng) {
      in_ng = true;
      continue;
    }
    const char* what = in_ng ? "NGワード" : "キーワード";
    if (args[i].empty()) {
      why = std::string("マスター、空っぽの") + what + "は使えないよ。";
      return std::nullopt;
    }
    // The dialog's edits take 30 bytes; a longer word would be stored cut and match more.
    if (!FitsWordField(args[i])) {
      why = std::string(what) + "は全角15文字（30バイト）までだよ。";
      return std::nullopt;
    }
    std::size_t& count = in_ng ? ng_words : keywords;
    if (in_ng && count < form.ng_words.size()) form.ng_words[count] = args[i];
    if (!in_ng && count < form.keywords.size()) form.keywords[count] = args[i];
    ++count;
  }
  if (keywords == 0) why = "マスター、キーワードを1つは入れてね。";
  else if (keywords > 4) why = "マスター、キーワードは4つまでだよ。";
  else if (in_ng && ng_words == 0) why = "マスター、--ng の後にNGワードを入れてね。";
  else if (ng_words > 2) why = "マスター、NGワードは2つまでだよ。";
  else return form;
  return std::nullopt;
}

void Refuse(ConsoleUi& ui, const Notice& notice) { ConsoleStatus(ui).Refuse(notice); }

}  // namespace

int AddBoardStep(CommandContext& c) {
  static const char* const kUsage = "pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]";
  std::vector<std::string> args;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  if (int refused = RefuseUnknownOption(args, kUsage, {"--ng"})) return refused;
  std::string why;
  std::optional<BoardForm> form = BoardFormOf(args, why);
  if (!form) return RefuseInput(why, kUsage);

  CreateDataFolders();
  // Without a board table (a first run) one is fetched before the lookup.
  auto update = std::make_shared<std::optional<BoardListUpdate>>();
  if (!HaveBoardList()) QueueBoardListUpdate([update](BoardListUpdate u) { *update = u; });
  c.then = [&c, form = *form, update]() mutable {
    // Without a table every address looks wrong: say why instead.
    if (!HaveBoardList()) {
      Refuse(c.ui, {update->value_or(BoardListUpdate::NotFetched) == BoardListUpdate::NotSaved
                        ? "マスター、板一覧を保存できなかったから、板を確かめられないよ。。。"
                        : "マスター、板一覧を取ってこれなかったから、板を確かめられないよ。。。"});
      return 1;
    }
    form.title = BoardTitleIn(LoadBoardList().value_or(std::string()), form.address).value_or(std::string());
    const BoardOutcome outcome = RegisterBoard(form);
    if (!outcome.registered()) {
      Refuse(c.ui, BoardRefusalNotice(outcome.refusal));
      return 1;
    }
    AppendLog("【" + form.title + "】の板、登録したよ。\r\n");
    return 0;
  };
  return 0;
}

int AddThreadStep(CommandContext& c) {
  static const char* const kUsage = "pio add-thread [--force] URL";
  std::vector<std::string> args;
  if (!SjisArgs(c.args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  ThreadRequest request;
  request.force = TakeFlag(args, "--force");
  if (int refused = RefuseUnknownOption(args, kUsage)) return refused;
  if (args.empty() || args[0].empty()) return RefuseInput("マスター、スレのURLを入れてね。", kUsage);
  if (args.size() > 1) return RefuseInput("マスター、スレのURLは1つずつ入れてね。", kUsage);
  // What a browser shows (".../l50", ".../1-100", no final slash) names the same thread:
  // registered under the plain address, so it is found tracked and titled from its first post.
  std::optional<std::string> address = ThreadUrlOfBrowserForm(args[0]);
  if (!address)
    return RefuseInput("マスター、それはスレのURLに見えないよ。http://～/test/read.cgi/板/スレ番号/ の形で入れてね。",
                       kUsage);
  request.address = *address;

  CreateDataFolders();
  // The title lookup finds the thread's board in the board table: fetched first on a first run.
  if (!HaveBoardList()) PostToWorker(Worker::NagatoYuki, TM_UPDATE_BOARD_TABLE);
  auto names = std::make_shared<std::optional<ThreadTitle>>();
  QueueThreadTitle(request.address, [names](const std::optional<ThreadTitle>& found) { *names = found; });
  c.then = [&c, request, names]() mutable {
    if (*names) request.names = **names;
    ConsoleStatus status(c.ui);
    const ThreadOutcome outcome = RegisterThread(request, status);
    if (outcome != ThreadOutcome::Registered) {
      Refuse(c.ui, ThreadOutcomeNotice(outcome));
      return 1;
    }
    AppendLog("【" + request.names.title + "】、追跡するね。\r\n");
    return 0;
  };
  return 0;
}

int ReloadBoardsStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio reload-boards");
  // Run on its own in a fresh folder, nothing has made Cache\ yet for the board list.
  CreateDataFolders();
  // The menu item's log line, then its job.
  AppendLog("板移転の処理\r\n");
  auto update = std::make_shared<std::optional<BoardListUpdate>>();
  if (!QueueBoardMoves([update](BoardListUpdate u) { *update = u; })) return 1;
  // Whether the commander's fetch brought a board table: a failed one left ita.bbs as it was.
  c.finish = [&c, update] {
    switch (update->value_or(BoardListUpdate::NotFetched)) {
      case BoardListUpdate::Updated: c.reply.out += "板一覧を読み直して、移転した板も追いかけたよ。\r\n"; return;
      case BoardListUpdate::NotSaved: ReplyFailure(c, "マスター、板一覧を保存できなかったよ。。。\r\n"); return;
      case BoardListUpdate::NotFetched:
        ReplyFailure(c, "マスター、板一覧を取ってこれなかったよ。。。前の板一覧はそのまま残してあるね。\r\n");
    }
  };
  return 0;
}

}  // namespace pio
