#include "store/upgrade.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/record_lock.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/store_port.h"

namespace pio {
namespace {

const char kSettingsFile[] = "Setting.ini";
constexpr std::size_t kOldSettingsSize = 416;

void CopyBytes(std::string& to, std::size_t to_offset, const std::string& from, std::size_t from_offset,
               std::size_t count) {
  if (from_offset >= from.size()) return;
  count = std::min(count, from.size() - from_offset);
  std::memcpy(to.data() + to_offset, from.data() + from_offset, count);
}

// Old ".cch" (492-byte header) to the 504-byte header. Only a record that still carries the
// old header size is converted, so an upgrade that is run again after being interrupted
// leaves the records it already converted alone.
void ConvertTrackedRecord(const std::string& name) {
  auto lock = LockRecord(name);
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return;
  FixedRecord old(tracked_record::kOldHeaderSize, *file);
  if (old.I32(tracked_record::header_size) != static_cast<std::int32_t>(tracked_record::kOldHeaderSize)) return;

  std::string header(tracked_record::kHeaderSize, '\0');
  struct Move {
    std::size_t from, to, size;
  };
  static constexpr Move kMoves[] = {
      {4, 4, 23},       // link_file
      {27, 27, 101},    // thread_url
      {128, 128, 101},  // dat_url (the field grew to 104)
      {229, 240, 1},    // id_mode
      {230, 241, 101},  // title
      {331, 342, 51},   // board_name (grew to 52)
      {382, 394, 2},    // res_count
      {384, 396, 4},    // body_length
      {388, 400, 1},    // stop_flag
      {389, 401, 1},    // origin
      {390, 402, 102},  // folder
  };
  for (const Move& m : kMoves) CopyBytes(header, m.to, old.bytes(), m.from, m.size);

  TrackedThreadRecord record;
  record.header = TrackedThreadHeader::Decode(header);
  // The old body runs from the old header's end up to its terminating NUL.
  std::size_t start = tracked_record::kOldHeaderSize;
  if (start < file->size()) {
    std::size_t end = file->find('\0', start);
    record.body = file->substr(start, (end == std::string::npos ? file->size() : end) - start);
  }
  // One replace-write of header and body; body_length follows the body actually kept.
  if (!WriteTrackedRecord(name, record)) StoreFailureReason("記録変換失敗", platform::LastFsFailureText());
}

// Old 416-byte settings to the 420-byte block: NG count, love call, handle, trip and
// love-call name keep their offsets; the newer fields start from zero.
void ConvertSettings() {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, kSettingsFile);
  if (!file) return;
  FixedRecord old(kOldSettingsSize, *file);
  FixedRecord converted(settings_layout::kSize);
  // The old version stays until every record is converted too: a kill before then leaves a
  // file that starts the whole upgrade again (each step is safe to repeat).
  converted.SetU32(settings_layout::version, old.U32(settings_layout::version));
  converted.SetI32(settings_layout::ng_count, old.I32(settings_layout::ng_count));
  converted.SetU8(settings_layout::love_call, old.U8(settings_layout::love_call));
  // The strings only: the old program overwrote its fields in place, so a shorter value can
  // be followed by what was left of a longer one.
  for (const Field& f : {settings_layout::handle, settings_layout::trip, settings_layout::love_call_name})
    converted.SetText(f, old.Text(f));
  if (!ReplaceDataFile(FOLDER_CACHE, kSettingsFile, converted.bytes()))
    StoreFailureReason("Setting.ini 変換失敗", platform::LastFsFailureText());
}

// Old 204-byte ".ita" to the 360-byte record. A record already at the new size (one written
// by the current registration dialog, or one converted before an interruption) is left alone.
void ConvertBoardRecord(const std::string& name) {
  auto lock = LockRecord(name);
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file || file->size() >= BoardRecord::kSize) return;
  const BoardRecord record = BoardRecord::ParseOldForm(*file);
  // The old keyword field held up to 32 bytes; keyword 1 holds 30, so it is cut at a
  // character boundary rather than spilling into keyword 2. A cut keyword matches titles the
  // master never asked for, so say so.
  if (!WriteTypedRecord(name, record) || BoardRecord::WordFits(record.keywords[0])) return;
  const BoardRecord stored = BoardRecord::Parse(record.Bytes());
  StoreLog("マスター、【" + stored.board_title + "】の板のキーワードが長すぎたから「" + stored.keywords[0] +
           "」までにしたよ。確かめてね。\r\n");
}

void ForEachRecord(const char* suffix, void (*convert)(const std::string&)) {
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", suffix)) convert(name);
}

}  // namespace

void UpgradeStore() {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, kSettingsFile);
  if (!file) return;
  std::uint32_t version = FixedRecord(4, *file).U32(0);
  if (version == 0) ForEachRecord(".cch", ConvertTrackedRecord);
  if (version <= 3) ConvertSettings();
  if (version <= 4) ForEachRecord(".ita", ConvertBoardRecord);

  // Mark the settings file as current even when nothing in it needed converting, so that
  // reading it again finds version 16 and the conversion is not offered a second time.
  std::optional<std::string> now = ReadDataFile(FOLDER_CACHE, kSettingsFile);
  if (now) {
    FixedRecord block(settings_layout::kSize, *now);
    if (block.U16(settings_layout::version) < kPioVersion) {
      block.SetU32(settings_layout::version, kPioVersion);
      if (!ReplaceDataFile(FOLDER_CACHE, kSettingsFile, block.bytes()))
        StoreFailureReason("Setting.ini 変換失敗", platform::LastFsFailureText());
    }
  }
}

}  // namespace pio
