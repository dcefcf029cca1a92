#include "command_channel.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace pio {
namespace {

// Bounds on what either side accepts from the other.
constexpr std::uint32_t kMaxArgs = 64;
constexpr std::uint32_t kMaxArgBytes = 64 * 1024;
constexpr std::uint32_t kMaxAnswerBytes = 16 * 1024 * 1024;
constexpr int kRequestSeconds = 5;

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteU32(int fd, std::uint32_t v) {
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return WriteAll(fd, b, 4);
}

bool ReadU32(int fd, std::uint32_t& v) {
  unsigned char b[4];
  if (!ReadAll(fd, b, 4)) return false;
  v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool WriteText(int fd, const std::string& s) {
  return WriteU32(fd, static_cast<std::uint32_t>(s.size())) && WriteAll(fd, s.data(), s.size());
}

bool ReadText(int fd, std::string& s, std::uint32_t limit) {
  std::uint32_t size = 0;
  if (!ReadU32(fd, size) || size > limit) return false;
  s.assign(size, '\0');
  return ReadAll(fd, s.data(), size);
}

bool FillAddress(const char* path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) return false;
  std::strcpy(addr.sun_path, path);
  return true;
}

// Only the resident's own user may hand it commands.
bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

CommandServer::~CommandServer() { Close(); }

bool CommandServer::Listen(const char* path) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return false;
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  // Only a resident holding the folder's lock gets here, so a socket file found is a dead
  // resident's.
  ::unlink(path);
  // Created for the owner only from the start (no moment in which another user could
  // connect), then 0600: connecting needs write permission, nothing needs execute.
  mode_t old = ::umask(077);
  int rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0 || ::chmod(path, 0600) != 0 || ::listen(fd_, 8) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  path_ = path;
  return true;
}

void CommandServer::Serve(const std::function<CommandAnswer(const std::vector<std::string>&)>& handle) {
  for (;;) {
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // A client sends its request as soon as it is connected; one that does not must not hold
    // the channel (commands are answered one at a time).
    timeval wait{kRequestSeconds, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::uint32_t count = 0;
    std::vector<std::string> args;
    bool ok = SameUser(client) && ReadU32(client, count) && count <= kMaxArgs;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
      args.emplace_back();
      ok = ReadText(client, args.back(), kMaxArgBytes);
    }
    if (ok) {
      CommandAnswer answer = handle(args);
      WriteU32(client, static_cast<std::uint32_t>(answer.status)) && WriteText(client, answer.out) &&
          WriteText(client, answer.err);
    }
    ::close(client);
  }
}

void CommandServer::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

std::optional<CommandAnswer> AskResident(const char* path, const std::vector<std::string>& args) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return std::nullopt;
  int fd = -1;
  // The resident binds its socket just after taking the lock: give it a moment.
  for (int i = 0; i < 100 && fd < 0; ++i) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      fd = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (fd < 0) return std::nullopt;
  bool ok = WriteU32(fd, static_cast<std::uint32_t>(args.size()));
  for (const std::string& a : args) ok = ok && WriteText(fd, a);
  CommandAnswer answer;
  std::uint32_t status = 0;
  ok = ok && ReadU32(fd, status) && ReadText(fd, answer.out, kMaxAnswerBytes) &&
       ReadText(fd, answer.err, kMaxAnswerBytes);
  ::close(fd);
  if (!ok) return std::nullopt;
  answer.status = static_cast<int>(status);
  return answer;
}

}  // namespace pio
