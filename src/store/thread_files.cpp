/*
 * Reads a thread's record under its lock, and reads its dat copy, preferring only the tail when
 * the .end file vouches for it.
 */
#include "store/thread_files.h"

#include "store/record_lock.h"

namespace pio {

std::optional<TrackedThreadRecord> ThreadFiles::ReadRecordLocked() const {
  auto lock = LockRecord(record_);
  return ReadTrackedRecord(record_);
}

std::optional<DatCopyPart> ThreadFiles::ReadDatCopyPart(int converted) const {
  const PageEnd end = ReadPageEnd(record_);
  // Example: dat_lines 5 with converted 4 passes, and the tail is used only if its size matches
  // both the file and dat_size; otherwise the whole copy is read.
  if (end.KnowsDat() && end.dat_lines >= 1 && end.dat_lines <= static_cast<std::int64_t>(converted) + 1) {
    std::optional<DatCopyTail> tail = ReadDatCopyTail(record_);
    if (tail && tail->size == tail->file_size && static_cast<std::int64_t>(tail->file_size) == end.dat_size)
      return DatCopyPart{std::move(tail->line), tail->line_at, static_cast<int>(end.dat_lines - 1)};
  }
  std::optional<std::string> whole = ReadDatCopy();
  if (!whole) return std::nullopt;
  return DatCopyPart{std::move(*whole), 0, 0};
}

}  // namespace pio
