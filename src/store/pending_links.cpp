/*
 * Stores each tracked thread's retry list as a "PioRetry 1" head line followed by one
 * tab-separated line per link. Parsing keeps the lines that read as an entry and drops the rest,
 * and a different head line yields no entries at all. The read, write, count and orphan functions
 * all go through PendingLinksName, so a list stays tied to its record's stamp.
 */
#include "store/pending_links.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/fs.h"
#include "store/data_file.h"

namespace pio {
namespace {

constexpr std::string_view kRecordSuffix = ".cch";
constexpr std::string_view kSuffix = ".retry";
// First line of the file: what it is and the layout of its lines.
constexpr std::string_view kHeadLine = "PioRetry 1";

// The suffix is removed only when the name ends with it; otherwise the name comes back whole.
std::string_view StemOf(std::string_view name, std::string_view suffix) {
  if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return name;
}

template <typename T>
bool ReadNumber(std::string_view text, T& out) {
  // The whole field must be consumed, so "12x" and an empty field both fail; for unsigned fields
  // such as offset, from_chars also refuses a minus sign.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Names and addresses are kept as the link scan found them: never a tab, CR or LF.
bool IsFieldText(std::string_view text) {
  // An empty name or address is refused as well.
  return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos;
}

std::optional<PendingLink> ParseLine(std::string_view line) {
  std::string_view fields[6];
  // A line must split into exactly six fields: a tab after each of the first five and none after
  // the sixth. A line with fewer or more tabs is refused.
  for (int i = 0; i < 6; ++i) {
    const std::size_t tab = line.find('\t');
    if ((tab == std::string_view::npos) != (i == 5)) return std::nullopt;
    fields[i] = line.substr(0, tab);
    if (tab != std::string_view::npos) line.remove_prefix(tab + 1);
  }
  PendingLink link;
  if (!ReadNumber(fields[0], link.post) || !ReadNumber(fields[1], link.offset) || !ReadNumber(fields[2], link.tries) ||
      !ReadNumber(fields[3], link.due) || !IsFieldText(fields[4]) || !IsFieldText(fields[5]))
    return std::nullopt;
  // post must be at least 1 and tries at least 0; offset and due are only required to parse.
  if (link.post < 1 || link.tries < 0) return std::nullopt;
  link.name = fields[4];
  link.written = fields[5];
  return link;
}

}  // namespace

std::string PendingLinksName(const std::string& record_name) {
  return std::string(StemOf(record_name, kRecordSuffix)) + std::string(kSuffix);
}

std::string PendingLinksText(const std::vector<PendingLink>& links) {
  // The head line comes first, then one CRLF-ended line per link in the list's order.
  std::string text(kHeadLine);
  text += "\r\n";
  for (const PendingLink& l : links) {
    text += std::to_string(l.post) + "\t" + std::to_string(l.offset) + "\t" + std::to_string(l.tries) + "\t" +
            std::to_string(l.due) + "\t" + l.name + "\t" + l.written + "\r\n";
  }
  return text;
}

std::vector<PendingLink> ParsePendingLinks(const std::string& text) {
  std::vector<PendingLink> links;
  std::string_view rest = text;
  bool head = true;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The last line needs no LF: without one, the rest of the text is taken whole.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (head) {
      // Another layout is not guessed at.
      if (line != kHeadLine) return links;
      head = false;
      continue;
    }
    // Entry lines that fail to parse, blank ones included, are skipped without stopping the read.
    if (std::optional<PendingLink> link = ParseLine(line)) links.push_back(std::move(*link));
  }
  return links;
}

std::vector<PendingLink> ReadPendingLinks(const std::string& record_name) {
  std::optional<std::string> text = ReadDataFile(FOLDER_CACHE, PendingLinksName(record_name));
  // A missing or unreadable file gives an empty list.
  return text ? ParsePendingLinks(*text) : std::vector<PendingLink>();
}

bool WritePendingLinks(const std::string& record_name, const std::vector<PendingLink>& links) {
  const std::string name = PendingLinksName(record_name);
  if (links.empty()) {
    DeleteDataFile(FOLDER_CACHE, name);
    // An empty list reports success whatever the delete did.
    return true;
  }
  const std::string text = PendingLinksText(links);
  return ReplaceDataFile(FOLDER_CACHE, name, text);
}

int CountPendingLinks() {
  int count = 0;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", std::string(kSuffix))) {
    // A file that cannot be read adds nothing, and only its valid entries are counted.
    if (std::optional<std::string> text = ReadDataFile(FOLDER_CACHE, name))
      count += static_cast<int>(ParsePendingLinks(*text).size());
  }
  return count;
}

int RemoveOrphanPendingLists() {
  int removed = 0;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", std::string(kSuffix))) {
    // The record name is rebuilt as the stem plus .cch; when that file exists, the list is kept.
    const std::string record = std::string(StemOf(name, kSuffix)) + std::string(kRecordSuffix);
    if (platform::FileExists(DataPath(FOLDER_CACHE, record))) continue;
    DeleteDataFile(FOLDER_CACHE, name);
    ++removed;
  }
  return removed;
}

}  // namespace pio
