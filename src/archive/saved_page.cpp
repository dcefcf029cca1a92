/*
 * Reads saved thread folders under Save\. ParsePageHead finds a state marker in a page's first 299
 * bytes and then a post count after it. ReadPageHead applies that to a folder's index.html, and
 * SaveFolders lists the folders there.
 */
#include "archive/saved_page.h"

#include "platform/fs.h"
#include "store/data_file.h"

namespace pio {
namespace {

const char kDown[] = "<meta Pio-SureMode=\"DOWN\">";
const char kSkip[] = "<meta Pio-SureMode=\"SKIP\">";
const char kLive[] = "<meta Pio-SureMode=\"BE\">";
const char kResCount[] = "<meta Pio-ResCount=\"";
// The page writer puts the state marker and the post count well inside this many bytes.
constexpr std::size_t kHeadBytes = 299;

}  // namespace

PageHead ParsePageHead(std::string_view page) {
  std::string_view head = page.substr(0, kHeadBytes);
  // With no NUL, find gives npos and substr keeps the whole head.
  head = head.substr(0, head.find('\0'));
  PageHead out;
  const struct {
    const char* text;
    PageState state;
  } markers[] = {{kDown, PageState::Down}, {kSkip, PageState::Skip}, {kLive, PageState::Live}};
  std::size_t marker = std::string_view::npos;
  // Markers are tried as Down, Skip, Live, and the first found wins, so a head holding both DOWN
  // and BE reads as Down.
  for (const auto& m : markers) {
    marker = head.find(m.text);
    if (marker != std::string_view::npos) {
      out.state = m.state;
      break;
    }
  }
  if (marker != std::string_view::npos) {
    // The count is searched only from the marker on, so a count written before the marker is not
    // read.
    std::size_t at = head.find(kResCount, marker);
    if (at != std::string_view::npos) {
      // At most four digits up to the closing quote; no digits count as 0.
      for (std::size_t i = at + sizeof(kResCount) - 1, n = 0; i < head.size() && n < 4; ++i, ++n) {
        // The sizeof includes the terminating NUL, hence the -1 to start right after the quote:
        // "12345" reads as 1234.
        char c = head[i];
        if (c < '0' || c > '9') break;
        out.res_count = out.res_count * 10 + (c - '0');
      }
    }
  }
  return out;
}

std::optional<PageHead> ReadPageHead(const std::string& name) {
  std::optional<std::string> page = ReadDataFile(FOLDER_SAVE, name + "\\index.html");
  if (!page) return std::nullopt;
  return ParsePageHead(*page);
}

std::vector<std::string> SaveFolders() {
  std::vector<std::string> out;
  for (const platform::DirEntry& e : platform::ListDirectory(DataPath(FOLDER_SAVE, "")))
    if (e.is_directory) out.push_back(e.name);
  return out;
}

}  // namespace pio
