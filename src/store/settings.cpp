#include "store/settings.h"

#include <mutex>

#include "store/data_file.h"
#include "store/records.h"
#include "store/store_port.h"

namespace pio {
namespace {

const char kSettingsFile[] = "Setting.ini";

std::mutex g_mutex;

// The whole first 32-bit word is the version: the upgrade reads it that way, so the two
// reserved bytes after the 16-bit version must stay zero.
void MarkCurrentVersion(FixedRecord& image) { image.SetU32(settings_layout::version, kPioVersion); }

FixedRecord CurrentImage(const std::string& bytes) {
  FixedRecord image(settings_layout::kSize, bytes);
  MarkCurrentVersion(image);
  return image;
}

// The live block as its image, so the bytes the program does not know stay as loaded.
FixedRecord& LiveBlock() {
  static FixedRecord image = CurrentImage(std::string());
  return image;
}

}  // namespace

SettingsBlock NewSettingsBlock() { return SettingsBlock::Parse(CurrentImage(std::string()).bytes()); }

SettingsBlock Settings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return SettingsBlock::Parse(LiveBlock().bytes());
}

void ChangeSettings(const std::function<void(SettingsBlock&)>& change) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SettingsBlock block = SettingsBlock::Parse(LiveBlock().bytes());
  change(block);
  LiveBlock() = CurrentImage(block.Bytes());
}

void ReplaceSettings(const SettingsBlock& block) {
  std::lock_guard<std::mutex> lock(g_mutex);
  LiveBlock() = CurrentImage(block.Bytes());
}

SettingsLoad LoadSettings() {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, kSettingsFile);
  if (!file) {
    StoreLog("設定ファイルが無いです\r\n");
    return SettingsLoad::Missing;
  }
  const SettingsBlock loaded = SettingsBlock::Parse(*file);
  // An old file is taken as it is too: if its conversion does not happen, the next save
  // must not replace the user's settings with the defaults.
  ReplaceSettings(loaded);
  return loaded.version < kPioVersion ? SettingsLoad::Old : SettingsLoad::Loaded;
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
