#include "app/thread_dialog.h"

#include <atomic>
#include <optional>
#include <string>

#include "app/ui_status.h"
#include "boards/thread_registration.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;

std::string DialogText(int id) { return ui::TheUi().GetText(Slot::Sure, id); }
void SetDialogText(int id, const std::string& text) { ui::TheUi().SetText(Slot::Sure, id, text); }

// The number of the latest change of the address. The commander reads the box when it handles
// a title request, so a request with a later one queued behind it would only fetch what the
// later one fetches: typing an address queues a request per key, and each of them found the
// finished address and fetched it again.
std::atomic<std::uintptr_t> g_address_changes{0};

}  // namespace

void OnThreadDialogOpened() {
  if (ThisProgram().debug_mode) SetDialogText(sure_dialog::kAddress, kExampleThreadUrl);
}

void OnThreadAddressChanged() {
  PostToWorker(Worker::NagatoYuki, TM_FETCH_THREAD_TITLE, g_address_changes.fetch_add(1) + 1);
}

void FetchThreadTitle(std::uintptr_t change) {
  if (change != 0 && change != g_address_changes.load()) return;  // a later change's request follows
  const std::string address = DialogText(sure_dialog::kAddress);
  SetDialogText(sure_dialog::kTitle, "");
  // An incomplete address leaves the board title as it was; it is never registered.
  std::optional<ThreadTitle> found = LookUpThreadTitle(address);
  if (!found) return;
  if (!found->title.empty()) SetDialogText(sure_dialog::kTitle, found->title);
  SetDialogText(sure_dialog::kBoardTitle, found->board_title);
}

bool OnThreadRegisterClicked() {
  ThreadRequest request;
  request.address = DialogText(sure_dialog::kAddress);
  request.names.title = DialogText(sure_dialog::kTitle);
  request.names.board_title = DialogText(sure_dialog::kBoardTitle);
  UiStatus status;
  const ThreadOutcome outcome = RegisterThread(request, status);
  if (const Notice notice = ThreadOutcomeNotice(outcome); !notice.text.empty()) status.Tell(notice);
  return outcome == ThreadOutcome::Registered;
}

}  // namespace pio
