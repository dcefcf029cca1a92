// An archive request on its way to the commander. Each operation keeps its own thread message,
// so the commander writes the operation's own lines around the run.
#pragma once
#include <functional>
#include <memory>

#include "archive/archive_jobs.h"

namespace pio {

// Queues `request` on the commander, which runs it with `status` and hands the outcome to
// `then` (on the commander). False when no commander runs: nothing is run then.
bool QueueArchive(const ArchiveRequest& request, std::shared_ptr<StatusPort> status,
                  std::function<void(const ArchiveOutcome&)> then);

}  // namespace pio
