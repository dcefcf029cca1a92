// Fixed-layout little-endian records with zero-padded Shift_JIS text fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pio {

struct Field {
  std::size_t offset;
  std::size_t size;  // text fields hold at most size - 1 bytes and a NUL
};

// A record image of a fixed size; reads past the end give zero.
class FixedRecord {
 public:
  explicit FixedRecord(std::size_t size) : bytes_(size, '\0') {}
  // Takes the first `size` bytes of `data` (a shorter image fills the beginning).
  FixedRecord(std::size_t size, const std::string& data);

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  // Text up to the first NUL within the field.
  std::string Text(Field f) const;
  // Stores `text` cut to the field's capacity at a character boundary; the rest is zeroed.
  void SetText(Field f, const std::string& text);
  // True when `text` fits the field without cutting.
  static bool Fits(Field f, const std::string& text) { return text.size() + 1 <= f.size; }

  std::uint8_t U8(std::size_t offset) const;
  std::uint16_t U16(std::size_t offset) const;
  std::int32_t I32(std::size_t offset) const;
  std::uint32_t U32(std::size_t offset) const;
  void SetU8(std::size_t offset, std::uint8_t v);
  void SetU16(std::size_t offset, std::uint16_t v);
  void SetI32(std::size_t offset, std::int32_t v);
  void SetU32(std::size_t offset, std::uint32_t v);

 private:
  std::string bytes_;
};

}  // namespace pio
