#include "store/record_files.h"

#include "store/data_file.h"

namespace pio {

std::optional<TrackedThreadRecord> ReadTrackedRecord(const std::string& name) {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return std::nullopt;
  return TrackedThreadRecord::Parse(*file);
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
