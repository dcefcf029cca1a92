// Links and saved files inside a converted post body.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pio {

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
// The host (and port) a written address points to, in lower case.
std::string LinkHost(const std::string& written);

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

// How many addresses in `text` point to a file a visit saves (an image or an archive), tags
// and all: what the visit is about to fetch, counted before it does.
int CountLinkedFiles(std::string_view text);

// A byte that may stand inside a web address as posters write them (ASCII letters, digits
// and !#$%&()*+,-./:;=?@[]_|~). Every other byte, every Shift_JIS byte included, ends one.
bool IsAddressChar(unsigned char c);

// Largest linked file that is downloaded; a larger answer counts as a failed download.
constexpr std::uint64_t kMaxLinkedFileBytes = 64ull * 1024 * 1024;

}  // namespace pio
