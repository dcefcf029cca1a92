// Path and name helpers of the archive operations. Everything is Shift_JIS and walks by
// character, so a trail byte 0x5C ("表", "ソ") is never taken for a separator.
#pragma once
#include <string>

namespace pio {

// True when the last character is "\" or "/".
bool EndsWithSeparator(const std::string& path);
// `path` with "\" appended unless it already ends in a separator.
std::string WithTrailingSeparator(const std::string& path);
// The folder-name test of the word deletion: `name` matches "*" + word + "*", where "*" and
// "?" in the word are wildcards as in the file system's search and letters match regardless
// of case as there: ASCII, full-width Latin (ＶＩＰ/ｖｉｐ), Greek, Cyrillic and Roman
// numerals. A name never holds a separator, so a word holding one matches nothing.
bool NameMatchesWord(const std::string& name, const std::string& word);

}  // namespace pio
