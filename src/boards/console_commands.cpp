// `pio add-board` and `pio add-thread`: the registration dialogs' own logic, with the dialog's
// controls filled from the command line and the commander's share of the work (board list,
// lookups, title fetch) done in line, since no worker runs for a subcommand.
#include <cstdio>
#include <string>
#include <vector>

#include "app/console_commands.h"
#include "app/messages.h"
#include "app/runtime.h"
#include "boards/board_dialog.h"
#include "boards/board_jobs.h"
#include "boards/thread_dialog.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "store/board_list.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/tracked_list.h"
#include "ui/model.h"

namespace pio {
namespace {

using ui::Slot;

int Usage(const char* usage) {
  std::fprintf(stderr, "usage: %s\n", usage);
  return 1;
}

// A console has no dialog windows: give the UI model the dialog's controls.
void OpenForm(Slot slot, const ui::WindowSpec& form) {
  if (auto* model = dynamic_cast<ui::UiModel*>(&ui::TheUi())) model->CreateWindowFrom(slot, form);
}

// Start-up fetches the board table when there is none; so does a registration from here.
void EnsureBoardList() {
  if (platform::FileExists(DataPath(FOLDER_CACHE, "ita.bbs"))) return;
  AppendPaneLog(PANE_NAGATOYUKI, "板一覧を更新...");
  UpdateBoardList();
  AppendPaneLog(PANE_NAGATOYUKI, "完了\r\n");
}

bool FitsWordField(const std::string& word) { return FixedRecord::Fits(board_record::keywords[0], word); }

// Arguments arrive in the terminal's UTF-8; the program works in Shift_JIS. A character that
// Shift_JIS cannot hold would become "?" and change the meaning: refused.
bool ToSjis(const std::vector<std::string>& utf8, std::vector<std::string>& sjis) {
  sjis.clear();
  for (const std::string& a : utf8) {
    std::string s = platform::SjisFromUtf8(a);
    if (platform::Utf8FromSjis(s) != a) return false;
    sjis.push_back(s);
  }
  return true;
}

}  // namespace

int ConsoleAddBoard(const std::vector<std::string>& utf8_args) {
  static const char* const kUsage = "pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]";
  std::vector<std::string> args;
  if (!ToSjis(utf8_args, args)) return Usage(kUsage);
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
  EnsureBoardList();
  OpenForm(Slot::Ita, BoardDialogForm());
  ui::Ui& ui = ui::TheUi();
  ui.SetText(Slot::Ita, ita_dialog::kAddress, args[0]);
  for (std::size_t i = 0; i < keywords.size(); ++i) ui.SetText(Slot::Ita, ita_dialog::kKeywords[i], keywords[i]);
  for (std::size_t i = 0; i < ng_words.size(); ++i) ui.SetText(Slot::Ita, ita_dialog::kNgWords[i], ng_words[i]);
  LookUpBoardTitle(LoadBoardList().value_or(std::string()));

  if (!RegisterBoard()) return 1;
  AppendLog("【" + ui.GetText(Slot::Ita, ita_dialog::kBoardTitle) + "】の板、登録したよ。\r\n");
  return 0;
}

int ConsoleAddThread(const std::vector<std::string>& utf8_args) {
  std::vector<std::string> args;
  if (!ToSjis(utf8_args, args) || args.size() != 1 || args[0].empty()) return Usage("pio add-thread URL");

  CreateDataFolders();
  LoadTrackedList();
  ReconcileTrackedList();
  EnsureBoardList();
  OpenForm(Slot::Sure, ThreadDialogForm());
  ui::Ui& ui = ui::TheUi();
  ui.SetText(Slot::Sure, sure_dialog::kAddress, args[0]);
  FetchThreadTitle();

  if (!RegisterThread()) return 1;
  // The commander would save the list at its next periodic job; none runs here.
  SaveTrackedList();
  AppendLog("【" + ui.GetText(Slot::Sure, sure_dialog::kTitle) + "】、追跡するね。\r\n");
  return 0;
}

}  // namespace pio
