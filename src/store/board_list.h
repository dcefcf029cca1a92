// Cache\ita.bbs: the board list built from the service's board table.
#pragma once
#include <optional>
#include <string>

namespace pio {

// The whole file (a sequence of 102-byte entries), or none when missing.
std::optional<std::string> LoadBoardList();
// board_title of the first entry whose board_url equals `board_url` exactly.
std::optional<std::string> BoardTitleOf(const std::string& board_url);
// Walks `board_list`; on the first entry titled `title` sets `board_url` and returns true.
// An empty title matches nothing.
bool FindBoardByTitle(const std::string& board_list, const std::string& title, std::string& board_url);

}  // namespace pio
