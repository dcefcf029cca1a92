// The settings block (Cache\Setting.ini, 420 bytes), typed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/typed_record.h"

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

class SettingsBlock : public TypedRecord<SettingsBlock, settings_layout::kSize> {
 public:
  // The store keeps the whole first 32-bit word at the current version; a change here is
  // overwritten when the block is stored.
  std::uint16_t version = 0;
  std::int32_t ng_count = 0;  // entries of the NG list as last loaded
  bool love_call = false;     // posts signed love_call_name command the program
  std::string handle;
  std::string trip;
  std::string love_call_name;  // "handle </b>◆trip <b>", the name field of the master's posts
  std::string archive_folder;  // where the archive moves saved threads
  bool write_raw_dat = false;  // keep the raw dat beside each saved page
  std::uint8_t download_unit = 0;

  template <typename Block, typename Visit>
  static void VisitFields(Block& b, const Visit& visit) {
    namespace sl = settings_layout;
    visit(b.version, sl::version);
    visit(b.ng_count, sl::ng_count);
    visit(b.love_call, sl::love_call);
    visit(b.handle, sl::handle);
    visit(b.trip, sl::trip);
    visit(b.love_call_name, sl::love_call_name);
    visit(b.archive_folder, sl::archive_folder);
    visit(b.write_raw_dat, sl::write_raw_dat);
    visit(b.download_unit, sl::download_unit);
  }
};

}  // namespace pio
