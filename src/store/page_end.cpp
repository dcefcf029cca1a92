/*
 * Builds and parses the one-line .end text: a magic, five numbers and a checksum. ReadPageEnd
 * reads a bounded head of the file and hands it to ParsePageEnd. The parser rebuilds the text with
 * PageEndText and demands an exact match, so only text this code could have written is used.
 * WritePageEnd deletes the file when nothing is known, and the orphan sweep and ForgetPagePlace
 * build on these two.
 */
#include "store/page_end.h"

#include <charconv>
#include <string_view>

#include "platform/fs.h"
#include "store/data_file.h"

namespace pio {

namespace {

constexpr std::string_view kMagic = "pio-page-end 1";
// Far more than the text ever holds: a bounded read.
constexpr std::size_t kMaxText = 256;

std::uint32_t Checksum(std::string_view text) {
  // This is 32-bit FNV-1a, using its standard offset basis and prime.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

bool ReadNumber(std::string_view& text, std::int64_t& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (ec != std::errc() || ptr == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(ptr - text.data()));
  return true;
}

}  // namespace

std::string PageEndName(const std::string& record_name) {
  constexpr std::string_view kSuffix = ".cch";
  std::string_view stem = record_name;
  // The .cch suffix is dropped only when present: "123.cch" gives "123.end", and "abc" gives
  // "abc.end".
  if (stem.ends_with(kSuffix)) stem.remove_suffix(kSuffix.size());
  return std::string(stem) + ".end";
}

std::string PageEndText(const PageEnd& end) {
  std::string text(kMagic);
  for (std::int64_t n : {end.head, end.body, end.shape, end.dat_size, end.dat_lines}) text += " " + std::to_string(n);
  // The checksum covers everything before its own separating space, magic included.
  text += " " + std::to_string(Checksum(text)) + "\n";
  return text;
}

PageEnd ParsePageEnd(const std::string& text) {
  std::string_view rest = text;
  // Any failure returns the default PageEnd, with every value at -1.
  if (!rest.starts_with(kMagic)) return {};
  rest.remove_prefix(kMagic.size());
  PageEnd end;
  std::int64_t sum = 0;
  // Exactly six numbers must follow the magic, then a lone LF; any other trailing text fails.
  if (!ReadNumber(rest, end.head) || !ReadNumber(rest, end.body) || !ReadNumber(rest, end.shape) ||
      !ReadNumber(rest, end.dat_size) || !ReadNumber(rest, end.dat_lines) || !ReadNumber(rest, sum) || rest != "\n")
    return {};
  // The checksum covers the text before it: a file cut or changed by anything else is not used.
  if (PageEndText(end) != text || sum < 0) return {};
  // A page part that does not pass KnowsPage, such as a head of 0, is reset as a whole so no
  // partial values linger; the dat part is treated the same way.
  if (!end.KnowsPage()) end.ForgetPage();
  if (!end.KnowsDat()) end.ForgetDat();
  return end;
}

PageEnd ReadPageEnd(const std::string& record_name) {
  // At most kMaxText bytes are read; a longer file yields cut text that then fails the exact
  // comparison.
  std::optional<std::string> text = platform::ReadFileHead(DataPath(FOLDER_CACHE, PageEndName(record_name)), kMaxText);
  if (!text) return {};
  return ParsePageEnd(*text);
}

bool WritePageEnd(const std::string& record_name, const PageEnd& end) {
  const std::string name = PageEndName(record_name);
  if (!end.KnowsPage() && !end.KnowsDat()) {
    DeleteDataFile(FOLDER_CACHE, name);
    // Success means the file is absent afterwards, which includes a file that was already missing.
    return !platform::FileExists(DataPath(FOLDER_CACHE, name));
  }
  return ReplaceDataFile(FOLDER_CACHE, name, PageEndText(end));
}

int RemoveOrphanPageEnds() {
  int removed = 0;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".end")) {
    std::string_view stem = name;
    // 4 is the length of ".end", which every listed name ends with.
    stem.remove_suffix(4);
    if (platform::FileExists(DataPath(FOLDER_CACHE, std::string(stem) + ".cch"))) continue;
    DeleteDataFile(FOLDER_CACHE, name);
    ++removed;
  }
  return removed;
}

void ForgetPagePlace(const std::string& record_name) {
  PageEnd end = ReadPageEnd(record_name);
  // With no page part known there is nothing to drop, and the file is not touched.
  if (!end.KnowsPage()) return;
  end.ForgetPage();
  // A file that cannot be rewritten must not outlive what it described.
  if (!WritePageEnd(record_name, end)) DeleteDataFile(FOLDER_CACHE, PageEndName(record_name));
}

}  // namespace pio
