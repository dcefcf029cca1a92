#include "store/record_files.h"

#include "platform/fs.h"
#include "store/data_file.h"

namespace pio {

std::optional<TrackedThreadRecord> ReadTrackedRecord(const std::string& name) {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return std::nullopt;
  return TrackedThreadRecord::Parse(*file);
}

std::optional<FixedRecord> ReadTrackedHeader(const std::string& name) {
  std::optional<std::string> head = platform::ReadFileHead(DataPath(FOLDER_CACHE, name), tracked_record::kHeaderSize);
  if (!head || head->size() < tracked_record::kHeaderSize) return std::nullopt;
  return FixedRecord(tracked_record::kHeaderSize, *head);
}

bool WriteTrackedRecord(const std::string& name, const TrackedThreadRecord& record) {
  std::string bytes = record.Bytes();
  return WriteDataFile(FOLDER_CACHE, name, bytes, 0) == bytes.size();
}

std::optional<FixedRecord> ReadFixedRecord(const std::string& name, std::size_t size) {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return std::nullopt;
  return FixedRecord(size, *file);
}

bool WriteFixedRecord(const std::string& name, const FixedRecord& record) {
  return WriteDataFile(FOLDER_CACHE, name, record.bytes(), 0) == record.size();
}

}  // namespace pio
