/*
 * Logs the check, then queues TM_VERSION_CHECK to NagatoYuki, bare or with a closure that hands
 * CheckVersion's reply to `then`.
 */
#include "app/maint_queue.h"

#include <utility>

#include "runtime/messages.h"
#include "runtime/runtime.h"

namespace pio {

bool QueueVersionCheck(std::function<void(const VersionReply&)> then) {
  AppendLog("バージョンアップチェック\r\n");
  if (!then) return PostToWorker(Worker::NagatoYuki, TM_VERSION_CHECK);
  return PostCallToWorker(Worker::NagatoYuki, TM_VERSION_CHECK, [then = std::move(then)] { then(CheckVersion()); });
}

}  // namespace pio
