// The names the program makes from board and thread addresses for files in the data folders.
// Addresses come from the board table, subject lists and what the user types, so each name is
// checked to be one plain file name (no separator, no "..", nothing Windows refuses) before a
// path is built from it; an address that gives no such name is not used at all.
#pragma once
#include <optional>
#include <string>

namespace pio {

// The board's short name of a board or thread address (BoardNameOf) when it is a plain name
// and its subject cache name (the name and ".sjt") is one too; none otherwise.
std::optional<std::string> PlainBoardNameOf(const std::string& url);
// Cache\ name of a board's subject list: the board name and ".sjt"; none as above.
std::optional<std::string> SubjectCacheName(const std::string& board_url);
// A thread key as a subject line or a thread address gives it: usable when the key and the
// raw dat copy's name (key ".dat") are plain names.
bool IsPlainThreadKey(const std::string& key);
// A thread address whose board name and key are both usable.
bool HasPlainThreadNames(const std::string& thread_url);

}  // namespace pio
