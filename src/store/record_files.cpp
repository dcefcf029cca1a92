#include "store/record_files.h"

#include <algorithm>
#include <string_view>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/pending_links.h"

namespace pio {

std::optional<TrackedThreadRecord> ReadTrackedRecord(const std::string& name) {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return std::nullopt;
  return TrackedThreadRecord::Parse(*file);
}

std::optional<TrackedThreadHeader> ReadTrackedHeader(const std::string& name) {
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
  TrackedThreadHeader h = record.header;
  h.header_size = static_cast<std::int32_t>(tracked_record::kHeaderSize);
  h.body_length = static_cast<std::int32_t>(record.body.size());
  return OverwriteDataFile(FOLDER_CACHE, name, 0, h.Encode());
}

bool WriteTrackedHeaderOnly(const std::string& name, const TrackedThreadHeader& header) {
  return OverwriteDataFile(FOLDER_CACHE, name, 0, header.Encode());
}

bool AppendTrackedBody(const std::string& name, const TrackedThreadRecord& record, std::size_t kept) {
  if (kept > record.body.size()) return false;
  return WriteDataFileTail(FOLDER_CACHE, name, static_cast<std::int64_t>(tracked_record::kHeaderSize + kept),
                           record.body.substr(kept)) &&
         WriteTrackedHeader(name, record);
}

std::string DatCopyName(const std::string& record_name) {
  constexpr std::string_view kSuffix = ".cch";
  std::string_view stem = record_name;
  if (stem.ends_with(kSuffix)) stem.remove_suffix(kSuffix.size());
  return std::string(stem) + ".dat";
}

std::optional<std::string> ReadDatCopy(const std::string& record_name) {
  std::optional<std::string> dat = ReadDataFile(FOLDER_CACHE, DatCopyName(record_name));
  if (!dat) return std::nullopt;
  std::size_t last = dat->rfind('\n');
  if (last == std::string::npos) return std::nullopt;
  dat->resize(last + 1);
  return dat;
}

bool StoreDatCopy(const std::string& record_name, const std::string& dat, std::size_t kept) {
  const std::string name = DatCopyName(record_name);
  std::optional<std::int64_t> size = platform::FileSize(DataPath(FOLDER_CACHE, name));
  if (kept > 0 && kept <= dat.size() && size && *size == static_cast<std::int64_t>(kept)) {
    return kept == dat.size() || WriteDataFile(FOLDER_CACHE, name, dat.substr(kept), 1) == dat.size() - kept;
  }
  return ReplaceDataFile(FOLDER_CACHE, name, dat);
}

void DeleteTrackedRecord(const std::string& record_name) {
  DeleteDataFile(FOLDER_CACHE, DatCopyName(record_name));
  DeleteDataFile(FOLDER_CACHE, PendingLinksName(record_name));
  DeleteDataFile(FOLDER_CACHE, record_name);
}

}  // namespace pio
