#include "app/board_dialog.h"

#include "app/ui_status.h"
#include "boards/board_registration.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;

std::string DialogText(int id) { return ui::TheUi().GetText(Slot::Ita, id); }

void AskCommander(unsigned msg) { PostToWorker(Worker::NagatoYuki, msg); }

BoardForm FormOfDialog() {
  using namespace ita_dialog;
  BoardForm form;
  form.address = DialogText(kAddress);
  form.title = DialogText(kBoardTitle);
  for (int i = 0; i < 4; ++i) form.keywords[i] = DialogText(kKeywords[i]);
  for (int i = 0; i < 2; ++i) form.ng_words[i] = DialogText(kNgWords[i]);
  return form;
}

}  // namespace

void OnBoardDialogOpened() { AskCommander(TM_LOAD_BOARD_LIST); }

void OnBoardAddressChanged() { AskCommander(TM_FIND_BOARD_TITLE); }

void ReloadBoardList() {
  // The commander handles its queue in order, so the lookup runs on the rebuilt list.
  AskCommander(TM_UPDATE_BOARD_TABLE);
  AskCommander(TM_FREE_BOARD_LIST);
  AskCommander(TM_LOAD_BOARD_LIST);
  AskCommander(TM_FIND_BOARD_TITLE);
}

void OnBoardDialogClosing() { AskCommander(TM_FREE_BOARD_LIST); }

bool OnBoardRegisterClicked() {
  const BoardOutcome outcome = RegisterBoard(FormOfDialog());
  // A record that could not be written was logged with its reason: no box for it.
  if (const Notice notice = BoardRefusalNotice(outcome.refusal); !notice.text.empty()) UiStatus().Tell(notice);
  return outcome.registered();
}

void ShowBoardTitle(const std::string& board_list) {
  if (std::optional<std::string> title = BoardTitleIn(board_list, DialogText(ita_dialog::kAddress)))
    ui::TheUi().SetText(Slot::Ita, ita_dialog::kBoardTitle, *title);
}

}  // namespace pio
