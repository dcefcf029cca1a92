// `pio add-board` and `pio add-thread`: the registration dialogs' own logic, with the dialog's
// controls filled from the command line. As in the dialogs, the commander does its share
// (board list, lookups, title fetch) through its messages; the press on "登録！" follows
// once it is done.
#include "boards/console_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "boards/board_dialog.h"
#include "boards/board_jobs.h"
#include "boards/thread_dialog.h"
#include "net/url_forms.h"
#include "platform/fs.h"
#include "runtime/command_args.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "ui/model.h"

namespace pio {
namespace {

using ui::Slot;

// A console has no dialog windows: give the UI model the dialog's controls.
void OpenForm(Slot slot, const ui::WindowSpec& form) {
  if (auto* model = dynamic_cast<ui::UiModel*>(&ui::TheUi())) model->CreateWindowFrom(slot, form);
}

bool HaveBoardList() { return platform::FileExists(DataPath(FOLDER_CACHE, "ita.bbs")); }

bool FitsWordField(const std::string& word) { return FixedRecord::Fits(board_record::keywords[0], word); }

}  // namespace

int ConsoleAddBoard(const std::vector<std::string>& utf8_args, ConsoleThen& then) {
  static const char* const kUsage = "pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]";
  std::vector<std::string> args;
  if (!SjisArgs(utf8_args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  if (args.empty() || args[0].empty() || args[0] == "--ng") return RefuseInput("マスター、板のURLを入れてね。", kUsage);
  std::vector<std::string> keywords, ng_words;
  bool in_ng = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ng" && !in_ng) {
      in_ng = true;
      continue;
    }
    const char* what = in_ng ? "NGワード" : "キーワード";
    if (args[i].empty()) return RefuseInput(std::string("マスター、空っぽの") + what + "は使えないよ。", kUsage);
    // The dialog's edits take 30 bytes; a longer word would be stored cut and match more.
    if (!FitsWordField(args[i])) return RefuseInput(std::string(what) + "は全角15文字（30バイト）までだよ。", kUsage);
    (in_ng ? ng_words : keywords).push_back(args[i]);
  }
  if (keywords.empty()) return RefuseInput("マスター、キーワードを1つは入れてね。", kUsage);
  if (keywords.size() > 4) return RefuseInput("マスター、キーワードは4つまでだよ。", kUsage);
  if (in_ng && ng_words.empty()) return RefuseInput("マスター、--ng の後にNGワードを入れてね。", kUsage);
  if (ng_words.size() > 2) return RefuseInput("マスター、NGワードは2つまでだよ。", kUsage);

  CreateDataFolders();
  OpenForm(Slot::Ita, BoardDialogForm());
  ui::Ui& ui = ui::TheUi();
  ui.SetText(Slot::Ita, ita_dialog::kAddress, args[0]);
  for (std::size_t i = 0; i < keywords.size(); ++i) ui.SetText(Slot::Ita, ita_dialog::kKeywords[i], keywords[i]);
  for (std::size_t i = 0; i < ng_words.size(); ++i) ui.SetText(Slot::Ita, ita_dialog::kNgWords[i], ng_words[i]);
  // Without a board table (a first run) the dialog's "ReLoad" fetches one before the lookup.
  if (HaveBoardList()) {
    OnBoardDialogOpened();
    OnBoardAddressChanged();
  } else {
    ReloadBoardList();
  }
  then = [] {
    // Without a table every address looks wrong: say why instead.
    if (!HaveBoardList()) {
      OnBoardDialogClosing();
      AppendLog(LastBoardListUpdate() == BoardListUpdate::NotSaved
                    ? "マスター、板一覧を保存できなかったから、板を確かめられないよ。。。\r\n"
                    : "マスター、板一覧を取ってこれなかったから、板を確かめられないよ。。。\r\n");
      return 1;
    }
    bool registered = RegisterBoard();
    OnBoardDialogClosing();
    if (!registered) return 1;
    AppendLog("【" + ui::TheUi().GetText(Slot::Ita, ita_dialog::kBoardTitle) + "】の板、登録したよ。\r\n");
    return 0;
  };
  return 0;
}

int ConsoleAddThread(const std::vector<std::string>& utf8_args, ConsoleThen& then) {
  static const char* const kUsage = "pio add-thread [--force] URL";
  std::vector<std::string> args;
  if (!SjisArgs(utf8_args, args)) return RefuseInput(kUnreadableArgs, kUsage);
  // --force answers the dialog's "強制登録する?" with Yes.
  const bool force = TakeFlag(args, "--force");
  if (args.empty() || args[0].empty()) return RefuseInput("マスター、スレのURLを入れてね。", kUsage);
  if (args.size() > 1) return RefuseInput("マスター、スレのURLは1つずつ入れてね。", kUsage);
  // What a browser shows (".../l50", ".../1-100", no final slash) names the same thread:
  // registered under the plain address, so it is found tracked and titled from its first post.
  std::optional<std::string> address = ThreadUrlOfBrowserForm(args[0]);
  if (!address)
    return RefuseInput("マスター、それはスレのURLに見えないよ。http://～/test/read.cgi/板/スレ番号/ の形で入れてね。",
                       kUsage);

  CreateDataFolders();
  // The title fetch finds the thread's board in the board table: fetched first on a first run.
  if (!HaveBoardList()) PostToWorker(Worker::NagatoYuki, TM_UPDATE_BOARD_TABLE);
  OpenForm(Slot::Sure, ThreadDialogForm());
  ui::TheUi().SetText(Slot::Sure, sure_dialog::kAddress, *address);
  OnThreadAddressChanged();
  then = [force] {
    auto* model = dynamic_cast<ui::UiModel*>(&ui::TheUi());
    if (force && model) model->SetBoxAnswer(ui::ID_YES);
    bool registered = RegisterThread();
    if (force && model) model->SetBoxAnswer(0);
    if (!registered) return 1;
    AppendLog("【" + ui::TheUi().GetText(Slot::Sure, sure_dialog::kTitle) + "】、追跡するね。\r\n");
    return 0;
  };
  return 0;
}

}  // namespace pio
