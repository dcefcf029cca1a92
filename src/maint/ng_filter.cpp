#include "maint/ng_filter.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "maint/maint_jobs.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/text.h"

namespace pio {
namespace {

// One published state of the filter. A check takes its own reference to a whole state, so
// an update on the main thread can never free the entries under a running check nor pair
// the new count with the old entries.
struct NgList {
  std::vector<std::uint32_t> sizes;
  std::int32_t count = 0;  // entries in use; never more than sizes.size()
};

std::mutex g_list_mutex;
std::shared_ptr<const NgList> g_list = std::make_shared<NgList>();
// Keeps two rebuilds (menu and console command) from interleaving their file writes.
std::mutex g_update_mutex;

std::shared_ptr<const NgList> CurrentList() {
  std::lock_guard<std::mutex> lock(g_list_mutex);
  return g_list;
}

void Publish(std::vector<std::uint32_t> sizes, std::int32_t count) {
  auto list = std::make_shared<NgList>();
  list->sizes = std::move(sizes);
  // A settings count larger than the file (file lost or cut short) must not let a check
  // read past the last entry.
  if (count < 0) count = 0;
  if (static_cast<std::size_t>(count) > list->sizes.size()) count = static_cast<std::int32_t>(list->sizes.size());
  list->count = count;
  std::shared_ptr<const NgList> old;
  {
    std::lock_guard<std::mutex> lock(g_list_mutex);
    old = std::move(g_list);
    g_list = std::move(list);
  }
  // `old` is released here, or by the last check still holding it.
}

std::vector<std::uint32_t> DecodeSizes(const std::string& bytes) {
  std::vector<std::uint32_t> sizes;
  sizes.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    sizes.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 16 |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 24);
  }
  return sizes;
}

void AppendSize(std::string& bytes, std::uint32_t size) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((size >> shift) & 0xFF));
}

void StoreCount(std::int32_t count) {
  ChangeSettings([count](SettingsBlock& block) { block.ng_count = count; });
}

}  // namespace

std::int32_t NgEntryCount() { return CurrentList()->count; }

void LoadNgList() {
  std::vector<std::uint32_t> sizes;
  if (auto file = ReadDataFile(FOLDER_CACHE, kNgListFile)) sizes = DecodeSizes(*file);
  Publish(std::move(sizes), Settings().ng_count);
}

void UpdateNgList() {
  std::lock_guard<std::mutex> update(g_update_mutex);
  AppendLog("NGファイルデータ更新...");
  if (!platform::DirectoryExists("NG")) {
    // Filtering goes off; the old fingerprints stay on disk but no longer match.
    auto current = CurrentList();
    Publish(current->sizes, 0);
    StoreCount(0);
    AppendLog("登録無し\r\n");
    return;
  }
  std::string bytes;
  std::vector<std::uint32_t> sizes;
  for (const platform::DirEntry& entry : platform::ListDirectory("NG")) {
    if (entry.is_directory) continue;
    // Reading the file whole is the readability test: a locked or vanished file is left out.
    auto data = ReadDataFile(FOLDER_NG, entry.name);
    if (!data) continue;
    auto size = static_cast<std::uint32_t>(data->size());
    sizes.push_back(size);
    AppendSize(bytes, size);
  }
  // One replace-write instead of delete-then-append: a crash leaves the old list or the new.
  if (bytes.empty()) {
    DeleteDataFile(FOLDER_CACHE, kNgListFile);
  } else {
    if (!ReplaceDataFile(FOLDER_CACHE, kNgListFile, bytes)) LogFileFailure("NGリスト書き込み失敗");
  }
  auto count = static_cast<std::int32_t>(sizes.size());
  Publish(std::move(sizes), count);
  StoreCount(count);
  AppendLog(NumberText(count) + "件登録。\r\n");
}

bool IsNgSize(std::uint32_t size) {
  std::shared_ptr<const NgList> list = CurrentList();
  for (std::int32_t i = 0; i < list->count; ++i) {
    if (list->sizes[static_cast<std::size_t>(i)] == size) return true;
  }
  return false;
}

int ConsoleUpdateNg() {
  CreateDataFolders();
  UpdateNgList();
  return 0;
}

}  // namespace pio
