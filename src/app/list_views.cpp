#include "app/list_views.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/record_transaction.h"
#include "store/records.h"
#include "store/text.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"

namespace pio {
namespace {

constexpr std::size_t kSlot = 21;      // stamp + ".ita" / ".cch"
constexpr std::size_t kSureSlot = 22;  // stamp + ".sure"

// Walks Cache\*<suffix> in list order; `line_of` gives the list line of a record image, or
// none to leave the record out; `take` gets each listed file name, record and line. Only names
// of the stamp's length (the program's own records) are listed.
template <typename LineOf, typename Take>
void Walk(const char* suffix, std::size_t record_size, std::size_t slot, LineOf line_of, Take take) {
  std::vector<std::string> names = platform::ListFilesWithSuffix("Cache", suffix);
  // Stamp order is creation order; some file systems list in hash order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.size() != slot) continue;
    std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
    if (!file) continue;
    FixedRecord record(record_size, *file);
    std::optional<std::string> line = line_of(record);
    if (line) take(name, record, *line);
  }
}

// `url_of`: the address of the thread a listed record names; nullptr for none.
template <typename LineOf>
Listing Fill(ListKind kind, const char* suffix, std::size_t record_size, std::size_t slot, LineOf line_of,
             std::string (*url_of)(const FixedRecord&)) {
  Listing listing{kind, {}};
  Walk(suffix, record_size, slot, line_of, [&](const std::string& name, const FixedRecord& r, const std::string& line) {
    listing.rows.push_back(ListRow{name, line, url_of ? url_of(r) : std::string()});
  });
  return listing;
}

std::optional<std::string> RegistrationLine(const FixedRecord& r) { return r.Text(registration_record::title); }

std::optional<std::string> TrackedLine(const FixedRecord& r) {
  const TrackedThreadHeader h = TrackedThreadHeader::Decode(r.bytes());
  if (h.stop_flag) return std::nullopt;
  return h.title + "(" + NumberText(h.res_count) + ")";
}

Listing FillBoardView() {
  auto line_of = [](const FixedRecord& r) -> std::optional<std::string> {
    std::string line = r.Text(board_record::board_title) + "(" + r.Text(board_record::keywords[0]) + ")";
    for (int i = 1; i < 4; ++i) {
      std::string keyword = r.Text(board_record::keywords[i]);
      if (!keyword.empty()) line += "(" + keyword + ")";
    }
    for (const Field& f : board_record::ng_words) {
      std::string word = r.Text(f);
      if (!word.empty()) line += "(-" + word + ")";
    }
    return line;
  };
  return Fill(ListKind::Boards, ".ita", board_record::kSize, kSlot, line_of, nullptr);
}

Listing FillRegistrationView() {
  return Fill(ListKind::Threads, ".sure", registration_record::kSize, kSureSlot, RegistrationLine,
              [](const FixedRecord& r) { return r.Text(registration_record::thread_url); });
}

Listing FillTrackedView() {
  return Fill(ListKind::Cache, ".cch", TrackedThreadHeader::kSize, kSlot, TrackedLine,
              [](const FixedRecord& r) { return TrackedThreadHeader::Decode(r.bytes()).thread_url; });
}

}  // namespace

const char kNothingToDelete[] = "削除する項目が無いんだけど・・・?";

Listing ListEntries(ListKind kind) {
  switch (kind) {
    case ListKind::Boards: return FillBoardView();
    case ListKind::Threads: return FillRegistrationView();
    case ListKind::Cache: return FillTrackedView();
  }
  return Listing{kind, {}};
}

int RowOfThread(const Listing& listing, const std::string& thread_url) {
  for (std::size_t i = 0; i < listing.rows.size(); ++i)
    if (listing.rows[i].thread_url == thread_url) return static_cast<int>(i);
  return -1;
}

Removal RemoveEntry(const Listing& listing, int index) {
  if (listing.rows.empty()) return Removal::NothingListed;
  if (index < 0 || static_cast<std::size_t>(index) >= listing.rows.size()) return Removal::NoSuchRow;
  const std::string& name = listing.rows[static_cast<std::size_t>(index)].file;
  if (listing.kind == ListKind::Boards) {
    DeleteDataFile(FOLDER_CACHE, name);
  } else if (listing.kind == ListKind::Threads) {
    if (auto bytes = ReadDataFile(FOLDER_CACHE, name)) {
      FixedRecord record(registration_record::kSize, *bytes);
      RemoveTracked(record.Text(registration_record::thread_url));
    }
    DeleteDataFile(FOLDER_CACHE, name);
  } else {
    // The patrol rewrites this record after each visit; outside one transaction either write
    // could undo the other.
    TrackedRecordTransaction record(name, RecordRead::Whole);
    if (!record) return Removal::Removed;
    record.header().stop_flag = true;
    // The body as stored, up to its first NUL (the patrol ends the tracking at its next visit).
    std::size_t nul = record.body().find('\0');
    if (nul != std::string::npos) record.body().resize(nul);
    record.CommitWhole();
  }
  return Removal::Removed;
}

}  // namespace pio
