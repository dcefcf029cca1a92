#include "store/settings.h"

#include <mutex>

#include "store/data_file.h"
#include "store/records.h"
#include "store/store_port.h"

namespace pio {
namespace {

const char kSettingsFile[] = "Setting.ini";

std::mutex g_mutex;

SettingsBlock& LiveBlock() {
  static SettingsBlock block = NewSettingsBlock();
  return block;
}

// The whole first 32-bit word is the version: the upgrade reads it that way, so the two
// reserved bytes after the 16-bit version must stay zero.
void MarkCurrentVersion(SettingsBlock& block) { block.SetU32(settings_layout::version, kPioVersion); }

}  // namespace

SettingsBlock NewSettingsBlock() {
  SettingsBlock block(settings_layout::kSize);
  MarkCurrentVersion(block);
  return block;
}

SettingsBlock Settings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return LiveBlock();
}

void ChangeSettings(const std::function<void(SettingsBlock&)>& change) {
  std::lock_guard<std::mutex> lock(g_mutex);
  change(LiveBlock());
  MarkCurrentVersion(LiveBlock());
}

void ReplaceSettings(const SettingsBlock& block) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LiveBlock() = SettingsBlock(settings_layout::kSize, block.bytes());
  MarkCurrentVersion(LiveBlock());
}

SettingsLoad LoadSettings() {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, kSettingsFile);
  if (!file) {
    StoreLog("設定ファイルが無いです\r\n");
    return SettingsLoad::Missing;
  }
  SettingsBlock image(settings_layout::kSize, *file);
  // An old file is taken as it is too: if its conversion does not happen, the next save
  // must not replace the user's settings with the defaults.
  ReplaceSettings(image);
  return image.U16(settings_layout::version) < kPioVersion ? SettingsLoad::Old : SettingsLoad::Loaded;
}

bool SaveSettings() {
  // Every periodic job saves again, so a failure is told once, not every few minutes.
  static FailureStreak streak("Setting.ini 保存失敗");
  // Writing under the lock keeps two saves from landing in the wrong order.
  std::lock_guard<std::mutex> lock(g_mutex);
  MarkCurrentVersion(LiveBlock());
  const std::string& bytes = LiveBlock().bytes();
  return streak.Note(ReplaceDataFile(FOLDER_CACHE, kSettingsFile, bytes));
}

}  // namespace pio
