// Saved thread folders as the archive reads them. A page's head holds the state marker and
// the post count, looked for only within the first 299 bytes (where the page writer puts them).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pio {

// Live is the "BE" marker; Other is a page without any marker (not written by the program,
// or written with the marker further in than the archive looks).
enum class PageState { Other, Live, Down, Skip };

struct PageHead {
  PageState state = PageState::Other;
  int res_count = 0;
};

// Reads the head of page bytes. Nothing after a NUL among the first 299 bytes counts.
PageHead ParsePageHead(std::string_view page);

// The head of Save\<name>\index.html, none when the page cannot be read.
std::optional<PageHead> ReadPageHead(const std::string& name);

// Folders directly inside Save\, in directory order (files there, the catalogue among them,
// are never thread folders).
std::vector<std::string> SaveFolders();

}  // namespace pio
