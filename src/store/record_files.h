// Reading and writing whole record files in Cache\. Each write replaces the file in one
// crash-safe step, so a reader never sees a half-written record. These helpers take no lock:
// a caller doing read-modify-write holds LockRecord(name) around the whole sequence (for a
// ".cch", TrackedRecordTransaction in store/record_transaction.h does).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/fixed_record.h"
#include "store/records.h"
#include "store/tracked_thread.h"

namespace pio {

// A ".cch" record; none when the file is missing or shorter than its header.
std::optional<TrackedThreadRecord> ReadTrackedRecord(const std::string& name);
// The header of a ".cch" record alone (the body is not read); none when the file is missing
// or shorter than its header.
std::optional<TrackedThreadHeader> ReadTrackedHeader(const std::string& name);
// The ".cch" records of the thread at `thread_url`, oldest first: one, or none when it is not
// tracked (an older version could leave two).
std::vector<std::string> TrackedRecordsOf(const std::string& thread_url);
// Writes header and body in one replace-write (body_length set to the body's size). The file
// ends with exactly the bytes a header write followed by a body append would leave.
[[nodiscard]] bool WriteTrackedRecord(const std::string& name, const TrackedThreadRecord& record);

// Rewrites only the 504-byte header of an existing record, in place (body_length set to the
// body's size): for a visit that changes no post. One small write at the file's start, so a
// kill leaves the old header or the new one. The caller, holding the lock, has checked that
// the file holds this body after a 504-byte header.
[[nodiscard]] bool WriteTrackedHeader(const std::string& name, const TrackedThreadRecord& record);
// Rewrites the 504-byte header of an existing record in place exactly as given: for a change
// of header fields alone, made to the header the file holds now (so its body_length still
// describes the body that follows). One small write, so a kill leaves the old header or the new.
[[nodiscard]] bool WriteTrackedHeaderOnly(const std::string& name, const TrackedThreadHeader& header);
// For a record file that holds a 504-byte header and the first `kept` bytes of record.body:
// writes the rest of the body after them (cutting off anything a crash left there), has it
// on the disk, then rewrites the header in place as the commit point. A kill before the
// header leaves the old record, whose readers ignore the bytes past its body_length.
[[nodiscard]] bool AppendTrackedBody(const std::string& name, const TrackedThreadRecord& record, std::size_t kept);

// For a record file that holds a 504-byte header and at least `kept` body bytes: writes
// `added` after the first `kept` (cutting off anything after them), has it on the disk, then
// rewrites the header in place with body_length kept + added's size as the commit point.
// False, with the record as it was or with bytes past its body_length that readers ignore,
// when the file is shorter or a write fails.
[[nodiscard]] bool AppendTrackedBytes(const std::string& name, const TrackedThreadHeader& header, std::size_t kept,
                                      const std::string& added);
// The last `n` bytes (fewer when it is shorter) of a record's first `body_length` body bytes,
// read without the rest; none when the file is shorter than header and body.
std::optional<std::string> ReadTrackedBodyTail(const std::string& name, std::size_t body_length, std::size_t n);

// The raw dat of a tracked thread as last downloaded, kept beside its record in Cache\ under
// the record's stamp with ".dat": a later visit asks the server only for what follows it.
std::string DatCopyName(const std::string& record_name);
// The copy up to and including its last LF (a line cut by a killed append is left out); none
// when there is no copy or it holds no complete line.
std::optional<std::string> ReadDatCopy(const std::string& record_name);
// Stores `dat` as the copy. When the file holds exactly the first `kept` bytes of `dat` the
// rest is appended; otherwise the file is replaced whole. False when the write failed (the next
// visit then downloads the whole dat, or what the copy lacks).
[[nodiscard]] bool StoreDatCopy(const std::string& record_name, const std::string& dat, std::size_t kept);
// The copy's last whole line and what the copy holds, read from its end without the rest.
struct DatCopyTail {
  std::string line;           // the last whole line with its LF
  std::size_t line_at = 0;    // where it starts in the copy
  std::size_t size = 0;       // the copy's bytes up to and including that LF
  std::size_t file_size = 0;  // the file's bytes (a line cut by a killed append included)
};
// None when there is no copy, it holds no whole line, or its last line is longer than the
// bounded read (the caller then reads the whole copy).
std::optional<DatCopyTail> ReadDatCopyTail(const std::string& record_name);
// Stores the dat whose bytes from `base` on are `text` (the first `base` bytes being the
// copy's own): what follows the `kept` bytes the file holds is appended. When the file does not
// hold exactly `kept` bytes the copy is replaced by the whole dat if `base` is 0, else deleted
// (the next visit then downloads the whole). False when the write failed.
[[nodiscard]] bool StoreDatCopyFrom(const std::string& record_name, const std::string& text, std::size_t base,
                                    std::size_t kept);
// Deletes a tracked thread's record, its dat copy, its page end file and its pending links
// (those first, so none outlives its record).
void DeleteTrackedRecord(const std::string& record_name);

}  // namespace pio
