// Linked files that failed for a passing reason, tried again at the thread's later visits
// until they come (or fail for good, or have had their tries), so that a busy uploader costs
// no picture. A file that comes later is saved under the name it would have had and its link
// becomes what a smooth first try writes.
#pragma once
#include <string>
#include <vector>

#include "store/pending_links.h"
#include "store/thread_files.h"
#include "store/tracked_thread.h"

namespace pio {

// Tries again after the first failure; the last one failing ends the link's retries.
constexpr int kLinkRetries = 5;
// How many pending links one visit tries again at most (never two on one host).
constexpr int kLinkRetriesPerVisit = 3;
// Program seconds to wait after the first failure and after each failed retry.
constexpr std::int64_t kLinkRetryWaitS[kLinkRetries] = {5 * 60, 30 * 60, 2 * 3600, 6 * 3600, 24 * 3600};

// Adds the links a conversion left pending (their first wait set from now). Called before the
// record holding their posts is written: a kill between leaves entries for posts the record
// lacks, which are dropped when the list is next brought in line with the record.
void AddPendingLinks(const ThreadFiles& files, std::vector<PendingLink> links);

// Brings `links` in line with `body`: an entry whose link the body already shows as come (a
// kill came between the record's write and the list's) is done, and the entries after it in
// its post move by the markup's growth; an entry whose failed link is nowhere is dropped.
// True when the list changed.
bool ReconcilePendingLinks(std::vector<PendingLink>& links, const std::string& body);

// After a visit's own work: tries again the links that are due, a few per visit and one per
// host, within the visit's budget; each one that comes is written into the record, then the
// list; the page is rewritten once at the end when any came.
void RetryPendingLinks(const ThreadFiles& files);

// Before a thread's final page: every pending link tried once more, applied to `record`'s
// body in memory (the record and its list are deleted with the final page).
void LastTryOfPendingLinks(const ThreadFiles& files, TrackedThreadRecord& record);

}  // namespace pio
