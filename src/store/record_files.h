// Reading and writing whole record files in Cache\. Each write replaces the file in one
// crash-safe step, so a reader never sees a half-written record. These helpers take no lock:
// a caller doing read-modify-write holds LockRecord(name) around the whole sequence.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "store/fixed_record.h"
#include "store/records.h"

namespace pio {

// A ".cch" record; none when the file is missing or shorter than its header.
std::optional<TrackedThreadRecord> ReadTrackedRecord(const std::string& name);
// The header of a ".cch" record alone (the body is not read); none when the file is missing
// or shorter than its header.
std::optional<FixedRecord> ReadTrackedHeader(const std::string& name);
// Writes header and body in one replace-write (body_length set to the body's size). The file
// ends with exactly the bytes a header write followed by a body append would leave.
bool WriteTrackedRecord(const std::string& name, const TrackedThreadRecord& record);

// The first `size` bytes of a fixed-size record (".ita", ".sure"); a shorter file fills the
// beginning and the rest is zero. None when the file is missing.
std::optional<FixedRecord> ReadFixedRecord(const std::string& name, std::size_t size);
bool WriteFixedRecord(const std::string& name, const FixedRecord& record);

}  // namespace pio
