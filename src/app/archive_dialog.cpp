#include "app/archive_dialog.h"

#include <atomic>
#include <memory>

#include "app/archive_queue.h"
#include "app/ui_status.h"
#include "archive/archive_jobs.h"
#include "archive/archive_paths.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

using ui::Slot;
namespace ad = archive_dialog;

// Changed by the main thread (a press) and the commander (an operation's end).
std::atomic<int> g_busy{0};

void JobDone() {
  // Never below zero: operations queued before the dialog was opened again (which starts the
  // count at 0) must not let a later close through while its own work is still queued.
  int n = g_busy.load();
  while (n > 0 && !g_busy.compare_exchange_weak(n, n - 1)) {
  }
}

int StatusLineOf(ArchiveOp op) {
  switch (op) {
    case ArchiveOp::MoveFallen: return ad::kMoveStatus;
    case ArchiveOp::DeleteEarly: return ad::kEarlyStatus;
    case ArchiveOp::DeleteSkipped: return ad::kSkipStatus;
    case ArchiveOp::DeleteByWord: return ad::kWordStatus;
    case ArchiveOp::DeleteImageless: return ad::kImagelessStatus;
  }
  return ad::kSkipStatus;
}

// Counts the operation before posting it, so its end can never come first; a post that
// fails (no commander) takes the count back, or the dialog could never close again.
void Queue(const ArchiveRequest& request) {
  g_busy.fetch_add(1);
  auto status = std::make_shared<UiStatus>(Slot::DatDown, StatusLineOf(request.op));
  if (!QueueArchive(request, status, [](const ArchiveOutcome&) { JobDone(); })) JobDone();
}

bool RequestOf(int control_id, ArchiveRequest& request) {
  switch (control_id) {
    case ad::kMove:
      request.op = ArchiveOp::MoveFallen;
      request.destination = ui::TheUi().GetText(Slot::DatDown, ad::kDestination);
      return true;
    case ad::kEarly: request.op = ArchiveOp::DeleteEarly; return true;
    case ad::kSkip: request.op = ArchiveOp::DeleteSkipped; return true;
    case ad::kWordRun:
      request.op = ArchiveOp::DeleteByWord;
      request.word = ui::TheUi().GetText(Slot::DatDown, ad::kWord);
      return true;
    case ad::kImageless: request.op = ArchiveOp::DeleteImageless; return true;
    default: return false;
  }
}

}  // namespace

void InitArchiveDialog() {
  g_busy.store(0);
  ui::TheUi().SetText(Slot::DatDown, ad::kDestination, StoredArchiveDestination());
}

void OnArchiveButton(int control_id) {
  ArchiveRequest request;
  if (!RequestOf(control_id, request)) return;
  if (ArchiveRefusal refusal = CheckArchiveRequest(request); refusal != ArchiveRefusal::None) {
    UiStatus().Tell({ArchiveRefusalText(refusal)});
    return;
  }
  Queue(request);
  if (request.op == ArchiveOp::MoveFallen) StoreArchiveDestination(request.destination);
}

void SetPickedArchiveFolder(const std::string& path) {
  if (path.empty()) return;
  ui::TheUi().SetText(Slot::DatDown, ad::kDestination, WithTrailingSeparator(path));
}

bool ArchiveDialogMayClose() {
  if (g_busy.load() > 0) {
    UiStatus().Tell({"マスター、命令実行中ですよ。終わるまで待ってください。"});
    return false;
  }
  return true;
}

int ArchiveBusyCount() { return g_busy.load(); }

}  // namespace pio
