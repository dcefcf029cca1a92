// A tracked thread's ".cch" record as typed fields (the layout is `tracked_record` in
// store/records.h). Decoding keeps the header image as read: encoding writes over it only
// the fields whose value changed, so a record read and written back unchanged keeps every
// byte, also those after a text field's NUL or in areas no field names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "store/fixed_record.h"
#include "store/records.h"

namespace pio {

// What the last conversion found about the posts' IDs (the page shows it less one).
enum class IdMode : std::uint8_t { New = 0, NoIds = 1, WithIds = 2 };

// Who started the tracking; `link_file` names the companion record accordingly.
enum class ThreadOrigin : std::uint8_t {
  Search = 1,                         // the new-thread search; link_file is the board's ".ita"
  User = tracked_record::kOriginUser  // registered by the user or a SURE post; link_file is the ".sure"
};

struct TrackedThreadHeader {
  static constexpr std::size_t kSize = tracked_record::kHeaderSize;
  // Bytes a text field keeps before its NUL.
  static constexpr std::size_t kTitleCapacity = tracked_record::title.size - 1;
  static constexpr std::size_t kFolderCapacity = tracked_record::folder.size - 1;

  // Where the body starts in the file read (504 in the current layout).
  std::int32_t header_size = static_cast<std::int32_t>(kSize);
  std::string link_file;
  std::string thread_url;
  std::string dat_url;
  std::int32_t last_dat_size = 0;
  std::uint32_t last_read_tick = 0;
  IdMode id_mode = IdMode::New;
  std::string title;
  std::string board_name;
  std::uint16_t res_count = 0;
  // The body's length as the file read says; a whole write sets it to the body's size.
  std::int32_t body_length = 0;
  bool stop_flag = false;
  ThreadOrigin origin{};
  std::string folder;

  // The first kSize bytes of `image` (a shorter image fills the beginning, the rest is zero).
  static TrackedThreadHeader Decode(const std::string& image);
  // The kSize-byte header image.
  std::string Encode() const;
  // `text` as a text field of `capacity` bytes keeps it: up to its first NUL, cut at a
  // character boundary. For a value read back before the record is stored.
  static std::string Fitted(const std::string& text, std::size_t capacity);

  // The header the current layout writes: the body follows at byte 504.
  bool HasCurrentSize() const { return header_size == static_cast<std::int32_t>(kSize); }

 private:
  FixedRecord image_{kSize};
};

// A tracked-thread record: header plus body.
struct TrackedThreadRecord {
  TrackedThreadHeader header;
  std::string body;

  // Parses a whole ".cch" file: the header, then body_length bytes from header_size on
  // (clamped to what the file holds). None when the file is shorter than the header.
  static std::optional<TrackedThreadRecord> Parse(const std::string& file);
  // Header followed by the body, header_size set to 504 and body_length to the body's size.
  std::string Bytes() const;
};

}  // namespace pio
