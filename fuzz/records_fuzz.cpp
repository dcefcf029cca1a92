// The stored records as an older version or a damaged disk may leave them: Setting.ini, a
// board record, a tracked-thread record, a registration record and the NG list, read by the
// start-up (settings, upgrade, NG list), the main list's three lists and the page writer.
// Input: the five files' bytes separated by NUL bytes (a NUL inside a file ends it here).
#include <cstdint>

#include "app/list_views.h"
#include "fuzz/fuzz_support.h"
#include "maint/maint_jobs.h"
#include "maint/ng_filter.h"
#include "patrol/thread_page.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/upgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  std::vector<std::string> parts = pio::fuzz::Parts(data, size, 5);
  const char* const names[] = {"Setting.ini", "20090101000000001.ita", "20090101000000002.cch",
                               "20090101000000003.sure", pio::kNgListFile};
  for (int i = 0; i < 5; ++i) pio::WriteDataFile(pio::FOLDER_CACHE, names[i], parts[i], 0);

  pio::UpgradeStore();
  pio::LoadSettings();
  pio::LoadNgList();
  pio::IsNgSize(static_cast<std::uint32_t>(size));
  for (pio::ListKind kind : {pio::ListKind::Boards, pio::ListKind::Threads, pio::ListKind::Cache})
    pio::ListEntries(kind);
  if (std::optional<pio::TrackedThreadRecord> record = pio::ReadTrackedRecord(names[2]))
    pio::BuildThreadPage(record->header, record->body, pio::PAGE_DOWN, pio::platform::LocalTime{});

  for (const char* name : names) pio::DeleteDataFile(pio::FOLDER_CACHE, name);
  pio::ReplaceSettings(pio::NewSettingsBlock());
  return 0;
}
