/*
 * Reads a tracked thread's record under its per-name lock and lets the caller change it, then
 * write it back in the cheapest form the file allows: the header in place, new bytes appended with
 * the header rewritten as the commit point, or a full replace. The constructor notes what the file
 * held after the header, and those facts pick the commit form. A Header read leaves the body empty
 * until ReadBody or a commit needs it; either one sets whole_ and refreshes those facts. The .end
 * file is read lazily and shares the same lock.
 */
#include "store/record_transaction.h"

#include <utility>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/page_end.h"
#include "store/record_files.h"
#include "store/record_lock.h"
#include "store/store_port.h"

namespace pio {

TrackedRecordTransaction::TrackedRecordTransaction(ThreadFiles files, RecordRead read)
    : files_(std::move(files)), lock_(LockRecord(files_.record())), whole_(read == RecordRead::Whole) {
  if (whole_) {
    record_ = ReadTrackedRecord(files_.record());
    if (record_) {
      read_body_size_ = record_->body.size();
      // Example: body_length 1000 with 1000 body bytes present allows an append; if it claims 1200
      // but only 1000 remain, as in a cut-short file, the record is fully replaced.
      appendable_ =
          record_->header.HasCurrentSize() && record_->header.body_length == static_cast<std::int32_t>(read_body_size_);
    }
  } else if (std::optional<TrackedThreadHeader> header = ReadTrackedHeader(files_.record())) {
    // A negative body_length cannot serve as an append offset, so such a header never takes the
    // append or tail path.
    read_current_ = header->HasCurrentSize() && header->body_length >= 0;
    read_body_length_ = header->body_length;
    record_.emplace();
    record_->header = std::move(*header);
  }
}

bool TrackedRecordTransaction::Logged(bool written) {
  if (!written) StoreFailureReason("記録書き込み失敗", platform::LastFsFailureText());
  return written;
}

bool TrackedRecordTransaction::CommitHeader() {
  if (!record_) return false;
  return Logged(WriteTrackedHeaderOnly(files_.record(), record_->header));
}

bool TrackedRecordTransaction::CommitHeaderOrWhole() {
  if (!record_) return false;
  // An old-layout header, or a failed in-place write, falls through to a full rewrite, which needs
  // the body.
  if (record_->header.HasCurrentSize() && WriteTrackedHeaderOnly(files_.record(), record_->header)) return true;
  if (!whole_) {
    std::optional<TrackedThreadRecord> stored = ReadTrackedRecord(files_.record());
    if (!stored) {
      // The file vanished, so the record is dropped and later commits write nothing.
      record_.reset();
      return false;
    }
    record_->body = std::move(stored->body);
    whole_ = true;
  }
  return Logged(WriteTrackedRecord(files_.record(), *record_));
}

bool TrackedRecordTransaction::CommitAppend() {
  if (!record_) return false;
  // read_body_size_ tells the append where the new bytes begin.
  if (whole_ && appendable_ && AppendTrackedBody(files_.record(), *record_, read_body_size_)) return true;
  return Logged(WriteTrackedRecord(files_.record(), *record_));
}

bool TrackedRecordTransaction::ReadBody() {
  if (!record_) return false;
  if (whole_) return true;
  std::optional<TrackedThreadRecord> stored = ReadTrackedRecord(files_.record());
  if (!stored) return false;
  record_->body = std::move(stored->body);
  whole_ = true;
  read_body_size_ = record_->body.size();
  appendable_ =
      stored->header.HasCurrentSize() && stored->header.body_length == static_cast<std::int32_t>(read_body_size_);
  return true;
}

std::optional<std::string> TrackedRecordTransaction::StoredBodyTail(std::size_t n) const {
  // Once the body is in memory, or the header is not current, the stored tail is not offered.
  if (!record_ || whole_ || !read_current_) return std::nullopt;
  return ReadTrackedBodyTail(files_.record(), static_cast<std::size_t>(read_body_length_), n);
}

bool TrackedRecordTransaction::CommitAdded(const std::string& added) {
  if (!record_) return false;
  if (!whole_ && read_current_) {
    if (AppendTrackedBytes(files_.record(), record_->header, static_cast<std::size_t>(read_body_length_), added))
      return true;
  }
  // Falls back to loading the body while keeping the changed header, so the added bytes join it in
  // memory.
  if (!whole_ && !ReadBody()) return false;
  record_->body += added;
  return Logged(WriteTrackedRecord(files_.record(), *record_));
}

bool TrackedRecordTransaction::CommitWhole() {
  if (!record_) return false;
  ForgetPagePlace();
  return Logged(WriteTrackedRecord(files_.record(), *record_));
}

void TrackedRecordTransaction::Delete() { DeleteTrackedRecord(files_.record()); }

PageEnd& TrackedRecordTransaction::page_end() {
  // Read once; later calls return the same object, so changes accumulate until CommitPageEnd.
  if (!page_end_) page_end_ = ReadPageEnd(files_.record());
  return *page_end_;
}

void TrackedRecordTransaction::ForgetPagePlace() {
  pio::ForgetPagePlace(files_.record());
  if (page_end_) page_end_->ForgetPage();
}

bool TrackedRecordTransaction::StoreDatCopy(const std::string& text, std::size_t base, std::size_t kept,
                                            std::int64_t lines) {
  PageEnd& end = page_end();
  std::optional<std::int64_t> size;
  if (StoreDatCopyFrom(files_.record(), text, base, kept))
    size = platform::FileSize(DataPath(FOLDER_CACHE, files_.dat_copy_name()));
  // -1 marks size and line count unknown when the copy was not stored or its size could not be
  // read.
  end.dat_size = size ? *size : -1;
  end.dat_lines = size ? lines : -1;
  return size.has_value();
}

void TrackedRecordTransaction::CommitPageEnd() {
  if (!WritePageEnd(files_.record(), page_end())) DeleteDataFile(FOLDER_CACHE, files_.page_end_name());
}

}  // namespace pio
