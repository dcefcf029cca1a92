// File-system seam. Paths given here are the store's own form: Shift_JIS bytes with "\"
// as separator, relative to the current directory ("Cache\Setting.ini"). Each adapter maps
// them to a native path (UTF-16 on Windows, UTF-8 with "/" on Linux). A 0x5C trail byte
// inside a double-byte character is never taken for a separator.
//
// A call that fails keeps why on its thread, as errno and GetLastError do (LastFsFailure);
// a call that succeeds leaves the last failure as it was. The writers are [[nodiscard]]: a
// write whose failure nobody looks at is how data goes missing without a word. (Deletes are
// not: most callers tidy up and carry on either way.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pio::platform {

// What kind of failure an OS error code is.
enum class FsError { None, NotFound, AccessDenied, DiskFull, Exists, Other };

struct FsFailure {
  FsError kind = FsError::None;
  long code = 0;          // errno, or GetLastError on Windows
  std::string operation;  // what was tried: "open", "replace", "append", "mkdir", "move", ...
  std::string path;       // the store path it was tried on (Shift_JIS)
};
// The calling thread's last failure of this seam (kind None when it had none).
const FsFailure& LastFsFailure();
// Forgets the thread's last failure, before a call whose false may have other causes.
void ClearFsFailure();
// "replace Cache\Setting.ini: No space left on device" for the thread's last failure, in
// Shift_JIS (the OS's words: English on Linux, the system's language on Windows); empty when
// there was none.
std::string LastFsFailureText();
// The kind and the OS's words for an error code of this system (errno / GetLastError).
FsError KindOfOsError(long code);
std::string OsErrorText(long code);
// Keeps a failure as the thread's last one (the adapters call it; errno / GetLastError as
// they were when the call failed).
void NoteFsFailure(const char* operation, const std::string& store_path, long code);

// Native path of a store path (UTF-8 with "/" on Linux; on Windows the UTF-8 form of the
// UTF-16 path, for messages only).
std::string NativePathText(const std::string& store_path);

std::optional<std::string> ReadWholeFile(const std::string& store_path);
// At most the first `limit` bytes of a file (a record's header without its body), or, with
// `offset`, at most `limit` bytes from there on ("" past the end).
std::optional<std::string> ReadFileHead(const std::string& store_path, std::size_t limit, std::uint64_t offset = 0);
// Replaces the file with exactly these bytes; crash-safe (temporary file, then rename).
[[nodiscard]] bool ReplaceFile(const std::string& store_path, const std::string& bytes);
[[nodiscard]] bool AppendFile(const std::string& store_path, const std::string& bytes);
bool DeleteFile(const std::string& store_path);
bool FileExists(const std::string& store_path);
bool DirectoryExists(const std::string& store_path);
std::optional<std::int64_t> FileSize(const std::string& store_path);

// Creates one folder; an existing folder counts as success.
[[nodiscard]] bool MakeDirectory(const std::string& store_path);
// Removes a folder and everything in it. Never follows links out of it.
bool RemoveTree(const std::string& store_path);
// Removes a folder only when it is empty, apart from leftovers RemoveLeftoverTemps takes
// away first; false when it is missing or holds anything else.
bool RemoveEmptyDirectory(const std::string& store_path);
// Deletes the temporary files of ReplaceFile in one folder that no write will finish: those
// of a process that is no longer running (killed mid-write) and those of this one. Returns
// how many it deleted.
int RemoveLeftoverTemps(const std::string& store_dir);
// Moves a file or folder; falls back to copy-then-delete across volumes. On failure the
// source is left as it was.
[[nodiscard]] bool MovePath(const std::string& from, const std::string& to);
[[nodiscard]] bool CopyFileTo(const std::string& from, const std::string& to);

struct DirEntry {
  std::string name;  // Shift_JIS, no folder part
  bool is_directory = false;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // last write, seconds since 1970-01-01 UTC
};
// Entries of a folder (no "." or ".."), in the order the OS gives them.
std::vector<DirEntry> ListDirectory(const std::string& store_dir);
// Files of a folder whose name ends with the given suffix (".cch"), ASCII letters in any case
// ("X.CCH" too, as the Windows file search finds it), in directory order.
std::vector<std::string> ListFilesWithSuffix(const std::string& store_dir, const std::string& suffix);

// Free bytes available to the caller on the volume holding the current directory.
std::uint64_t FreeDiskBytes();
// Full path of the running executable, Shift_JIS.
std::string ExecutablePath();

// Writes `bytes` over the file from byte `offset` on, in one write, without truncating it or
// creating it (false when it is missing). Not crash-safe by itself: for small updates whose
// every partial state is still valid, such as a fixed header whose changed fields are few.
[[nodiscard]] bool OverwriteFileAt(const std::string& store_path, std::int64_t offset, const std::string& bytes);

// Makes the file end with `bytes` from byte `offset` on: writes them there, cuts off whatever
// followed, and has the file on the disk before returning (so a later write that depends on
// these bytes cannot reach the disk first). The bytes before `offset` stay. False when the
// file is missing or shorter than `offset`.
[[nodiscard]] bool WriteFileTail(const std::string& store_path, std::int64_t offset, const std::string& bytes);

// A file's modification time in seconds since 1970 (UTC); `whole` when it falls exactly on
// a second (times the program sets do; times a write stamps almost never do).
struct FileTime {
  std::int64_t seconds = 0;
  bool whole = false;
};
std::optional<FileTime> FileModifiedTime(const std::string& store_path);
[[nodiscard]] bool SetFileModifiedTime(const std::string& store_path, std::int64_t seconds);

}  // namespace pio::platform
