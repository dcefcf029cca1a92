#include "app/list_views.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/text.h"
#include "store/tracked_thread.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

constexpr std::size_t kSlot = 21;      // stamp + ".ita" / ".cch"
constexpr std::size_t kSureSlot = 22;  // stamp + ".sure"

// Walks Cache\*<suffix> in list order; `line_of` gives the list line of a record image, or
// none to leave the record out; `take` gets each listed file name, record and line. Only names
// of the slot length are listed: any other name would shift every later slot and make a
// deletion hit the wrong record.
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

template <typename LineOf>
std::string Fill(const char* suffix, std::size_t record_size, std::size_t slot, LineOf line_of) {
  std::string list_data;
  ui::Ui& ui = ui::TheUi();
  Walk(suffix, record_size, slot, line_of, [&](const std::string& name, const FixedRecord&, const std::string& line) {
    ui.ListAdd(ui::Slot::Main, main_ids::kList, line);
    list_data += name;
  });
  if (!list_data.empty()) ui.ListSetSelection(ui::Slot::Main, main_ids::kList, 0);
  return list_data;
}

std::optional<std::string> RegistrationLine(const FixedRecord& r) { return r.Text(registration_record::title); }

std::optional<std::string> TrackedLine(const FixedRecord& r) {
  const TrackedThreadHeader h = TrackedThreadHeader::Decode(r.bytes());
  if (h.stop_flag) return std::nullopt;
  return h.title + "(" + NumberText(h.res_count) + ")";
}

}  // namespace

std::string FillBoardView() {
  return Fill(".ita", board_record::kSize, kSlot, [](const FixedRecord& r) -> std::optional<std::string> {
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
  });
}

std::string FillRegistrationView() { return Fill(".sure", registration_record::kSize, kSureSlot, RegistrationLine); }

std::string FillTrackedView() { return Fill(".cch", TrackedThreadHeader::kSize, kSlot, TrackedLine); }

int LineOfThread(bool registrations, const std::string& thread_url) {
  int at = 0, found = -1;
  auto take = [&](auto url_of) {
    return [&, url_of](const std::string&, const FixedRecord& r, const std::string&) {
      if (found < 0 && url_of(r) == thread_url) found = at;
      ++at;
    };
  };
  if (registrations)
    Walk(".sure", registration_record::kSize, kSureSlot, RegistrationLine,
         take([](const FixedRecord& r) { return r.Text(registration_record::thread_url); }));
  else
    Walk(".cch", TrackedThreadHeader::kSize, kSlot, TrackedLine,
         take([](const FixedRecord& r) { return TrackedThreadHeader::Decode(r.bytes()).thread_url; }));
  return found;
}

}  // namespace pio
