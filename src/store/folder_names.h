// Names of the folders and files in Save\: which names are safe to create, which exist, and
// the next free numbered name.
#pragma once
#include <string>
#include <string_view>

namespace pio {

// True when `name` (Shift_JIS) is exactly one file or folder name that every supported
// system can create: not empty, not "." or "..", no separators, no characters Windows refuses
// (<>:"/\|?* and control characters), no trailing dot or space, no reserved device name, no
// broken double-byte character, and short enough for the record's folder field.
bool IsPlainName(std::string_view name);

// True when Save\<name> exists as a folder or a file (a name holding a NUL names none).
bool SaveNameExists(const std::string& name);

// 0 when Save\<name> does not exist (a name holding a NUL names none), else the smallest
// n >= 1 for which Save\<name>Part_<n> does not exist.
int NextPartNumber(const std::string& name);

}  // namespace pio
