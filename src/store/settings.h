// The 420-byte settings block (Cache\Setting.ini), held in memory for the whole run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "store/fixed_record.h"

namespace pio {

namespace settings_layout {
constexpr std::size_t kSize = 420;
constexpr std::size_t version = 0;    // u16
constexpr std::size_t ng_count = 4;   // i32
constexpr std::size_t love_call = 8;  // u8
constexpr Field handle{9, 51};
constexpr Field trip{60, 51};
constexpr Field love_call_name{111, 102};
constexpr Field archive_folder{214, 201};
constexpr std::size_t write_raw_dat = 415;  // u8
constexpr std::size_t download_unit = 416;  // u8
}  // namespace settings_layout

// A copy of the block; the live block is reached only through the functions below, which
// lock it, so no reader sees a field half rewritten.
using SettingsBlock = FixedRecord;

SettingsBlock NewSettingsBlock();  // all zero but the version 16
SettingsBlock Settings();          // snapshot of the live block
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
