#include <windows.h>

#include <string>

#include "platform/encoding.h"
#include "platform/process.h"

namespace pio::platform {

bool StartProgram(const std::string& path) {
  std::wstring wide = WideFromSjis(path);
  if (wide.empty()) return false;
  // A bare name means the file in the current folder, never one found on PATH.
  std::wstring full(MAX_PATH * 4, L'\0');
  DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return false;
  full.resize(n);
  std::wstring command_line = L"\"" + full + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(full.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return true;
}

CommandRun RunCommand(const std::vector<std::string>&, const std::vector<std::pair<std::string, std::string>>&,
                      std::uint32_t, std::size_t) {
  // The Windows program tells an alert from its tray icon and runs no command for it.
  CommandRun run;
  run.failure = "not available on Windows";
  return run;
}

}  // namespace pio::platform
