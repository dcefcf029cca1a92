// The posts of a saved thread page as the index holds them: plain UTF-8 text (markup removed,
// character references decoded, line breaks as spaces), with the thread they belong to.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pio::search {

// The thread's state as its page records it.
enum class ThreadState { Live = 1, Fallen = 2, Skipped = 3 };

struct SavedPost {
  int number = 0;
  std::string name, trip, mail, date, id, body;
  int day = 0;  // the date as yyyymmdd, 0 when it holds none (an aborn post)
};

struct SavedThread {
  std::string title, board, key;
  ThreadState state = ThreadState::Live;
  std::vector<SavedPost> posts;
};

// The thread and posts of a page the program wrote (Shift_JIS bytes as on disk); none for a
// page without the program's state marker.
std::optional<SavedThread> ReadSavedPosts(const std::string& page);

// Markup of a field made plain: tags dropped (br and hr as a space), the character references
// the page writer keeps (&amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;) decoded once.
// UTF-8 in and out.
std::string PlainText(std::string_view markup);

}  // namespace pio::search
