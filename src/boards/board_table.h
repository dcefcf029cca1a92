// The scan of the service's board table page into board list entries (Cache\ita.bbs).
#pragma once
#include <string>

namespace pio {

// The BoardListEntry records of the boards a board table page links, in page order: links
// after the category marker whose address is on an accepted host, has exactly 4 slashes, ends
// in "/", is at most 50 bytes and gives a board name that can name a file.
std::string BoardListOf(const std::string& page);

}  // namespace pio
