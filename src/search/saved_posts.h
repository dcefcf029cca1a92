// The posts of a saved thread page as the index holds them: plain UTF-8 text (markup removed,
// character references decoded, line breaks as spaces), with the thread they belong to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pio::search {

// The thread's state as its page records it.
enum class ThreadState { Live = 1, Fallen = 2, Skipped = 3 };

struct SavedPost {
  int number = 0;
  std::string name, trip, mail, date, id, body;
  int day = 0;  // the date as yyyymmdd, 0 when it holds none (an aborn post)
  // Where the post's markup lies in the page's bytes: from the posts' markup start, and long.
  std::size_t at = 0, length = 0;
};

// What the index read of a page's posts: the length of their markup (from the first post's
// anchor to the end of the last post, in the page's bytes) and its hash. The page writer
// rewrites a page with the posts it had, byte for byte, and the new ones behind them.
struct HeldPosts {
  std::size_t bytes = 0;
  std::int64_t hash = 0;
};

struct SavedThread {
  std::string title, board, key;
  ThreadState state = ThreadState::Live;
  std::vector<SavedPost> posts;
  HeldPosts markup;              // of every post on the page
  std::size_t markup_start = 0;  // where the posts' markup begins in the page (the head's length)
  // The page begins with the held posts unchanged: `posts` are only the ones behind them.
  bool tail_only = false;
};

// The thread and posts of a page the program wrote (Shift_JIS bytes as on disk); none for a
// page without the program's state marker. With `held`, a page whose posts' markup begins
// with exactly the held bytes gives only the posts behind them (the rest is not read).
std::optional<SavedThread> ReadSavedPosts(const std::string& page, const HeldPosts* held = nullptr);

// The thread of a page grown in place: its `head` (the bytes before the posts) and the posts'
// markup `added` behind the `held` posts, which the page keeps as they were. Only the added
// posts are given (tail_only), with the markup's length and hash as reading the whole page
// gives them. None when `added` is not whole posts or the head has no state marker.
std::optional<SavedThread> ReadGrownPosts(const std::string& head, const std::string& added, const HeldPosts& held);

// The posts of a run of whole posts' markup (Shift_JIS, as the page holds it), in order, each
// with where its markup lies in the run; markup that is not the page writer's gives none.
std::vector<SavedPost> ReadPostsMarkup(std::string_view sjis_posts);

// Shift_JIS bytes as UTF-8, as the platform's conversion makes them (from a table of it).
std::string Utf8OfSjis(std::string_view sjis);

// Markup of a field made plain: tags dropped (br and hr as a space), the character references
// the page writer keeps (&amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;) decoded once.
// UTF-8 in and out.
std::string PlainText(std::string_view markup);

}  // namespace pio::search
