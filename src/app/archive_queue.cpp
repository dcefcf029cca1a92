/*
 * Each archive operation is posted to the commander under its own thread message, carrying a
 * closure that runs the request against the shared status port and then passes the outcome to the
 * optional continuation.
 */
#include "app/archive_queue.h"

#include <utility>

#include "runtime/messages.h"
#include "runtime/runtime.h"

namespace pio {
namespace {

unsigned MessageOf(ArchiveOp op) {
  switch (op) {
    case ArchiveOp::MoveFallen: return TM_MOVE_DAT_FALLEN;
    case ArchiveOp::DeleteEarly: return TM_DELETE_EARLY_FALLEN;
    case ArchiveOp::DeleteSkipped: return TM_DELETE_SKIPPED;
    case ArchiveOp::DeleteByWord: return TM_DELETE_BY_WORD;
    case ArchiveOp::DeleteImageless: return TM_DELETE_IMAGELESS;
  }
  // Reached only for a value outside the five listed operations; such a request travels under the
  // skipped-file message.
  return TM_DELETE_SKIPPED;
}

}  // namespace

bool QueueArchive(const ArchiveRequest& request, std::shared_ptr<StatusPort> status,
                  std::function<void(const ArchiveOutcome&)> then) {
  return PostCallToWorker(Worker::NagatoYuki, MessageOf(request.op),
                          [request, status = std::move(status), then = std::move(then)] {
                            ArchiveOutcome outcome = RunArchive(request, *status);
                            if (then) then(outcome);
                          });
}

}  // namespace pio
