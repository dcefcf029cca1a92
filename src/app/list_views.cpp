#include "app/list_views.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/text.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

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

template <typename Parse, typename LineOf>
std::string Fill(const char* suffix, std::size_t slot, Parse parse, LineOf line_of) {
  std::string list_data;
  ui::Ui& ui = ui::TheUi();
  Walk(suffix, slot, parse, line_of, [&](const std::string& name, const auto&, const std::string& line) {
    ui.ListAdd(ui::Slot::Main, main_ids::kList, line);
    list_data += name;
  });
  if (!list_data.empty()) ui.ListSetSelection(ui::Slot::Main, main_ids::kList, 0);
  return list_data;
}

FixedRecord TrackedHeader(const std::string& file) { return FixedRecord(tracked_record::kHeaderSize, file); }

std::optional<std::string> RegistrationLine(const RegistrationRecord& r) { return r.title; }

std::optional<std::string> TrackedLine(const FixedRecord& r) {
  if (r.U8(tracked_record::stop_flag) != 0) return std::nullopt;
  return r.Text(tracked_record::title) + "(" + NumberText(r.U16(tracked_record::res_count)) + ")";
}

}  // namespace

std::string FillBoardView() {
  return Fill(".ita", kSlot, BoardRecord::Parse, [](const BoardRecord& r) -> std::optional<std::string> {
    std::string line = r.board_title + "(" + r.keywords[0] + ")";
    for (std::size_t i = 1; i < r.keywords.size(); ++i) {
      if (!r.keywords[i].empty()) line += "(" + r.keywords[i] + ")";
    }
    for (const std::string& word : r.ng_words) {
      if (!word.empty()) line += "(-" + word + ")";
    }
    return line;
  });
}

std::string FillRegistrationView() { return Fill(".sure", kSureSlot, RegistrationRecord::Parse, RegistrationLine); }

std::string FillTrackedView() { return Fill(".cch", kSlot, TrackedHeader, TrackedLine); }

int LineOfThread(bool registrations, const std::string& thread_url) {
  int at = 0, found = -1;
  auto take = [&](const std::string& record_url) {
    if (found < 0 && record_url == thread_url) found = at;
    ++at;
  };
  if (registrations) {
    Walk(".sure", kSureSlot, RegistrationRecord::Parse, RegistrationLine,
         [&](const std::string&, const RegistrationRecord& r, const std::string&) { take(r.thread_url); });
  } else {
    Walk(".cch", kSlot, TrackedHeader, TrackedLine, [&](const std::string&, const FixedRecord& r, const std::string&) {
      take(r.Text(tracked_record::thread_url));
    });
  }
  return found;
}

}  // namespace pio
