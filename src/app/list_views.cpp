#include "app/list_views.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/text.h"
#include "ui/ui.h"

namespace pio {
namespace {

constexpr int kMainList = 1000;
constexpr std::size_t kSlot = 21;      // stamp + ".ita" / ".cch"
constexpr std::size_t kSureSlot = 22;  // stamp + ".sure"

// Walks Cache\*<suffix>; `line_of` gives the list line of a record image, or none to leave
// the record out. Only names of the slot length are listed: any other name would shift every
// later slot and make a deletion hit the wrong record.
template <typename LineOf>
std::string Fill(const char* suffix, std::size_t record_size, std::size_t slot, LineOf line_of) {
  std::vector<std::string> names = platform::ListFilesWithSuffix("Cache", suffix);
  // Stamp order is creation order; some file systems list in hash order.
  std::sort(names.begin(), names.end());
  std::string list_data;
  ui::Ui& ui = ui::TheUi();
  bool added = false;
  for (const std::string& name : names) {
    if (name.size() != slot) continue;
    std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
    if (!file) continue;
    std::optional<std::string> line = line_of(FixedRecord(record_size, *file));
    if (!line) continue;
    ui.ListAdd(ui::Slot::Main, kMainList, *line);
    list_data += name;
    added = true;
  }
  if (added) ui.ListSetSelection(ui::Slot::Main, kMainList, 0);
  return list_data;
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

std::string FillRegistrationView() {
  return Fill(".sure", registration_record::kSize, kSureSlot,
              [](const FixedRecord& r) -> std::optional<std::string> { return r.Text(registration_record::title); });
}

std::string FillTrackedView() {
  return Fill(".cch", tracked_record::kHeaderSize, kSlot, [](const FixedRecord& r) -> std::optional<std::string> {
    if (r.U8(tracked_record::stop_flag) != 0) return std::nullopt;
    return r.Text(tracked_record::title) + "(" + NumberText(r.U16(tracked_record::res_count)) + ")";
  });
}

}  // namespace pio
