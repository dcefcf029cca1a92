// The base of the store's typed records: public fields decoded from a fixed image, and the
// image again from them. Encoding starts from the image the record was parsed from and writes
// a field only when its value differs from what that image holds, so a record read and
// written back unchanged keeps every byte, also those after a text's NUL and in areas no field
// names. A new record starts from zeros.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "store/data_file.h"
#include "store/fixed_record.h"

namespace pio {

namespace typed_fields {

struct Read {
  const FixedRecord& image;
  void operator()(std::string& v, Field f) const { v = image.Text(f); }
  void operator()(bool& v, std::size_t at) const { v = image.U8(at) == 1; }  // 1 is on, any other byte off
  void operator()(std::uint8_t& v, std::size_t at) const { v = image.U8(at); }
  void operator()(std::uint16_t& v, std::size_t at) const { v = image.U16(at); }
  void operator()(std::int32_t& v, std::size_t at) const { v = image.I32(at); }
};

struct WriteChanged {
  FixedRecord& image;
  // A changed text is cut to the field at a character boundary and the rest of the field zeroed.
  void operator()(const std::string& v, Field f) const {
    if (image.Text(f) != v) image.SetText(f, v);
  }
  void operator()(const bool& v, std::size_t at) const {
    if ((image.U8(at) == 1) != v) image.SetU8(at, v ? 1 : 0);
  }
  void operator()(const std::uint8_t& v, std::size_t at) const { image.SetU8(at, v); }
  void operator()(const std::uint16_t& v, std::size_t at) const { image.SetU16(at, v); }
  void operator()(const std::int32_t& v, std::size_t at) const { image.SetI32(at, v); }
};

}  // namespace typed_fields

// `Record` names each of its fields once, with its place in the image, in
//   template <typename R, typename Visit> static void VisitFields(R& record, const Visit& visit);
// which serves both directions.
template <typename Record, std::size_t Size>
class TypedRecord {
 public:
  static constexpr std::size_t kSize = Size;

  // The first kSize bytes of `bytes` (a shorter image fills the beginning).
  static Record Parse(const std::string& bytes) {
    Record r;
    FixedRecord& image = static_cast<TypedRecord&>(r).image_;
    image = FixedRecord(Size, bytes);
    Record::VisitFields(r, typed_fields::Read{image});
    return r;
  }

  // The kSize-byte image: the parsed one with each changed field written (a text too long for
  // its field cut at a character boundary).
  std::string Bytes() const {
    FixedRecord image = image_;
    Record::VisitFields(static_cast<const Record&>(*this), typed_fields::WriteChanged{image});
    return image.bytes();
  }

 private:
  FixedRecord image_{Size};
};

// A record file in Cache\ (".ita", ".sure") as its typed record; none when it is missing.
template <typename Record>
std::optional<Record> ReadTypedRecord(const std::string& name) {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return std::nullopt;
  return Record::Parse(*file);
}

// Replaces the file with the record's image in one crash-safe step.
template <typename Record>
[[nodiscard]] bool WriteTypedRecord(const std::string& name, const Record& record) {
  return ReplaceDataFile(FOLDER_CACHE, name, record.Bytes());
}

}  // namespace pio
