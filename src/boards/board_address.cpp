#include "boards/board_address.h"

#include "net/url_forms.h"
#include "store/folder_names.h"

namespace pio {

std::optional<std::string> PlainBoardNameOf(const std::string& url) {
  std::optional<std::string> board = BoardNameOf(url);
  // Checking the ".sjt" form too turns away a board name that becomes unusable only once the
  // extension is added.
  if (!board || !IsPlainName(*board) || !IsPlainName(*board + ".sjt")) return std::nullopt;
  return board;
}

std::optional<std::string> SubjectCacheName(const std::string& board_url) {
  std::optional<std::string> board = PlainBoardNameOf(board_url);
  if (!board) return std::nullopt;
  return *board + ".sjt";
}

bool IsPlainThreadKey(const std::string& key) { return IsPlainName(key) && IsPlainName(key + ".dat"); }

bool HasPlainThreadNames(const std::string& thread_url) {
  return PlainBoardNameOf(thread_url).has_value() && IsPlainThreadKey(KeyOf(thread_url));
}

}  // namespace pio
