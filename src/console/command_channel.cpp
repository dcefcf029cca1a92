#include "command_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace pio {
namespace {

// Bounds on what either side accepts from the other.
constexpr std::uint32_t kMaxArgs = 64;
constexpr std::uint32_t kMaxArgBytes = 64 * 1024;
constexpr std::uint32_t kMaxAnswerBytes = 16 * 1024 * 1024;
// A request is read whole within this time, an answer written whole within that.
constexpr int kRequestSeconds = 5;
constexpr int kAnswerSeconds = 30;
constexpr int kMaxClients = 32;

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

// Whole transfers bounded by one deadline for all of them: a peer that drips a byte at a time
// or stops reading runs out of it instead of holding the other side.
bool WriteAll(int fd, const void* data, std::size_t size, Clock::time_point deadline) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (!WaitReady(fd, POLLOUT, deadline)) return false;
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size, Clock::time_point deadline) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    if (!WaitReady(fd, POLLIN, deadline)) return false;
    ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteU32(int fd, std::uint32_t v, Clock::time_point deadline) {
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return WriteAll(fd, b, 4, deadline);
}

bool ReadU32(int fd, std::uint32_t& v, Clock::time_point deadline) {
  unsigned char b[4];
  if (!ReadAll(fd, b, 4, deadline)) return false;
  v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool WriteText(int fd, const std::string& s, Clock::time_point deadline) {
  return WriteU32(fd, static_cast<std::uint32_t>(s.size()), deadline) && WriteAll(fd, s.data(), s.size(), deadline);
}

bool ReadText(int fd, std::string& s, std::uint32_t limit, Clock::time_point deadline) {
  std::uint32_t size = 0;
  if (!ReadU32(fd, size, deadline) || size > limit) return false;
  s.assign(size, '\0');
  return ReadAll(fd, s.data(), size, deadline);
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
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  // Only a resident holding the folder's lock gets here, so a socket file found is a dead
  // resident's.
  ::unlink(path);
  // Created for the owner only from the start (no moment in which another user could
  // connect), then 0600: connecting needs write permission, nothing needs execute.
  mode_t old = ::umask(077);
  int rc = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0 || ::chmod(path, 0600) != 0 || ::listen(fd.Get(), 8) != 0) return false;
  fd_ = std::move(fd);
  path_ = path;
  return true;
}

void CommandServer::Serve(const std::function<CommandAnswer(const std::vector<std::string>&)>& handle,
                          const std::function<std::optional<CommandAnswer>(const std::vector<std::string>&)>& at_once) {
  // Commands run one at a time (they share the main window and the commander); reading a
  // request and writing an answer happen on each client's own thread, so a client that is
  // slow to ask or never reads its answer holds only that thread, and only until its deadline.
  auto run_one = std::make_shared<std::mutex>();
  auto clients = std::make_shared<std::atomic<int>>(0);
  for (;;) {
    platform::UniqueFd client(::accept4(fd_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (closing_.load()) return;
    if (!client) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
        if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      return;
    }
    if (clients->load() >= kMaxClients) continue;  // a flood of idle connections gets no threads
    ++*clients;
    std::thread([connection = std::move(client), handle, at_once, run_one, clients]() mutable {
      const int client = connection.Get();
      std::uint32_t count = 0;
      std::vector<std::string> args;
      const Clock::time_point asked_by = Clock::now() + std::chrono::seconds(kRequestSeconds);
      bool ok = SameUser(client) && ReadU32(client, count, asked_by) && count <= kMaxArgs;
      for (std::uint32_t i = 0; ok && i < count; ++i) {
        args.emplace_back();
        ok = ReadText(client, args.back(), kMaxArgBytes, asked_by);
      }
      if (ok) {
        std::optional<CommandAnswer> quick = at_once ? at_once(args) : std::nullopt;
        CommandAnswer answer;
        if (quick) {
          answer = std::move(*quick);
        } else {
          std::lock_guard<std::mutex> lock(*run_one);
          answer = handle(args);
        }
        const Clock::time_point answered_by = Clock::now() + std::chrono::seconds(kAnswerSeconds);
        WriteU32(client, static_cast<std::uint32_t>(answer.status), answered_by) &&
            WriteText(client, answer.out, answered_by) && WriteText(client, answer.err, answered_by);
      }
      connection.Reset();  // closed before its place is given back
      --*clients;
    }).detach();
  }
}

void CommandServer::Close() {
  // The serving thread keeps using fd_ until it sees the flag: the descriptor is shut down
  // (which wakes its accept) rather than closed under it; it closes with the server, which the
  // resident never destroys, so in effect with the process.
  if (closing_.exchange(true) || !fd_) return;
  ::shutdown(fd_.Get(), SHUT_RDWR);
  ::unlink(path_.c_str());
}

std::optional<CommandAnswer> AskResident(const char* path, const std::vector<std::string>& args) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return std::nullopt;
  platform::UniqueFd connection;
  // The resident binds its socket just after taking the lock: give it a moment.
  for (int i = 0; i < 100 && !connection; ++i) {
    platform::UniqueFd attempt(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!attempt) return std::nullopt;
    if (::connect(attempt.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      connection = std::move(attempt);
    } else if (errno == EACCES || errno == EPERM) {
      return std::nullopt;  // another user's resident: waiting will not let us in
    } else {
      attempt.Reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (!connection) return std::nullopt;
  const int fd = connection.Get();
  // The command itself may take minutes (a board table fetch has two); the resident's own
  // deadlines end a stuck exchange before this one does.
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(30);
  bool ok = WriteU32(fd, static_cast<std::uint32_t>(args.size()), deadline);
  for (const std::string& a : args) ok = ok && WriteText(fd, a, deadline);
  CommandAnswer answer;
  std::uint32_t status = 0;
  ok = ok && ReadU32(fd, status, deadline) && ReadText(fd, answer.out, kMaxAnswerBytes, deadline) &&
       ReadText(fd, answer.err, kMaxAnswerBytes, deadline);
  if (!ok) return std::nullopt;
  answer.status = static_cast<int>(status);
  return answer;
}

}  // namespace pio
