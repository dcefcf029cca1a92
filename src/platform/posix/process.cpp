#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/fs.h"

extern char** environ;

namespace pio::platform {
namespace {

// Real time in milliseconds (monotonic): a command's deadline is the machine's, not the program's.
std::int64_t MonotonicMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

bool StartProgram(const std::string& path) {
  std::string native = NativePathText(path);
  if (native.empty()) return false;
  // A bare name would be looked up on PATH; the program means the file beside it.
  if (native.find('/') == std::string::npos) native = "./" + native;
  if (::access(native.c_str(), X_OK) != 0) return false;
  char* argv[] = {native.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, native.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Not waited for: the child outlives this process in the normal case. A SIGCHLD left
  // at its default keeps a zombie only until this process ends.
  return true;
}

CommandRun RunCommand(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                      std::uint32_t deadline_ms, std::size_t max_output) {
  CommandRun run;
  if (argv.empty() || argv[0].empty()) {
    run.failure = "no command";
    return run;
  }
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : env) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  std::vector<std::string> arg_texts = argv;
  for (std::string& a : arg_texts) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    run.failure = std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // A group of its own, so the deadline ends whatever it started too.
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    run.failure = std::strerror(spawned);
    return run;
  }
  run.started = true;
  const std::int64_t deadline = MonotonicMs() + deadline_ms;
  bool open = true;
  char buffer[4096];
  while (open) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      run.timed_out = true;
      break;
    }
    pollfd p{pipe_fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      break;
    }
    const std::size_t room = max_output > run.output.size() ? max_output - run.output.size() : 0;
    run.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(pipe_fds[0]);
  // Its output closed: it ends soon, or is ended at the deadline with whatever it started.
  if (run.timed_out) ::kill(-pid, SIGKILL);
  int status = 0;
  for (;;) {
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid || (waited < 0 && errno != EINTR)) break;
    if (waited == 0 && !run.timed_out && MonotonicMs() >= deadline) {
      run.timed_out = true;
      ::kill(-pid, SIGKILL);
    }
    ::usleep(10000);
  }
  if (!run.timed_out && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

}  // namespace pio::platform
