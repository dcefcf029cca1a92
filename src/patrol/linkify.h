// Links and saved files inside a converted post body.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/link_markup.h"

namespace pio {

struct PostsDraft;
struct DraftPost;
// What a passing failure comes to: the end of the link, or a name kept for a later try.
enum class LinkFailures { End, KeepWaiting };
// Fetches the files of the links of `post` of `draft` in order, within the visit's budget,
// and saves those that came into Save\<folder>\img\ under names made from the post's number;
// moves the link bar over the post's addresses. One result per link, in order.
std::vector<LinkResult> FetchPostLinks(const PostsDraft& draft, const DraftPost& post, const std::string& folder,
                                       LinkFailures failures);

// Turns the web addresses of one post body (already wrapped in its "bo" div, references
// already rewritten) into links, saving linked images and archives into
// Save\<folder>\img\ under names made from `post_number`. The body is changed in place.
// Only the text between tags is linked: an address inside a tag stays as written.
void LinkifyBody(std::string& body, int post_number, const std::string& folder);
struct PendingLink;
// The same; a link whose download failed for a passing reason (no answer in time, a dropped
// connection, 408, 429, 5xx, a cut body, the visit's budget spent) keeps the file name it
// would have had, and is added to `pending` with its post, its offset in `body` and that name.
void LinkifyBody(std::string& body, int post_number, const std::string& folder, std::vector<PendingLink>* pending);

// The link markup of a failed download (outcome 3), the poster's text and "</a>" included.
std::string FailedLinkMarkup(const std::string& written);
// What may replace the failed markup of `link` once its file came: its saved link, and for an
// image its NG link.
std::vector<std::string> CameLinkMarkups(const PendingLink& link);

enum class RetryOutcome {
  Final,    // will not come (404, another status, not a file): the link stays as it is
  Saved,    // the file is saved under its kept name
  NgFile,   // it came, and its size is on the NG list
  Passing,  // failed again for a passing reason
  NoRoom,   // came, but the visit may save no more
  Stopped,  // the program is closing
};
struct RetryResult {
  RetryOutcome outcome = RetryOutcome::Final;
  std::string markup;  // Saved, NgFile: what replaces FailedLinkMarkup(link.written)
  std::string reason;  // Final, Passing: why, for the operator ("HTTP 503", "a text answer")
};
// Downloads a pending link once more; a file that comes is treated as on the first try (NG
// test, the visit's bounds) and saved under the link's kept name.
RetryResult RetryPendingLink(const PendingLink& link, const std::string& folder);

// Largest linked file that is downloaded; a larger answer counts as a failed download.
constexpr std::uint64_t kMaxLinkedFileBytes = 64ull * 1024 * 1024;

}  // namespace pio
