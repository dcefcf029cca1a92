// Cache\NextPart.txt: which thread was followed to which next part. One line per followed
// thread: its address, a tab, its next part's address. An older version never reads it.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace pio {

inline constexpr char kPartChainFile[] = "NextPart.txt";

// The whole lines of the file, in order: (thread, next part). A line cut short by a kill has
// no line end and is not taken; `cut` tells whether the file ends with one.
std::vector<std::pair<std::string, std::string>> ReadPartChain(bool* cut = nullptr);

// What names a thread across a board's move to another host: "board/key" of its read.cgi
// address; empty for an address of another shape.
std::string PartIdentity(const std::string& thread_url);

}  // namespace pio
