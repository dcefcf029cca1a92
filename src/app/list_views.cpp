#include "app/list_views.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "runtime/runtime.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/record_files.h"
#include "store/record_transaction.h"
#include "store/registration_record.h"
#include "store/text.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"

namespace pio {
namespace {

constexpr std::size_t kSlot = 21;      // stamp + ".ita" / ".cch"
constexpr std::size_t kSureSlot = 22;  // stamp + ".sure"

// Walks Cache\*<suffix> in list order; `parse` makes the record of a file, `line_of` gives its
// list line, or none to leave the record out; `take` gets each listed file name, record and
// line. Only names of the slot length are listed: any other name would shift every later slot
// and make a deletion hit the wrong record.
template <typename Parse, typename LineOf, typename Take>
void Walk(const char* suffix, std::size_t slot, Parse parse, LineOf line_of, Take take) {
  std::vector<std::string> names = platform::ListFilesWithSuffix("Cache", suffix);
  // Stamp order is creation order; some file systems list in hash order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.size() != slot) continue;
    std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
    if (!file) continue;
    const auto record = parse(*file);
    std::optional<std::string> line = line_of(record);
    if (line) take(name, record, *line);
  }
}

// `url_of`: the address of the thread a listed record names.
template <typename Parse, typename LineOf, typename UrlOf>
Listing Fill(ListKind kind, const char* suffix, std::size_t slot, Parse parse, LineOf line_of, UrlOf url_of) {
  Listing listing{kind, {}};
  Walk(suffix, slot, parse, line_of, [&](const std::string& name, const auto& r, const std::string& line) {
    listing.rows.push_back(ListRow{name, line, url_of(r)});
  });
  return listing;
}

std::optional<std::string> RegistrationLine(const RegistrationRecord& r) { return r.title; }

std::optional<std::string> TrackedLine(const TrackedThreadHeader& h) {
  if (h.stop_flag) return std::nullopt;
  return h.title + "(" + NumberText(h.res_count) + ")";
}

Listing FillBoardView() {
  auto line_of = [](const BoardRecord& r) -> std::optional<std::string> {
    std::string line = r.board_title + "(" + r.keywords[0] + ")";
    for (std::size_t i = 1; i < r.keywords.size(); ++i) {
      if (!r.keywords[i].empty()) line += "(" + r.keywords[i] + ")";
    }
    for (const std::string& word : r.ng_words) {
      if (!word.empty()) line += "(-" + word + ")";
    }
    return line;
  };
  return Fill(ListKind::Boards, ".ita", kSlot, BoardRecord::Parse, line_of,
              [](const BoardRecord&) { return std::string(); });
}

Listing FillRegistrationView() {
  return Fill(ListKind::Threads, ".sure", kSureSlot, RegistrationRecord::Parse, RegistrationLine,
              [](const RegistrationRecord& r) { return r.thread_url; });
}

Listing FillTrackedView() {
  return Fill(ListKind::Cache, ".cch", kSlot, TrackedThreadHeader::Decode, TrackedLine,
              [](const TrackedThreadHeader& h) { return h.thread_url; });
}

// Marks a tracked record to stop; the patrol ends it at its next visit. The patrol rewrites
// the record after each visit; outside one transaction either write could undo the other.
void StopTracking(const std::string& name) {
  TrackedRecordTransaction record(name, RecordRead::Whole);
  if (!record) return;
  record.header().stop_flag = true;
  // The body as stored, up to its first NUL.
  std::size_t nul = record.body().find('\0');
  if (nul != std::string::npos) record.body().resize(nul);
  record.CommitWhole();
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
    // The registration goes, and its thread's tracking ends as the tracked list's removal ends
    // it: the patrol writes the last page and lets go of the address, so the thread is neither
    // patrolled on nor tracked twice when it is registered again.
    if (auto bytes = ReadDataFile(FOLDER_CACHE, name)) {
      const std::string url = RegistrationRecord::Parse(*bytes).thread_url;
      const std::vector<std::string> records = TrackedRecordsOf(url);
      for (const std::string& record : records) {
        const std::optional<TrackedThreadHeader> header = ReadTrackedHeader(record);
        if (header && header->origin == ThreadOrigin::User && header->link_file == name) StopTracking(record);
      }
      // Nothing will end a thread without a record: its address goes now.
      if (records.empty()) RemoveTracked(url);
    }
    DeleteDataFile(FOLDER_CACHE, name);
  } else {
    StopTracking(name);
  }
  return Removal::Removed;
}

}  // namespace pio
