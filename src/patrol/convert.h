// dat to HTML: the new posts of a downloaded dat file become fragments appended to a
// tracked thread's accumulated body. This is the visit's side: folders, settings, fetching,
// progress and messages; the markup itself is made by the pure step of post_draft.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/post_draft.h"
#include "store/pending_links.h"
#include "store/tracked_thread.h"

namespace pio {

// Replaces text[from, to) with `insert`; -1 or a position past the end means the end, and
// positions given the wrong way round are swapped. Returns from + insert's length.
int SpliceText(std::string& text, int from, int to, std::string_view insert);

// The fallback name used when a thread's own folder cannot be created.
extern const char* const kFallbackFolder;

// On the first conversion (res_count 0): creates Save\<folder> (trailing dots and spaces
// dropped, as Windows would) and its img\. An existing folder that no other thread's record
// names and that holds no page, or only the live page of this thread, is this thread's own,
// left by an interrupted first visit, and is used again. Otherwise falls back to the numbered
// fallback folder (announced in the main log). May change the record's folder. True when the
// folder it leaves in the record was made by this call.
bool PrepareSaveFolder(TrackedThreadHeader& header);

// For a thread that ends before any post reached a page (res_count 0): removes the folder the
// record names when it is what an unfinished first visit of this thread left there (no page,
// nothing but its img\ of saved pictures, no other record naming it). Anything else stays.
void RemoveUnfinishedFolder(const TrackedThreadHeader& header);

// The body piece of post `number`: references rewritten, wrapped in its "bo" div, then its
// addresses linked and files saved into Save\<folder>\img (LinkifyBody).
std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder);
// The same; links that failed for a passing reason are added to `pending`.
std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder,
                           std::vector<PendingLink>* pending);

enum class ConvertOutcome { NothingNew, FolderMissing, Converted };

struct ConvertResult {
  ConvertOutcome outcome = ConvertOutcome::NothingNew;
  int res_count = 0;                 // the last post now in the body
  bool id_seen = false;              // a post converted in this run carried an ID
  bool skip = false;                 // a SKIP command was accepted
  std::uint32_t start_tick = 0;      // the visit's start time, moved while "KILL" is ticked
  std::int32_t size_to_store = 0;    // lowered below the download's size when posts were left
  std::vector<PendingLink> pending;  // links of the appended posts to try again (tries, due unset)
};

// Where a dat text given from its middle starts: after `base` bytes holding `lines` whole lines.
struct DatStart {
  std::size_t base = 0;
  int lines = 0;
};

// True when the raw dat Save\<folder>\<key>.dat already holds the dat's first `base` bytes, as
// far as can be seen without reading them: it is no shorter, and what it holds from `base` on
// starts `text` (the dat from `base` on). It is then written by appending.
bool RawDatCopyContinues(const TrackedThreadHeader& header, const std::string& text, std::size_t base);

// Converts the posts of `dat` beyond the record's res_count and appends them to record.body:
// the posts are drafted at once (DraftNewPosts), then taken one by one, as the visit's time,
// budget and stop request allow: its command acted on, its linked files fetched and saved,
// its completed fragment appended.
// May change the record's folder (first conversion); when it does, `folder_chosen` is called
// with the header naming the new folder before any post is converted or picture saved, so the
// caller can store the name at once. `start_tick` is when the visit began.
ConvertResult ConvertNewPosts(const std::string& dat, TrackedThreadRecord& record, std::uint32_t start_tick,
                              const std::function<void(const TrackedThreadHeader&)>& folder_chosen = nullptr);
// The same for a dat given from its middle (`dat_start.lines` at most the record's res_count).
// The raw dat beside the page is then written by appending, when it continues (otherwise it is
// left as it is and the failure logged).
ConvertResult ConvertNewPosts(const std::string& dat, DatStart dat_start, TrackedThreadRecord& record,
                              std::uint32_t start_tick,
                              const std::function<void(const TrackedThreadHeader&)>& folder_chosen = nullptr);

}  // namespace pio
