// One read-modify-write of a tracked thread's ".cch" record. The transaction holds the
// record's lock from its read to its end, so no other thread's update falls between them
// and is lost. A commit writes in one of the crash-safe forms of store/record_files.h:
// the header alone in place, the body appended with the header as the commit point, or the
// whole record replaced. A failed write is logged once ("記録書き込み失敗").
#pragma once
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "store/page_end.h"
#include "store/thread_files.h"
#include "store/tracked_thread.h"

namespace pio {

// What a transaction reads: the 504-byte header alone (a long thread's body runs to
// megabytes), or header and body.
enum class RecordRead { Header, Whole };

class TrackedRecordTransaction {
 public:
  // Takes the lock of the thread's record and reads it.
  TrackedRecordTransaction(ThreadFiles files, RecordRead read);
  // The same for the record file `name` in Cache\.
  TrackedRecordTransaction(std::string name, RecordRead read)
      : TrackedRecordTransaction(ThreadFiles(std::move(name)), read) {}
  TrackedRecordTransaction(const TrackedRecordTransaction&) = delete;
  TrackedRecordTransaction& operator=(const TrackedRecordTransaction&) = delete;

  // False when there is no record (no file, or one shorter than its header): nothing to
  // change, and no commit writes.
  explicit operator bool() const { return record_.has_value(); }
  // The record as read, for the caller to change; only with a record. After a Header read
  // the body is empty unless the caller sets it.
  TrackedThreadHeader& header() { return record_->header; }
  std::string& body() { return record_->body; }
  // After a Header read: reads the stored body into body(), keeping the header as changed, so
  // the transaction goes on as after a Whole read. False when the record is gone meanwhile.
  bool ReadBody();
  // After a Header read: the last `n` bytes of the stored body (fewer when it is shorter), read
  // without the rest; none when the file is not the current header with body_length bytes.
  std::optional<std::string> StoredBodyTail(std::size_t n) const;

  // Each commit returns true when the record was written. With no record it writes nothing.
  //
  // The header alone, in place, exactly as it stands (its body_length still describes the
  // body the file holds): for a change of header fields.
  bool CommitHeader();
  // The header in place when the file holds the current 504-byte layout; otherwise, or when
  // that write fails, the whole record in the current layout (its body read for it). A
  // record found gone by that read leaves the transaction without a record.
  bool CommitHeaderOrWhole();
  // After a Whole read whose body the caller only added to: the added bytes are appended
  // after the body read and the header rewritten as the commit point. The whole record is
  // replaced instead when the file is not the current header followed by exactly that body,
  // or when the append fails.
  bool CommitAppend();
  // After a Header read, the bytes to add after the stored body: written after it (cutting off
  // what a killed append left there), then the header in place as the commit point, its
  // body_length grown by them. When the file is not the current header followed by at least
  // body_length bytes, or the append fails, the whole record is read and replaced.
  bool CommitAdded(const std::string& added);
  // Header and body in one replace-write (body_length set to the body's size). What the page
  // end file says about the page is dropped first: the body may no longer be the page's.
  bool CommitWhole();
  // Deletes the record with its dat copy, .end file and pending links, whether it was read or not.
  void Delete();

  // The thread's other files under the same lock. The .end file as read at the first call,
  // with what this transaction has changed in it since.
  PageEnd& page_end();
  // Drops what the .end file says about the page, at once: before the page or the body is
  // rewritten other than by adding posts at the end.
  void ForgetPagePlace();
  // Stores the dat copy (StoreDatCopyFrom; `lines`: the dat's whole lines) and notes in
  // page_end() what the copy holds now, or that it is not known. False when the write failed.
  bool StoreDatCopy(const std::string& text, std::size_t base, std::size_t kept, std::int64_t lines);
  // Writes page_end() as the .end file (deleted when that fails, so it never describes what is
  // no longer there).
  void CommitPageEnd();

 private:
  bool Logged(bool written);

  ThreadFiles files_;
  std::unique_lock<std::mutex> lock_;
  std::optional<TrackedThreadRecord> record_;
  std::optional<PageEnd> page_end_;
  bool whole_ = false;
  // What the file held after the header: the body's size, and whether the header was the
  // current one with a body_length of exactly that size.
  std::size_t read_body_size_ = 0;
  bool appendable_ = false;
  // After a Header read: whether the file's header was the current one, and its body_length.
  bool read_current_ = false;
  std::int32_t read_body_length_ = 0;
};

}  // namespace pio
