// A saved thread brought back in line with a server whose dat is no longer the saved copy plus
// new lines: a post removed outright (or a stop line taken away) moves every later post down
// by one on the server, and the page follows the server's numbers without losing what it saved.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/pending_links.h"
#include "store/tracked_thread.h"

namespace pio {

// Starts a post the server no longer holds: kept on the page outside the numbering, without
// the ids the viewer finds posts by.
extern const std::string_view kRemovedPostStart;
// Starts a post whose line the server replaced (あぼーん): its saved text under the server's number.
extern const std::string_view kReplacedPostMark;

struct Resync {
  bool needed = false;  // false: each saved post is the server's post of its number
  std::string body;     // the server's posts 1..res_count, and the removed posts kept among them
  int res_count = 0;    // at least 1; the posts after it are the server's new posts
  bool id_seen = false;
  std::vector<PendingLink> pending;  // the waiting links of the posts in `body`, renumbered
};

// Finds the saved posts of `record` (its first res_count posts, whose lines are the first
// lines of `copy` when there is one) in the server's `dat`, from the last saved post back,
// and when they are not its first posts in order, rebuilds the body: a saved post the server
// still has keeps its body piece (pictures, references) under the server's number, with its
// header made from the server's line; one whose line the server replaced between two that
// match keeps its saved text, marked; one the server no longer has stays, marked, after the
// post before it. Posts of the server that were never saved and lie among saved ones are
// converted here (files go into the record's folder); the posts after the last saved one are
// left to the ordinary conversion. Without a copy the saved posts are recognised by their
// name, mail, date and ID. `dat` holds at least one line.
Resync ResyncSavedPosts(std::string_view dat, const std::string* copy, const TrackedThreadRecord& record,
                        const std::vector<PendingLink>& pending);

}  // namespace pio
