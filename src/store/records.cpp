/*
 * Converts a tracked-thread record between file bytes and a fixed-size header plus a body string.
 */
#include "store/records.h"

#include <algorithm>

namespace pio {

std::optional<TrackedThreadRecord> TrackedThreadRecord::Parse(const std::string& file) {
  if (file.size() < tracked_record::kHeaderSize) return std::nullopt;
  TrackedThreadRecord r;
  r.header = FixedRecord(tracked_record::kHeaderSize, file);
  std::int32_t start = r.header.I32(tracked_record::header_size);
  std::int32_t length = r.header.I32(tracked_record::body_length);
  // A damaged header_size must not make the body overlap the header or run off the file.
  if (start < static_cast<std::int32_t>(tracked_record::kHeaderSize) || static_cast<std::size_t>(start) > file.size())
    start = tracked_record::kHeaderSize;
  if (length < 0) length = 0;
  std::size_t avail = file.size() - static_cast<std::size_t>(start);
  // Example: a 1504-byte file with header_size 504 and body_length 2000 yields a 1000-byte body,
  // and a later Bytes call writes body_length 1000.
  r.body = file.substr(static_cast<std::size_t>(start), std::min<std::size_t>(avail, static_cast<std::size_t>(length)));
  return r;
}

std::string TrackedThreadRecord::Bytes() const {
  FixedRecord h = header;
  // Always writes the current 504-byte layout, whatever header_size was read.
  h.SetI32(tracked_record::header_size, tracked_record::kHeaderSize);
  h.SetI32(tracked_record::body_length, static_cast<std::int32_t>(body.size()));
  return h.bytes() + body;
}

}  // namespace pio
