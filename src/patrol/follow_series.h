// Following a series: when a tracked thread nears its end or falls, its next part on the same
// board is found and tracked as the user's own addition would be.
#pragma once
#include <string>

#include "store/tracked_thread.h"

namespace pio {

// Looks for the part after the thread of `header`: first among the threads its late posts in
// `dat` (the thread's dat as last read, empty when there is none) link to, then on its board's
// subject list; tracks it and says so in the main log. Each thread is followed at most once
// and a thread already in a followed chain is never taken again (remembered in
// Cache\NextPart.txt). True when a next part is tracked now.
bool FollowSeries(const TrackedThreadHeader& header, const std::string& dat);

// The successor remembered for `thread_url`, empty when none was found yet.
std::string FollowedPart(const std::string& thread_url);

}  // namespace pio
