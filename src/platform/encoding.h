// Text conversion at the edges only: the program keeps Shift_JIS (code page 932) bytes.
#pragma once
#include <string>

namespace pio::platform {

std::string Utf8FromSjis(const std::string& sjis);
// Characters that Shift_JIS cannot hold become "?".
std::string SjisFromUtf8(const std::string& utf8);
#ifdef _WIN32
std::wstring WideFromSjis(const std::string& sjis);
std::string SjisFromWide(const std::wstring& wide);
#endif

}  // namespace pio::platform
