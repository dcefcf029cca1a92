/*
 * Holds a fixed-size byte image and reads and writes its zero-padded text fields and little-endian
 * integers by offset. Every access is clamped to the image: reads outside it give empty text or
 * zero bits, and writes outside it are dropped.
 */
#include "store/fixed_record.h"

#include <algorithm>
#include <cstring>

#include "store/sjis.h"

namespace pio {

FixedRecord::FixedRecord(std::size_t size, const std::string& data) : bytes_(size, '\0') {
  // Only min(size, data.size()) bytes are copied, so a longer data is cut and a shorter one leaves
  // the rest of the image zero.
  std::memcpy(bytes_.data(), data.data(), std::min(size, data.size()));
}

std::string FixedRecord::Text(Field f) const {
  // A field starting at or past the image's end reads as empty.
  if (f.offset >= bytes_.size()) return std::string();
  // A field running past the image's end is read only up to the image's end.
  std::size_t end = std::min(f.offset + f.size, bytes_.size());
  const char* p = bytes_.data() + f.offset;
  std::size_t n = 0;
  while (f.offset + n < end && p[n] != '\0') ++n;
  return std::string(p, n);
}

void FixedRecord::SetText(Field f, const std::string& text) {
  // A zero-size field, or one not wholly inside the image, is left untouched; without this, f.size
  // - 1 would wrap for a size of 0.
  if (f.size == 0 || f.offset + f.size > bytes_.size()) return;
  // The text is first cut at its own first NUL, then to at most size - 1 bytes, so at least one
  // NUL always ends the field. For example, a size 8 field given "abcdefghij" keeps at most
  // "abcdefg".
  std::string cut = CutAtCharBoundary(text.substr(0, text.find('\0')), f.size - 1);
  // The whole field is zeroed first so the tail of a longer old text does not survive after a
  // shorter new one.
  std::memset(bytes_.data() + f.offset, 0, f.size);
  std::memcpy(bytes_.data() + f.offset, cut.data(), cut.size());
}

namespace {
std::uint32_t ReadLe(const std::string& b, std::size_t off, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (off + i < b.size()) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
  return v;
}
void WriteLe(std::string& b, std::size_t off, std::size_t n, std::uint32_t v) {
  for (std::size_t i = 0; i < n; ++i)
    if (off + i < b.size()) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

std::uint8_t FixedRecord::U8(std::size_t o) const { return static_cast<std::uint8_t>(ReadLe(bytes_, o, 1)); }
std::uint16_t FixedRecord::U16(std::size_t o) const { return static_cast<std::uint16_t>(ReadLe(bytes_, o, 2)); }
// The 32 bits are reinterpreted, so 0xFFFFFFFF reads as -1.
std::int32_t FixedRecord::I32(std::size_t o) const { return static_cast<std::int32_t>(ReadLe(bytes_, o, 4)); }
std::uint32_t FixedRecord::U32(std::size_t o) const { return ReadLe(bytes_, o, 4); }
void FixedRecord::SetU8(std::size_t o, std::uint8_t v) { WriteLe(bytes_, o, 1, v); }
void FixedRecord::SetU16(std::size_t o, std::uint16_t v) { WriteLe(bytes_, o, 2, v); }
void FixedRecord::SetI32(std::size_t o, std::int32_t v) { WriteLe(bytes_, o, 4, static_cast<std::uint32_t>(v)); }
void FixedRecord::SetU32(std::size_t o, std::uint32_t v) { WriteLe(bytes_, o, 4, v); }

}  // namespace pio
