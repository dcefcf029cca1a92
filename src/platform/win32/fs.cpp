// Files through the wide-character API: store paths (Shift_JIS) become UTF-16 by code page
// 932, so a folder named by a thread title gets a readable Unicode name on any locale.
#include <windows.h>
// The seam's names collide with the ANSI/wide macros of <windows.h>.
#undef DeleteFile
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/fs.h"
#include "platform/win32/unique_handle.h"

namespace pio::platform {
namespace {

// Combined with the process id, it keeps temporary names apart between threads and between
// processes.
std::atomic<unsigned> g_temp_counter{0};
constexpr wchar_t kTempMark[] = L".pio-tmp-";

// The writer's process id in a temporary file's name ("<name>.pio-tmp-<pid>-<n>"), or 0.
DWORD TempWriter(const std::wstring& name) {
  std::size_t at = name.rfind(kTempMark);
  if (at == std::wstring::npos) return 0;
  DWORD pid = 0;
  // The loop starts right after the mark, since the array size less one is the mark's length
  // without its terminator, and it stops at the '-' that comes before the counter. For example,
  // "a.txt.pio-tmp-1234-7" gives 1234.
  for (std::size_t i = at + (sizeof kTempMark / sizeof kTempMark[0]) - 1; i < name.size() && name[i] != L'-'; ++i) {
    // The limit keeps pid * 10 + 9 within a DWORD; a non-digit, or too many digits, gives 0, which
    // callers treat as no writer.
    if (name[i] < L'0' || name[i] > L'9' || pid > 99999999) return 0;
    pid = pid * 10 + static_cast<DWORD>(name[i] - L'0');
  }
  return pid;
}

bool WriterGone(DWORD pid) {
  // A name carrying this process's own id counts as gone.
  if (pid == ::GetCurrentProcessId()) return true;
  UniqueHandle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // Any other failure to open, such as a denied access, counts as still running.
  if (!h) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  // A process that has exited, or whose exit code cannot be read, counts as gone.
  return !(::GetExitCodeProcess(h.Get(), &code) && code == STILL_ACTIVE);
}

std::wstring Wide(const std::string& store_path) {
  std::wstring w = WideFromSjis(store_path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool IsDir(DWORD attr) { return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY); }
bool IsFile(DWORD attr) { return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY); }
bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

std::wstring Join(const std::wstring& dir, const std::wstring& name) {
  if (dir.empty()) return name;
  if (dir.back() == L'\\') return dir + name;
  return dir + L'\\' + name;
}

bool WriteAll(HANDLE h, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Chunks are at most 1 GiB, because WriteFile takes a DWORD length.
    DWORD chunk = static_cast<DWORD>(bytes.size() - done > (1u << 30) ? (1u << 30) : bytes.size() - done);
    DWORD written = 0;
    // A write of zero bytes counts as failure, so the loop cannot spin.
    if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

template <typename Fn>
void ForEachEntry(const std::wstring& dir, Fn fn) {
  WIN32_FIND_DATAW fd;
  // An empty dir lists the current directory; if the search cannot start (a missing folder), fn is
  // never called.
  UniqueFindHandle h(::FindFirstFileW(Join(dir.empty() ? L"." : dir, L"*").c_str(), &fd));
  if (!h) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    fn(name, fd);
  } while (::FindNextFileW(h.Get(), &fd));
}

bool RemoveTreeW(const std::wstring& path) {
  DWORD attr = Attributes(path);
  if (attr == INVALID_FILE_ATTRIBUTES) return true;
  // DeleteFileW and RemoveDirectoryW refuse read-only entries, so the flag is cleared first.
  if (attr & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
  // A path that does not exist counts as removed.
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) return ::DeleteFileW(path.c_str()) != 0;
  // A junction or directory link is removed itself; what it points to is left alone.
  if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    bool ok = true;
    ForEachEntry(path,
                 [&](const std::wstring& name, const WIN32_FIND_DATAW&) { ok = RemoveTreeW(Join(path, name)) && ok; });
    // A folder with a child left in it is not removed.
    if (!ok) return false;
  }
  return ::RemoveDirectoryW(path.c_str()) != 0;
}

// Copies a file or a whole folder; never overwrites an existing file.
bool CopyTreeW(const std::wstring& from, const std::wstring& to) {
  DWORD attr = Attributes(from);
  if (attr == INVALID_FILE_ATTRIBUTES) return false;
  // TRUE makes CopyFileW fail when the target exists.
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) return ::CopyFileW(from.c_str(), to.c_str(), TRUE) != 0;
  // An existing target folder is reused, so the copy merges into it and fails only on a file
  // already present.
  if (!::CreateDirectoryW(to.c_str(), nullptr) && !IsDir(Attributes(to))) return false;
  bool ok = true;
  ForEachEntry(from, [&](const std::wstring& name, const WIN32_FIND_DATAW&) {
    // Unlike removal, copying stops at the first failure.
    if (ok) ok = CopyTreeW(Join(from, name), Join(to, name));
  });
  return ok;
}

// Keeps GetLastError as the thread's last failure; false, for a caller's return.
bool Fail(const char* operation, const std::string& store_path, DWORD code = ::GetLastError()) {
  NoteFsFailure(operation, store_path, static_cast<long>(code));
  return false;
}

}  // namespace

FsError KindOfOsError(long code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    // For example, ERROR_PATH_NOT_FOUND and ERROR_DIRECTORY both become NotFound; unlisted codes
    // become Other.
    case ERROR_DIRECTORY: return FsError::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return FsError::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FsError::DiskFull;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY: return FsError::Exists;
    default: return FsError::Other;
  }
}

std::string OsErrorText(long code) {
  // The system's own words, in its language; a module's message table for codes of its own
  // (WinINet's 12000s).
  const DWORD number = static_cast<DWORD>(code);
  // GetModuleHandleW finds only a module already loaded, so codes in 12000–12999 fall back to the
  // system table when WinINet is absent.
  HMODULE wininet = number >= 12000 && number < 13000 ? ::GetModuleHandleW(L"wininet.dll") : nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (wininet) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of the pointer, which
  // LocalFree releases.
  const DWORD n = ::FormatMessageW(flags, wininet, number, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) ::LocalFree(text);
  // Trailing line breaks, spaces, full stops and ideographic full stops are trimmed, so the text
  // can sit inside a sentence.
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ' ||
                            words.back() == L'.' || words.back() == L'\x3002'))
    words.pop_back();
  std::string out = SjisFromWide(words);
  // A code with no message, for example 99999, gives "error 99999"; otherwise the words are
  // followed by " (99999)".
  if (out.empty()) return "error " + std::to_string(number);
  return out + " (" + std::to_string(number) + ")";
}

std::string NativePathText(const std::string& store_path) {
  std::wstring w = Wide(store_path);
  if (w.empty()) return std::string();
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::optional<std::string> ReadWholeFile(const std::string& store_path) {
  // A limit of SIZE_MAX reads to the end.
  return ReadFileHead(store_path, static_cast<std::size_t>(-1));
}

std::optional<std::string> ReadFileHead(const std::string& store_path, std::size_t limit, std::uint64_t offset) {
  // Other processes may still write, rename or delete the file while it is read.
  UniqueHandle h(::CreateFileW(Wide(store_path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) {
    Fail("open", store_path);
    return std::nullopt;
  }
  LARGE_INTEGER size, at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  // An offset of 0 skips the seek.
  if (!::GetFileSizeEx(h.Get(), &size) || (offset > 0 && !::SetFilePointerEx(h.Get(), at, nullptr, FILE_BEGIN))) {
    Fail("read", store_path);
    return std::nullopt;
  }
  // Only an unbounded read of a file over 2 GiB is refused, reported as out of memory.
  if (size.QuadPart > 0x7FFFFFFF && limit > 0x7FFFFFFF) {
    Fail("read", store_path, ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  const std::uint64_t total = static_cast<std::uint64_t>(size.QuadPart);
  // For example, with a 100-byte file, offset 30 and limit 50 read 50 bytes; offset 120 reads
  // none.
  std::string data(static_cast<std::size_t>(offset >= total ? 0 : std::min<std::uint64_t>(limit, total - offset)),
                   '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    DWORD n = 0;
    if (!::ReadFile(h.Get(), data.data() + got, static_cast<DWORD>(data.size() - got), &n, nullptr)) {
      Fail("read", store_path);
      return std::nullopt;
    }
    // A file that shrank while being read ends early, and the resize below keeps only what
    // arrived.
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  return data;
}

bool ReplaceFile(const std::string& store_path, const std::string& bytes) {
  std::wstring path = Wide(store_path);
  // The temporary file sits beside the target, so the rename stays on one volume, and readers see
  // either the old contents or the new ones whole.
  std::wstring temp =
      path + kTempMark + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(g_temp_counter++);
  UniqueHandle h(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return Fail("replace", store_path);
  bool ok = WriteAll(h.Get(), bytes) && ::FlushFileBuffers(h.Get());
  // The error is saved at once, before Close and MoveFileExW change the last error.
  DWORD code = ok ? 0 : ::GetLastError();
  if (!h.Close() && ok) {
    ok = false;
    code = ::GetLastError();
  }
  if (ok) {
    // A reader that holds the file without delete sharing (a virus scanner, an editor)
    // blocks the rename for a moment; try a few times before giving up.
    ok = false;
    // Twenty attempts 25 ms apart wait about half a second in all.
    for (int attempt = 0; attempt < 20 && !ok; ++attempt) {
      ok = ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (!ok) {
        code = ::GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
        ::Sleep(25);
      }
    }
  }
  if (ok) return true;
  ::DeleteFileW(temp.c_str());
  return Fail("replace", store_path, code);
}

bool AppendFile(const std::string& store_path, const std::string& bytes) {
  // OPEN_ALWAYS creates a missing file, and FILE_APPEND_DATA puts every write at the end.
  UniqueHandle h(::CreateFileW(Wide(store_path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return Fail("append", store_path);
  if (!WriteAll(h.Get(), bytes)) return Fail("append", store_path);
  return h.Close() || Fail("append", store_path);
}

bool DeleteFile(const std::string& store_path) {
  std::wstring path = Wide(store_path);
  if (::DeleteFileW(path.c_str())) return true;
  DWORD err = ::GetLastError();
  // A file that is already missing counts as deleted.
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || Fail("delete", store_path, err);
}

bool FileExists(const std::string& store_path) { return IsFile(Attributes(Wide(store_path))); }
bool DirectoryExists(const std::string& store_path) { return IsDir(Attributes(Wide(store_path))); }

std::optional<std::int64_t> FileSize(const std::string& store_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(Wide(store_path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  // The high and low halves are joined into one 64-bit size.
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool MakeDirectory(const std::string& store_path) {
  std::wstring path = Wide(store_path);
  if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD code = ::GetLastError();
  // An existing folder counts as made; an existing file with that name is a failure.
  return (code == ERROR_ALREADY_EXISTS && IsDir(Attributes(path))) || Fail("mkdir", store_path, code);
}

// Fail reads the last error left by the step that failed inside the recursion.
bool RemoveTree(const std::string& store_path) { return RemoveTreeW(Wide(store_path)) || Fail("remove", store_path); }

bool CopyFileTo(const std::string& from, const std::string& to) {
  return CopyTreeW(Wide(from), Wide(to)) || Fail("copy", to);
}

bool MovePath(const std::string& from, const std::string& to) {
  std::wstring src = Wide(from);
  std::wstring dst = Wide(to);
  // A move never merges into or replaces a target that already exists.
  if (Exists(dst)) return Fail("move", to, ERROR_ALREADY_EXISTS);  // never merge into or replace something
  // Flags 0 rename only within one volume; across volumes the call fails with
  // ERROR_NOT_SAME_DEVICE.
  if (::MoveFileExW(src.c_str(), dst.c_str(), 0)) return true;
  if (::GetLastError() != ERROR_NOT_SAME_DEVICE) return Fail("move", from);
  // Another volume: copy everything first, and delete the source only once the copy is whole.
  if (!CopyTreeW(src, dst)) {
    // The code is saved before RemoveTreeW overwrites the last error.
    const DWORD code = ::GetLastError();
    RemoveTreeW(dst);
    return Fail("move", to, code);
  }
  // Once the copy is whole, the move counts as done even if removing the source fails.
  RemoveTreeW(src);
  return true;
}

std::vector<DirEntry> ListDirectory(const std::string& store_dir) {
  std::vector<DirEntry> out;
  ForEachEntry(Wide(store_dir), [&](const std::wstring& name, const WIN32_FIND_DATAW& fd) {
    if (name.find(kTempMark) != std::wstring::npos) return;  // half-made replace-writes
    DirEntry entry;
    entry.name = SjisFromWide(name);
    entry.is_directory = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The find data gives the size as high and low halves.
    entry.size = (static_cast<std::int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    // FILETIME counts 100 ns steps from 1601-01-01.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
    // Sub-second parts are dropped.
    entry.modified = ticks / 10000000 - 11644473600LL;
    out.push_back(std::move(entry));
  });
  return out;
}

int RemoveLeftoverTemps(const std::string& store_dir) {
  const std::wstring dir = Wide(store_dir);
  // Paths are collected first and deleted only after the listing has finished.
  std::vector<std::wstring> doomed;
  ForEachEntry(dir, [&](const std::wstring& name, const WIN32_FIND_DATAW& fd) {
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
    DWORD pid = TempWriter(name);
    if (pid != 0 && WriterGone(pid)) doomed.push_back(Join(dir.empty() ? L"." : dir, name));
  });
  int removed = 0;
  for (const std::wstring& path : doomed)
    if (::DeleteFileW(path.c_str())) ++removed;
  // Only files actually deleted are counted.
  return removed;
}

std::uint64_t FreeDiskBytes() {
  ULARGE_INTEGER avail;
  // A null path means the current directory's volume, and the value is what the caller may use;
  // failure gives 0.
  if (!::GetDiskFreeSpaceExW(nullptr, &avail, nullptr, nullptr)) return 0;
  return avail.QuadPart;
}

std::string ExecutablePath() {
  // 32768 wide characters is the longest extended-length path.
  std::wstring buf(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return SjisFromWide(buf);
}

namespace {

constexpr std::uint64_t kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns units since 1601
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

HANDLE OpenExistingForWrite(const std::string& store_path) {
  // The file is never created, and other writers are shut out while it is open.
  return ::CreateFileW(Wide(store_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Bytes outside the written range are kept; the file is never shortened.
bool OverwriteFileAt(const std::string& store_path, std::int64_t offset, const std::string& bytes) {
  UniqueHandle h(OpenExistingForWrite(store_path));
  if (!h) return Fail("overwrite", store_path);
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (!::SetFilePointerEx(h.Get(), at, nullptr, FILE_BEGIN) || !WriteAll(h.Get(), bytes))
    return Fail("overwrite", store_path);
  return h.Close() || Fail("overwrite", store_path);
}

// Keeps the first offset bytes, writes bytes after them and cuts the file there. For example, a
// 100-byte file with offset 40 and 10 bytes ends at 50 bytes.
bool WriteFileTail(const std::string& store_path, std::int64_t offset, const std::string& bytes) {
  UniqueHandle h(OpenExistingForWrite(store_path));
  if (!h) return Fail("write", store_path);
  LARGE_INTEGER size, at;
  at.QuadPart = offset;
  if (!::GetFileSizeEx(h.Get(), &size)) return Fail("write", store_path);
  // Shorter than the part it keeps.
  if (size.QuadPart < offset) return Fail("write", store_path, ERROR_INVALID_PARAMETER);
  if (!::SetFilePointerEx(h.Get(), at, nullptr, FILE_BEGIN) || !WriteAll(h.Get(), bytes) || !::SetEndOfFile(h.Get()) ||
      !::FlushFileBuffers(h.Get()))
    return Fail("write", store_path);
  return h.Close() || Fail("write", store_path);
}

std::optional<FileTime> FileModifiedTime(const std::string& store_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(Wide(store_path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  ULARGE_INTEGER t;
  t.LowPart = data.ftLastWriteTime.dwLowDateTime;
  t.HighPart = data.ftLastWriteTime.dwHighDateTime;
  // Times before 1970 give no result.
  if (t.QuadPart < kUnixEpoch) return std::nullopt;
  FileTime out;
  out.seconds = static_cast<std::int64_t>((t.QuadPart - kUnixEpoch) / kTicksPerSecond);
  // For example, a time of 1.5 s after the epoch gives seconds 1 and whole false.
  out.whole = (t.QuadPart - kUnixEpoch) % kTicksPerSecond == 0;
  return out;
}

bool SetFileModifiedTime(const std::string& store_path, std::int64_t seconds) {
  if (seconds < 0) return Fail("set time", store_path, ERROR_INVALID_PARAMETER);
  UniqueHandle h(::CreateFileW(Wide(store_path).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return Fail("set time", store_path);
  ULARGE_INTEGER t;
  // For example, seconds 1 gives kUnixEpoch plus 10,000,000.
  t.QuadPart = kUnixEpoch + static_cast<std::uint64_t>(seconds) * kTicksPerSecond;
  FILETIME ft;
  ft.dwLowDateTime = t.LowPart;
  ft.dwHighDateTime = t.HighPart;
  // Null creation and access times are left unchanged.
  if (!::SetFileTime(h.Get(), nullptr, nullptr, &ft)) return Fail("set time", store_path);
  return h.Close() || Fail("set time", store_path);
}

}  // namespace pio::platform
