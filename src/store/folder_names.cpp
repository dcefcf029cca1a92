#include "store/folder_names.h"

#include <algorithm>
#include <cstring>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/sjis.h"
#include "store/text.h"

namespace pio {
namespace {

bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension, refer to devices on Windows.
bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

}  // namespace

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() + 1 > tracked_record::folder.size) return false;
  if (name == "." || name == "..") return false;
  bool last_single = false;
  char last = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsSjisLeadByte(c)) {
      if (i + 1 >= name.size() || !IsTrailByte(static_cast<unsigned char>(name[i + 1]))) return false;
      ++i;
      last_single = false;
      continue;
    }
    // Control characters, and bytes no double-byte character starts with.
    if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD) return false;
    if (std::strchr("<>:\"/\\|?*", static_cast<char>(c)) != nullptr) return false;
    last_single = true;
    last = static_cast<char>(c);
  }
  if (last_single && (last == '.' || last == ' ')) return false;
  return !IsDeviceName(name);
}

bool SaveNameExists(const std::string& name) {
  // No folder name holds a NUL; the system would read the path only up to it.
  if (name.find('\0') != std::string::npos) return false;
  std::string path = DataPath(FOLDER_SAVE, name);
  return platform::DirectoryExists(path) || platform::FileExists(path);
}

int NextPartNumber(const std::string& name) {
  if (!SaveNameExists(name)) return 0;
  int n = 1;
  while (SaveNameExists(name + "Part_" + NumberText(n))) ++n;
  return n;
}

}  // namespace pio
