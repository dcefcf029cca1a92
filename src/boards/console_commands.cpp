// `pio add-board` and `pio add-thread`: the registration dialogs' own logic, with the dialog's
// controls filled from the command line. As in the dialogs, the commander does its share
// (board list, lookups, title fetch) through its messages; the press on "登録！" follows
// once it is done.
#include <string>
#include <vector>

#include "app/console_commands.h"
#include "app/messages.h"
#include "app/runtime.h"
#include "boards/board_dialog.h"
#include "boards/thread_dialog.h"
#include "platform/fs.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "ui/model.h"

namespace pio {
namespace {

using ui::Slot;

int Usage(const char* usage) {
  CommandError(std::string("usage: ") + usage + "\n");
  return 1;
}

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
  if (!SjisArgs(utf8_args, args)) return Usage(kUsage);
  std::vector<std::string> keywords, ng_words;
  bool in_ng = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ng" && !in_ng) {
      in_ng = true;
      continue;
    }
    // The dialog's edits take 30 bytes; a longer word would be stored cut and match more.
    if (args[i].empty() || !FitsWordField(args[i])) return Usage(kUsage);
    (in_ng ? ng_words : keywords).push_back(args[i]);
  }
  if (args.empty() || keywords.empty() || keywords.size() > 4 || ng_words.size() > 2 || (in_ng && ng_words.empty()))
    return Usage(kUsage);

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
    bool registered = RegisterBoard();
    OnBoardDialogClosing();
    if (!registered) return 1;
    AppendLog("【" + ui::TheUi().GetText(Slot::Ita, ita_dialog::kBoardTitle) + "】の板、登録したよ。\r\n");
    return 0;
  };
  return 0;
}

int ConsoleAddThread(const std::vector<std::string>& utf8_args, ConsoleThen& then) {
  std::vector<std::string> args;
  if (!SjisArgs(utf8_args, args) || args.size() != 1 || args[0].empty()) return Usage("pio add-thread URL");

  CreateDataFolders();
  // The title fetch finds the thread's board in the board table: fetched first on a first run.
  if (!HaveBoardList()) PostToWorker(Worker::NagatoYuki, TM_UPDATE_BOARD_TABLE);
  OpenForm(Slot::Sure, ThreadDialogForm());
  ui::TheUi().SetText(Slot::Sure, sure_dialog::kAddress, args[0]);
  OnThreadAddressChanged();
  then = [] {
    if (!RegisterThread()) return 1;
    AppendLog("【" + ui::TheUi().GetText(Slot::Sure, sure_dialog::kTitle) + "】、追跡するね。\r\n");
    return 0;
  };
  return 0;
}

}  // namespace pio
