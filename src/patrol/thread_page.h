// index.html of a tracked thread, rewritten whole at every visit that changes it.
#pragma once
#include <string>

#include "platform/clock.h"
#include "store/fixed_record.h"

namespace pio {

// The state the page records in its Pio-SureMode meta field.
enum PageMode : int { PAGE_BE = 0, PAGE_DOWN = 1, PAGE_SKIP = 2 };

// The page's bytes: template pieces, meta fields, information text (as of `now`), the posts
// in `body` and the two data forms. Reads folder-independent header fields only.
std::string BuildThreadPage(const FixedRecord& header, const std::string& body, int mode,
                            const platform::LocalTime& now);

// Replaces Save\<folder>\index.html with the page (one crash-safe replace, so archive
// management never reads half a page). Nothing is written when the folder is not one plain
// folder name or does not exist.
void WriteThreadPage(const FixedRecord& header, const std::string& body, int mode);

}  // namespace pio
