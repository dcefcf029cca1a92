/*
 * Converts a ".cch" record between file bytes and typed fields. Decode reads every field from a
 * kSize header image and keeps that image; Encode starts from the kept image and rewrites texts
 * and the stop flag only when their read value differs, while numbers are always set. Parse splits
 * a whole file into header and body, clamping damaged sizes; Bytes sets fresh sizes and then
 * encodes.
 */
#include "store/tracked_thread.h"

#include <algorithm>

#include "store/sjis.h"

namespace pio {

namespace tr = tracked_record;

TrackedThreadHeader TrackedThreadHeader::Decode(const std::string& image) {
  TrackedThreadHeader h;
  // Kept so that Encode writes over the bytes read rather than over zeros.
  h.image_ = FixedRecord(kSize, image);
  const FixedRecord& r = h.image_;
  h.header_size = r.I32(tr::header_size);
  h.link_file = r.Text(tr::link_file);
  h.thread_url = r.Text(tr::thread_url);
  h.dat_url = r.Text(tr::dat_url);
  h.last_dat_size = r.I32(tr::last_dat_size);
  h.last_read_tick = r.U32(tr::last_read_tick);
  h.id_mode = static_cast<IdMode>(r.U8(tr::id_mode));
  h.title = r.Text(tr::title);
  h.board_name = r.Text(tr::board_name);
  h.res_count = r.U16(tr::res_count);
  h.body_length = r.I32(tr::body_length);
  h.stop_flag = r.U8(tr::stop_flag) != 0;
  h.origin = static_cast<ThreadOrigin>(r.U8(tr::origin));
  h.folder = r.Text(tr::folder);
  return h;
}

std::string TrackedThreadHeader::Encode() const {
  FixedRecord out = image_;
  // A text or flag that reads as it did keeps its bytes; numbers written unchanged are the same bytes.
  auto text = [&out](Field f, const std::string& value) {
    if (out.Text(f) != value) out.SetText(f, value);
  };
  out.SetI32(tr::header_size, header_size);
  text(tr::link_file, link_file);
  text(tr::thread_url, thread_url);
  text(tr::dat_url, dat_url);
  out.SetI32(tr::last_dat_size, last_dat_size);
  out.SetU32(tr::last_read_tick, last_read_tick);
  out.SetU8(tr::id_mode, static_cast<std::uint8_t>(id_mode));
  text(tr::title, title);
  text(tr::board_name, board_name);
  out.SetU16(tr::res_count, res_count);
  out.SetI32(tr::body_length, body_length);
  // Any nonzero byte reads as on, so a stored 2 stays 2 while the flag stays on.
  if ((out.U8(tr::stop_flag) != 0) != stop_flag) out.SetU8(tr::stop_flag, stop_flag ? 1 : 0);
  out.SetU8(tr::origin, static_cast<std::uint8_t>(origin));
  text(tr::folder, folder);
  return out.bytes();
}

std::string TrackedThreadHeader::Fitted(const std::string& text, std::size_t capacity) {
  // The stored text ends at its first NUL, so the part after it is dropped before cutting to
  // capacity.
  return CutAtCharBoundary(text.substr(0, text.find('\0')), capacity);
}

std::optional<TrackedThreadRecord> TrackedThreadRecord::Parse(const std::string& file) {
  if (file.size() < tr::kHeaderSize) return std::nullopt;
  TrackedThreadRecord r;
  r.header = TrackedThreadHeader::Decode(file);
  std::int32_t start = r.header.header_size;
  std::int32_t length = r.header.body_length;
  // A damaged header_size must not make the body overlap the header or run off the file.
  if (start < static_cast<std::int32_t>(tr::kHeaderSize) || static_cast<std::size_t>(start) > file.size())
    start = tr::kHeaderSize;
  if (length < 0) length = 0;
  // Never negative: start was clamped to at most the file's size.
  std::size_t avail = file.size() - static_cast<std::size_t>(start);
  // Example: a 600-byte file with start 504 and body_length 200 gives a 96-byte body.
  r.body = file.substr(static_cast<std::size_t>(start), std::min<std::size_t>(avail, static_cast<std::size_t>(length)));
  return r;
}

std::string TrackedThreadRecord::Bytes() const {
  TrackedThreadHeader h = header;
  // Encode's output is exactly kSize bytes and the body follows it directly, so the stored sizes
  // must match that placement.
  h.header_size = static_cast<std::int32_t>(tr::kHeaderSize);
  h.body_length = static_cast<std::int32_t>(body.size());
  return h.Encode() + body;
}

}  // namespace pio
