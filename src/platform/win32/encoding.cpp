/*
 * Converts text between Shift_JIS (code page 932), UTF-16 and UTF-8 through the Windows API,
 * always passing through UTF-16, so each byte-to-byte conversion takes two steps. Each helper asks
 * for the size first and then converts into a buffer of that size. Empty input, or a conversion
 * that fails, gives an empty string.
 */
#include "platform/encoding.h"

#include <windows.h>

namespace pio::platform {
namespace {

constexpr UINT kSjis = 932;

std::wstring ToWide(UINT code_page, const std::string& in) {
  if (in.empty()) return std::wstring();
  // A null buffer makes the call return only the needed length.
  int n = ::MultiByteToWideChar(code_page, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, 0, in.data(), static_cast<int>(in.size()), out.data(), n);
  return out;
}

std::string FromWide(UINT code_page, const std::wstring& in) {
  if (in.empty()) return std::string();
  // UTF-8 takes no default character; Shift_JIS puts "?" where a character has no code.
  const char* fallback = code_page == CP_UTF8 ? nullptr : "?";
  int n = ::WideCharToMultiByte(code_page, 0, in.data(), static_cast<int>(in.size()), nullptr, 0, fallback, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(code_page, 0, in.data(), static_cast<int>(in.size()), out.data(), n, fallback, nullptr);
  return out;
}

}  // namespace

std::wstring WideFromSjis(const std::string& sjis) { return ToWide(kSjis, sjis); }
std::string SjisFromWide(const std::wstring& wide) { return FromWide(kSjis, wide); }
// An empty intermediate result gives an empty output.
std::string Utf8FromSjis(const std::string& sjis) { return FromWide(CP_UTF8, ToWide(kSjis, sjis)); }
std::string SjisFromUtf8(const std::string& utf8) { return FromWide(kSjis, ToWide(CP_UTF8, utf8)); }

}  // namespace pio::platform
