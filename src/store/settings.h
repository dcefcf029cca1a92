// The 420-byte settings block (Cache\Setting.ini), held in memory for the whole run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "store/settings_block.h"

namespace pio {

// The live block is reached only through the functions below, which lock it, so no reader
// sees a field half rewritten. Each gives or takes a typed copy.
SettingsBlock NewSettingsBlock();  // all zero but the version 16
SettingsBlock Settings();          // snapshot of the live block
// Runs `change` on the live block's fields under the lock, then stores them: a text too long
// for its field is cut, so the next snapshot shows what Setting.ini will hold.
void ChangeSettings(const std::function<void(SettingsBlock&)>& change);
void ReplaceSettings(const SettingsBlock& block);

// Start-up: load Cache\Setting.ini into the live block (its first 420 bytes; a shorter file
// fills the beginning). Missing: logs "設定ファイルが無いです\r\n" and keeps the defaults.
// Old (version word below 16): the caller runs the conversion (UpgradeStore) and then loads
// again; the block already holds the old bytes in case the conversion does not run.
enum class SettingsLoad { Missing, Loaded, Old };
SettingsLoad LoadSettings();
// Replace-writes the live block (version 16) to Cache\Setting.ini.
[[nodiscard]] bool SaveSettings();

}  // namespace pio
