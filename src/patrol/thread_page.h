// index.html of a tracked thread: written whole, or grown in place by a visit that only adds
// posts (the same bytes a whole write would leave).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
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

// Where a written page has its parts: the bytes before the body, and the body's bytes (the
// page's end follows them); and the head's shape, all of it but the fields that change from
// visit to visit (post count, time), so a later head of the same shape is written by its
// fields alone.
struct PagePlace {
  std::size_t head = 0, body = 0;
  std::uint32_t shape = 0;
};

// Replaces Save\<folder>\index.html with the page (one crash-safe replace, so archive
// management never reads half a page). Nothing is written when the folder is not one plain
// folder name or does not exist. Returns where the page's parts lie when it was written.
std::optional<PagePlace> WriteThreadPage(const TrackedThreadHeader& header, const std::string& body, int mode);

// Grows a live page written with `place` by the posts `added` after its body: when the head
// as of now has the same length and the file still holds that head's last template piece and
// `body_tail` (the body's last bytes) right before its end, the head is written over in place
// (its changing fields alone when its shape is the same) and the posts and the end from the
// end's place on (the file cut after them, and on the disk
// before this returns). The page then holds exactly what WriteThreadPage writes. None, with a
// page for a whole rewrite to replace, when any of that does not hold or a write fails.
std::optional<PagePlace> GrowThreadPage(const TrackedThreadHeader& header, const PagePlace& place,
                                        const std::string& body_tail, const std::string& added);

// Told of every page written, with its folder and bytes (for a page grown in place, its head
// alone: all the catalogue reads), on the writing thread. The program's wiring hands it to its
// threads (the archive's catalogue keeps its entry up to date); none on a thread given none.
using PageWrittenHook = void (*)(const std::string& folder, const std::string& page);
using PageWrittenHookScope = platform::ThreadScoped<const PageWrittenHook>;

// Told of a live page grown in place by GrowThreadPage: its head as written now and the posts'
// markup `added` behind the first `body_before` bytes of its body, on the writing thread. A
// thread given none tells its PageWrittenHook of the head alone.
using PageGrownHook = void (*)(const std::string& folder, const std::string& head, const std::string& added,
                               std::size_t body_before);
using PageGrownHookScope = platform::ThreadScoped<const PageGrownHook>;

}  // namespace pio
