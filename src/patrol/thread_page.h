// index.html of a tracked thread, rewritten whole at every visit that changes it.
#pragma once
#include <string>

#include "platform/clock.h"
#include "platform/thread_scope.h"
#include "store/tracked_thread.h"

namespace pio {

// The state the page records in its Pio-SureMode meta field.
enum PageMode : int { PAGE_BE = 0, PAGE_DOWN = 1, PAGE_SKIP = 2 };

// The page's bytes: template pieces, meta fields, information text (as of `now`), the posts
// in `body` and the two data forms. Reads folder-independent header fields only.
std::string BuildThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode,
                            const platform::LocalTime& now);

// Replaces Save\<folder>\index.html with the page (one crash-safe replace, so archive
// management never reads half a page). Nothing is written when the folder is not one plain
// folder name or does not exist.
void WriteThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode);

// Told of every page written, with its folder and bytes, on the writing thread. The program's
// wiring hands it to its threads (the archive's catalogue keeps its entry up to date); none on
// a thread given none.
using PageWrittenHook = void (*)(const std::string& folder, const std::string& page);
using PageWrittenHookScope = platform::ThreadScoped<const PageWrittenHook>;

}  // namespace pio
