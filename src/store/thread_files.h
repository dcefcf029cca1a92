// A tracked thread's files in Cache\, all named by its record's stamp: the record
// "<stamp>.cch", the dat copy ".dat", the page end file ".end" and the pending links ".retry".
// A visit holds this one object and hands it around in place of the record's name, so the
// names of the files and what is read of them stay the store's. Writes of the record, the copy
// and the page end file go through a TrackedRecordTransaction opened on it
// (store/record_transaction.h); these reads take no lock unless they say so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/page_end.h"
#include "store/pending_links.h"
#include "store/record_files.h"
#include "store/tracked_thread.h"

namespace pio {

// The dat copy as far as a visit needs it: `bytes` are the copy from byte `base` on, after
// `base_lines` whole lines.
struct DatCopyPart {
  std::string bytes;
  std::size_t base = 0;
  int base_lines = 0;
  std::size_t size() const { return base + bytes.size(); }
};

class ThreadFiles {
 public:
  // `record_name` is the record's file name in Cache\ ("<stamp>.cch").
  explicit ThreadFiles(std::string record_name) : record_(std::move(record_name)) {}

  // The record's file name: also the thread's key for what is kept of it in memory.
  const std::string& record() const { return record_; }
  std::string dat_copy_name() const { return DatCopyName(record_); }
  std::string page_end_name() const { return PageEndName(record_); }

  // The record's header alone (the body is not read); none when the file is missing or shorter
  // than its header.
  std::optional<TrackedThreadHeader> ReadHeader() const { return ReadTrackedHeader(record_); }
  // The whole record, read under its lock (no write is halfway through it); none when there is
  // none.
  std::optional<TrackedThreadRecord> ReadRecordLocked() const;

  // The dat copy up to and including its last LF (ReadDatCopy of store/record_files.h).
  std::optional<std::string> ReadDatCopy() const { return pio::ReadDatCopy(record_); }
  // The dat copy from its last whole line on, read without the rest, when the page end file
  // vouches for the copy's size and line count and every line before the last is among the
  // first `converted` posts; otherwise the whole copy. None when there is no copy.
  std::optional<DatCopyPart> ReadDatCopyPart(int converted) const;

  // The pending links in the file's order (ReadPendingLinks of store/pending_links.h).
  std::vector<PendingLink> ReadPendingLinks() const { return pio::ReadPendingLinks(record_); }
  // Replaces them; an empty list deletes the file. False when the write failed.
  [[nodiscard]] bool WritePendingLinks(const std::vector<PendingLink>& links) const {
    return pio::WritePendingLinks(record_, links);
  }

 private:
  std::string record_;
};

}  // namespace pio
