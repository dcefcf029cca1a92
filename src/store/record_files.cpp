#include "store/record_files.h"

#include <algorithm>
#include <string_view>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/page_end.h"
#include "store/pending_links.h"

namespace pio {

std::optional<TrackedThreadRecord> ReadTrackedRecord(const std::string& name) {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return std::nullopt;
  return TrackedThreadRecord::Parse(*file);
}

std::optional<TrackedThreadHeader> ReadTrackedHeader(const std::string& name) {
  // Only kHeaderSize bytes are read; a shorter head means the file is not a complete record.
  std::optional<std::string> head = platform::ReadFileHead(DataPath(FOLDER_CACHE, name), tracked_record::kHeaderSize);
  if (!head || head->size() < tracked_record::kHeaderSize) return std::nullopt;
  return TrackedThreadHeader::Decode(*head);
}

std::vector<std::string> TrackedRecordsOf(const std::string& thread_url) {
  std::vector<std::string> names;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch")) {
    std::optional<TrackedThreadHeader> header = ReadTrackedHeader(name);
    if (header && header->thread_url == thread_url) names.push_back(name);
  }
  // Stamp order is creation order; some file systems list in hash order.
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteTrackedRecord(const std::string& name, const TrackedThreadRecord& record) {
  std::string bytes = record.Bytes();
  return ReplaceDataFile(FOLDER_CACHE, name, bytes);
}

bool WriteTrackedHeader(const std::string& name, const TrackedThreadRecord& record) {
  // The copy's header_size and body_length are set from the record itself, so a stale body_length
  // in record.header never reaches the disk.
  TrackedThreadHeader h = record.header;
  h.header_size = static_cast<std::int32_t>(tracked_record::kHeaderSize);
  h.body_length = static_cast<std::int32_t>(record.body.size());
  // Only the encoded header bytes at offset 0 are written, leaving the body as it is.
  return OverwriteDataFile(FOLDER_CACHE, name, 0, h.Encode());
}

bool WriteTrackedHeaderOnly(const std::string& name, const TrackedThreadHeader& header) {
  // Unlike WriteTrackedHeader, header_size and body_length are written exactly as given.
  return OverwriteDataFile(FOLDER_CACHE, name, 0, header.Encode());
}

bool AppendTrackedBody(const std::string& name, const TrackedThreadRecord& record, std::size_t kept) {
  // A kept larger than the body fails before anything is written.
  if (kept > record.body.size()) return false;
  // The body from kept on goes at kHeaderSize + kept, and && writes the header only when that
  // write succeeded. For kept = 100, body.substr(100) starts at kHeaderSize + 100.
  return WriteDataFileTail(FOLDER_CACHE, name, static_cast<std::int64_t>(tracked_record::kHeaderSize + kept),
                           record.body.substr(kept)) &&
         WriteTrackedHeader(name, record);
}

bool AppendTrackedBytes(const std::string& name, const TrackedThreadHeader& header, std::size_t kept,
                        const std::string& added) {
  TrackedThreadHeader h = header;
  h.header_size = static_cast<std::int32_t>(tracked_record::kHeaderSize);
  // body_length is kept plus the added bytes: kept 1000 and 250 added give 1250.
  h.body_length = static_cast<std::int32_t>(kept + added.size());
  // The same order as AppendTrackedBody: the new bytes first, then the header only when they were
  // written.
  return WriteDataFileTail(FOLDER_CACHE, name, static_cast<std::int64_t>(tracked_record::kHeaderSize + kept), added) &&
         OverwriteDataFile(FOLDER_CACHE, name, 0, h.Encode());
}

std::optional<std::string> ReadTrackedBodyTail(const std::string& name, std::size_t body_length, std::size_t n) {
  const std::string path = DataPath(FOLDER_CACHE, name);
  std::optional<std::int64_t> size = platform::FileSize(path);
  // end is where the body's first body_length bytes stop; a file shorter than that gives none.
  const std::size_t end = tracked_record::kHeaderSize + body_length;
  if (!size || *size < static_cast<std::int64_t>(end)) return std::nullopt;
  // take never exceeds body_length, so the read never reaches into the header. A 30-byte body
  // asked for 100 bytes reads 30 bytes from kHeaderSize on.
  const std::size_t take = std::min(n, body_length);
  // take bytes are read starting at end - take.
  std::optional<std::string> tail = platform::ReadFileHead(path, take, end - take);
  // A short read counts as a failure.
  if (!tail || tail->size() != take) return std::nullopt;
  return tail;
}

std::string DatCopyName(const std::string& record_name) {
  constexpr std::string_view kSuffix = ".cch";
  std::string_view stem = record_name;
  // The same stem rule as PageEndName, with ".dat" in place of ".end".
  if (stem.ends_with(kSuffix)) stem.remove_suffix(kSuffix.size());
  return std::string(stem) + ".dat";
}

std::optional<std::string> ReadDatCopy(const std::string& record_name) {
  std::optional<std::string> dat = ReadDataFile(FOLDER_CACHE, DatCopyName(record_name));
  if (!dat) return std::nullopt;
  std::size_t last = dat->rfind('\n');
  if (last == std::string::npos) return std::nullopt;
  // Everything after the last LF is dropped: "a\nb\nc" gives "a\nb\n".
  dat->resize(last + 1);
  return dat;
}

bool StoreDatCopy(const std::string& record_name, const std::string& dat, std::size_t kept) {
  const std::string name = DatCopyName(record_name);
  std::optional<std::int64_t> size = platform::FileSize(DataPath(FOLDER_CACHE, name));
  // Appending needs kept > 0, kept within dat, and a file size of exactly kept. For a 500-byte
  // file, kept 500 and an 800-byte dat, the last 300 bytes are added.
  if (kept > 0 && kept <= dat.size() && size && *size == static_cast<std::int64_t>(kept)) {
    // When kept equals dat's size nothing is missing, and true is returned without a write;
    // otherwise success means every added byte was written.
    return kept == dat.size() || WriteDataFile(FOLDER_CACHE, name, dat.substr(kept), 1) == dat.size() - kept;
  }
  // Every other case replaces the whole file, a missing file or a kept of 0 included.
  return ReplaceDataFile(FOLDER_CACHE, name, dat);
}

std::optional<DatCopyTail> ReadDatCopyTail(const std::string& record_name) {
  const std::string path = DataPath(FOLDER_CACHE, DatCopyName(record_name));
  std::optional<std::int64_t> file_size = platform::FileSize(path);
  // A missing or empty copy gives none.
  if (!file_size || *file_size <= 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(*file_size);
  // Dat lines run to a few KB: a small read mostly holds the last one; a longer last line is
  // looked for once more in a larger read, and beyond that read with the whole copy.
  for (std::size_t window_size : {std::size_t{4096}, std::size_t{64 * 1024}}) {
    // A file no larger than the window is read from its start, giving from = 0.
    const std::size_t from = size > window_size ? size - window_size : 0;
    std::optional<std::string> window = platform::ReadFileHead(path, size - from, from);
    if (!window || window->size() != size - from) return std::nullopt;
    const std::size_t last_lf = window->rfind('\n');
    if (last_lf == std::string::npos) {
      // No LF in a window that starts at the file's start means there is no whole line; otherwise
      // the larger window is tried.
      if (from == 0) return std::nullopt;
      continue;
    }
    // A last LF at the window's first byte has no LF before it in the window.
    const std::size_t before = last_lf == 0 ? std::string::npos : window->rfind('\n', last_lf - 1);
    // When no earlier LF lies in a window that starts past the file's start, the line may begin
    // before the window, so the larger window is tried.
    if (before == std::string::npos && from > 0) continue;
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    DatCopyTail tail;
    tail.line = window->substr(start, last_lf + 1 - start);
    // With a 5000-byte file, from = 904, a last LF at 4000 and the previous LF at 3500 in the
    // window: line_at is 4405, size is 4905, and file_size is 5000.
    tail.line_at = from + start;
    tail.size = from + last_lf + 1;
    tail.file_size = size;
    return tail;
  }
  return std::nullopt;
}

bool StoreDatCopyFrom(const std::string& record_name, const std::string& text, std::size_t base, std::size_t kept) {
  // With base 0, text is the whole dat, so StoreDatCopy handles it, including its replace
  // fallback.
  if (base == 0) return StoreDatCopy(record_name, text, kept);
  const std::string name = DatCopyName(record_name);
  std::optional<std::int64_t> size = platform::FileSize(DataPath(FOLDER_CACHE, name));
  // The file must hold exactly kept bytes, with base <= kept <= base + text.size(). For base 1000,
  // a 500-byte text and a 1200-byte file, text.substr(200) appends 300 bytes.
  if (kept >= base && kept <= base + text.size() && size && *size == static_cast<std::int64_t>(kept)) {
    const std::string added = text.substr(kept - base);
    return added.empty() || WriteDataFile(FOLDER_CACHE, name, added, 1) == added.size();
  }
  // The first base bytes are not in text, so the whole dat cannot be rewritten; the copy is
  // deleted and false returned.
  DeleteDataFile(FOLDER_CACHE, name);
  return false;
}

void DeleteTrackedRecord(const std::string& record_name) {
  // Each delete runs whether or not the ones before it succeeded, and the record itself goes last.
  DeleteDataFile(FOLDER_CACHE, DatCopyName(record_name));
  DeleteDataFile(FOLDER_CACHE, PageEndName(record_name));
  DeleteDataFile(FOLDER_CACHE, PendingLinksName(record_name));
  DeleteDataFile(FOLDER_CACHE, record_name);
}

}  // namespace pio
