/*
 * Reads the followed-thread chain file into (thread, next part) pairs, and reduces a read.cgi
 * address to the board/key identity that survives a board's move.
 */
#include "boards/part_chain.h"

#include "boards/board_address.h"
#include "net/url_forms.h"
#include "store/data_file.h"

namespace pio {

std::vector<std::pair<std::string, std::string>> ReadPartChain(bool* cut) {
  std::vector<std::pair<std::string, std::string>> chain;
  const std::string text = ReadDataFile(FOLDER_CACHE, kPartChainFile).value_or("");
  // A last line without LF counts as cut, since the loop below only takes text ending at an LF.
  if (cut) *cut = !text.empty() && text.back() != '\n';
  for (std::size_t from = 0, lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1) {
    const std::string line = text.substr(from, lf - from);
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) chain.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return chain;
}

std::string PartIdentity(const std::string& thread_url) {
  if (!LooksLikeThreadUrl(thread_url)) return {};
  const std::optional<std::string> board = PlainBoardNameOf(thread_url);
  const std::string key = KeyOf(thread_url);
  // An identity is given only when both board name and key are plain names; otherwise it is empty.
  if (!board || !IsPlainThreadKey(key)) return {};
  return *board + "/" + key;
}

}  // namespace pio
