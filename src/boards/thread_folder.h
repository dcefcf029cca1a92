// What a newly registered thread is named by: its page title and its save folder.
#pragma once
#include <optional>
#include <string>

namespace pio {

// The title when Save\<title> does not exist yet, else the title, "Part_" and the first free
// number. Titles too long for the record's folder field are shortened first (at a character
// boundary) so the number is never cut off.
std::string FolderForTitle(const std::string& title);

// The bytes between the first "<title>" of a thread page and the first "</title>" after it;
// none when the page lacks either tag (an error or a foreign page).
std::optional<std::string> ThreadPageTitle(const std::string& page);

// Whether a read page's title is the board software's page for a thread that has left its
// board (waiting to be stored in the past-log, or already there) rather than the thread's.
bool IsGoneThreadTitle(const std::string& title);

// The title of the thread at `thread_url`, read from its first-post page; none when the
// page cannot be fetched or does not answer 200 (a missing thread's error page has a title
// of its own), or is the page of a thread that has left its board. Why it failed is told
// (LogFailureReason).
std::optional<std::string> FetchThreadPageTitle(const std::string& thread_url);

}  // namespace pio
