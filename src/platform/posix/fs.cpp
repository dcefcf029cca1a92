/*
 * Carries out file operations on store paths (Shift_JIS, "\" separators) by converting each one
 * with ToNative and calling POSIX or std::filesystem. Every failure goes through Fail, which
 * records the operation, the store path and an errno for the thread before the caller returns
 * false or nullopt. ReplaceFile writes a sibling temporary named "<name>.pio-tmp-<pid>-<n>" and
 * renames it over the target; ListDirectory hides such names, and RemoveLeftoverTemps deletes
 * those whose writer process has ended. Names read back from disk are converted to Shift_JIS.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/encoding.h"
#include "platform/posix/unique_fd.h"

namespace pio::platform {
namespace {

// Shift_JIS lead-byte ranges; the byte after a lead byte is a trail byte and may equal '\\', which
// must not split the path.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Store path (Shift_JIS, "\" separators) to a UTF-8 path with "/". Each segment is
// converted on its own so that a trail byte 0x5C stays inside its character.
std::string ToNative(const std::string& store_path) {
  std::string out;
  std::string segment;
  auto flush = [&] {
    if (!segment.empty()) out += Utf8FromSjis(segment);
    segment.clear();
  };
  for (std::size_t i = 0; i < store_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(store_path[i]);
    // A lead byte that is the last byte has no trail, so it falls through and is kept alone in the
    // segment.
    if (IsLeadByte(c) && i + 1 < store_path.size()) {
      segment += store_path[i];
      segment += store_path[i + 1];
      ++i;
    } else if (c == '\\' || c == '/') {
      flush();
      out += '/';
    } else {
      segment += static_cast<char>(c);
    }
  }
  flush();
  return out;
}

// The counter keeps temporary names apart between threads of one process; the pid in the name
// keeps them apart between processes.
std::atomic<unsigned> g_temp_counter{0};
constexpr char kTempMark[] = ".pio-tmp-";

// The writer's process id in a temporary file's name ("<name>.pio-tmp-<pid>-<n>"), or 0.
long TempWriter(const std::string& name) {
  std::size_t at = name.rfind(kTempMark);
  if (at == std::string::npos) return 0;
  long pid = 0;
  // Reads the digits after the mark up to the next '-' or the end: "a.txt.pio-tmp-1234-7" gives
  // 1234. sizeof counts the terminating NUL, hence the minus one. A non-digit, more than nine
  // digits, or no digits at all gives 0.
  for (std::size_t i = at + sizeof kTempMark - 1; i < name.size() && name[i] != '-'; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool WriterGone(long pid) {
  // A file named with this process's own id counts as abandoned too.
  if (pid == static_cast<long>(::getpid())) return true;
  // Signal 0 only probes whether the process exists; ESRCH means it does not, while EPERM means it
  // exists under another user, and its file is kept.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Keeps errno as the thread's last failure; false, for a caller's return.
bool Fail(const char* operation, const std::string& store_path, int code = errno) {
  NoteFsFailure(operation, store_path, code);
  return false;
}

}  // namespace

FsError KindOfOsError(long code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return FsError::NotFound;  // ENOTDIR: a file stands where a folder should
    case EACCES:
    case EPERM:
    case EROFS: return FsError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FsError::DiskFull;
    case EEXIST:
    case ENOTEMPTY: return FsError::Exists;
    default: return FsError::Other;
  }
}

std::string OsErrorText(long code) {
  // strerror's words without its shared buffer (the message is the C locale's, ASCII).
  return std::error_code(static_cast<int>(code), std::generic_category()).message();
}

std::string NativePathText(const std::string& store_path) { return ToNative(store_path); }

// A limit of size_t(-1) never caps, so the whole file from offset 0 is read.
std::optional<std::string> ReadWholeFile(const std::string& store_path) {
  return ReadFileHead(store_path, static_cast<std::size_t>(-1));
}

// Reads at most `limit` bytes from `offset`: a 100-byte file, offset 40, limit 1000 gives 60
// bytes. An offset at or past the end gives an empty string, not a failure. A file that shrinks
// during the read ends early at the read that returns 0.
std::optional<std::string> ReadFileHead(const std::string& store_path, std::size_t limit, std::uint64_t offset) {
  std::string path = ToNative(store_path);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    Fail("open", store_path);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || (offset > 0 && ::lseek(fd.Get(), static_cast<off_t>(offset), SEEK_SET) < 0)) {
    Fail("read", store_path);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail("read", store_path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return std::nullopt;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  std::string data;
  data.resize(offset >= size ? 0 : std::min<std::uint64_t>(limit, size - offset));
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(fd.Get(), data.data() + got, data.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("read", store_path);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  return data;
}

// The temporary lives beside the target, so the rename stays on one volume; it is synced before
// the rename, so the target holds either its old or its new bytes.
bool ReplaceFile(const std::string& store_path, const std::string& bytes) {
  std::string path = ToNative(store_path);
  std::string temp = path + kTempMark + std::to_string(::getpid()) + "-" + std::to_string(g_temp_counter++);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) return Fail("replace", store_path);
  bool ok = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
  // errno matters here only when ok is false; a close failure overrides it only when the write and
  // sync succeeded.
  int code = errno;
  if (!fd.Close() && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  // On any failure the temporary is unlinked and the target is left untouched.
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail("replace", store_path, code);
  }
  return true;
}

bool AppendFile(const std::string& store_path, const std::string& bytes) {
  std::string path = ToNative(store_path);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd) return Fail("append", store_path);
  if (!WriteAll(fd.Get(), bytes)) return Fail("append", store_path);
  // A close failure is reported, since a write's error can surface only at close.
  return fd.Close() || Fail("append", store_path);
}

bool DeleteFile(const std::string& store_path) {
  std::string path = ToNative(store_path);
  // A file that is already missing counts as deleted.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || Fail("delete", store_path);
}

bool FileExists(const std::string& store_path) {
  struct stat st {};
  return ::stat(ToNative(store_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& store_path) {
  struct stat st {};
  return ::stat(ToNative(store_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::int64_t> FileSize(const std::string& store_path) {
  struct stat st {};
  if (::stat(ToNative(store_path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

bool MakeDirectory(const std::string& store_path) {
  std::string path = ToNative(store_path);
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  const int code = errno;
  // EEXIST is accepted only when what exists is a directory; a file of that name fails with
  // EEXIST.
  return (code == EEXIST && DirectoryExists(store_path)) || Fail("mkdir", store_path, code);
}

bool RemoveTree(const std::string& store_path) {
  std::error_code ec;
  std::filesystem::path p(ToNative(store_path));
  // remove_all does not follow symbolic links: a link inside is removed, not its target.
  std::filesystem::remove_all(p, ec);
  return !ec || Fail("remove", store_path, ec.value());
}

// Copies trees recursively and copies links as links; a failure is recorded against the
// destination.
bool CopyFileTo(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy(ToNative(from), ToNative(to),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
  return !ec || Fail("copy", to, ec.value());
}

bool MovePath(const std::string& from, const std::string& to) {
  std::string src = ToNative(from);
  std::string dst = ToNative(to);
  struct stat st {};
  // lstat, so even a dangling link at the destination blocks the move.
  if (::lstat(dst.c_str(), &st) == 0) return Fail("move", to, EEXIST);  // never merge into or replace something
  if (::rename(src.c_str(), dst.c_str()) == 0) return true;
  if (errno != EXDEV) return Fail("move", from);
  // Another volume: copy everything first, and delete the source only once the copy is whole.
  std::error_code ec;
  std::filesystem::copy(src, dst,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
  if (ec) {
    // The code is saved first because the cleanup call reuses ec.
    const int code = ec.value();
    std::filesystem::remove_all(dst, ec);
    return Fail("move", to, code);
  }
  std::filesystem::remove_all(src, ec);
  return true;
}

// An empty store_dir means the current directory; an unopenable directory gives an empty list with
// no failure recorded. lstat describes a link itself, so a link to a directory is not marked as a
// directory.
std::vector<DirEntry> ListDirectory(const std::string& store_dir) {
  std::vector<DirEntry> out;
  std::string dir = ToNative(store_dir);
  UniqueDir d(::opendir(dir.empty() ? "." : dir.c_str()));
  if (!d) return out;
  while (dirent* e = ::readdir(d.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.find(kTempMark) != std::string::npos) continue;  // half-made replace-writes
    struct stat st {};
    std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::lstat(full.c_str(), &st) != 0) continue;
    DirEntry entry;
    entry.name = SjisFromUtf8(name);
    entry.is_directory = S_ISDIR(st.st_mode);
    entry.size = static_cast<std::int64_t>(st.st_size);
    entry.modified = static_cast<std::int64_t>(st.st_mtime);
    out.push_back(std::move(entry));
  }
  return out;
}

// Names are collected first and deleted after the directory is closed; only regular files are
// unlinked, and the count of those removed is returned.
int RemoveLeftoverTemps(const std::string& store_dir) {
  std::string dir = ToNative(store_dir);
  std::vector<std::string> doomed;
  if (UniqueDir d{::opendir(dir.empty() ? "." : dir.c_str())}) {
    while (dirent* e = ::readdir(d.get())) {
      std::string name = e->d_name;
      long pid = TempWriter(name);
      if (pid > 0 && WriterGone(pid)) doomed.push_back((dir.empty() ? std::string(".") : dir) + "/" + name);
    }
  }
  int removed = 0;
  for (const std::string& path : doomed) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

// Space available to unprivileged users on the volume of the current directory, as blocks times
// fragment size; 0 when the query fails.
std::uint64_t FreeDiskBytes() {
  struct statvfs s {};
  if (::statvfs(".", &s) != 0) return 0;
  return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

std::string ExecutablePath() {
  char buf[4096];
  // readlink writes no NUL, so its count bounds the string; a longer path is cut at 4095 bytes,
  // and failure gives an empty string.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::string();
  return SjisFromUtf8(std::string(buf, static_cast<std::size_t>(n)));
}

// Without O_CREAT the file must already exist. It is not truncated, and writing past its end
// extends it.
bool OverwriteFileAt(const std::string& store_path, std::int64_t offset, const std::string& bytes) {
  std::string path = ToNative(store_path);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return Fail("overwrite", store_path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd.Get(), bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as EIO so the loop cannot spin.
    if (n <= 0) return Fail("overwrite", store_path, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return fd.Close() || Fail("overwrite", store_path);
}

// Keeps the first `offset` bytes, writes `bytes` after them and cuts the file there: a 100-byte
// file, offset 60, 10 bytes gives 70 bytes. An offset past the end fails with EINVAL.
bool WriteFileTail(const std::string& store_path, std::int64_t offset, const std::string& bytes) {
  std::string path = ToNative(store_path);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return Fail("write", store_path);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Fail("write", store_path);
  if (st.st_size < offset) return Fail("write", store_path, EINVAL);  // shorter than the part it keeps
  const bool ok = ::lseek(fd.Get(), static_cast<off_t>(offset), SEEK_SET) >= 0 && WriteAll(fd.Get(), bytes) &&
                  ::ftruncate(fd.Get(), static_cast<off_t>(offset) + static_cast<off_t>(bytes.size())) == 0 &&
                  ::fdatasync(fd.Get()) == 0;
  if (!ok) return Fail("write", store_path);
  return fd.Close() || Fail("write", store_path);
}

std::optional<FileTime> FileModifiedTime(const std::string& store_path) {
  struct stat st {};
  if (::stat(ToNative(store_path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileTime t;
  t.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  // whole is true when the time has no sub-second part.
  t.whole = st.st_mtim.tv_nsec == 0;
  return t;
}

bool SetFileModifiedTime(const std::string& store_path, std::int64_t seconds) {
  struct timespec times[2];
  // UTIME_OMIT leaves the access time alone; the modification time gets zero nanoseconds, so
  // FileModifiedTime then reports it as whole.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, ToNative(store_path).c_str(), times, 0) == 0 || Fail("set time", store_path);
}

}  // namespace pio::platform
