// The local channel between a subcommand and the resident: a Unix-domain socket in Cache/,
// usable only by the user who runs the resident. One request (the subcommand's arguments)
// and one answer (its words and exit status) per connection. Clients are served at once, each
// on its own thread with a whole deadline for its request and one for its answer; the
// commands themselves run one at a time.
#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace pio {

struct CommandAnswer {
  int status = 0;
  std::string out;  // UTF-8, for standard output
  std::string err;  // UTF-8, for standard error
};

class CommandServer {
 public:
  ~CommandServer();
  // Binds and listens at `path` (mode 0600), replacing a socket a dead resident left.
  bool Listen(const char* path);
  // Answers connections until Close (run it on a thread of its own): by `at_once` when it has
  // an answer (a command that only reads, answered even while another runs), else by `handle`,
  // one command at a time.
  void Serve(const std::function<CommandAnswer(const std::vector<std::string>& args)>& handle,
             const std::function<std::optional<CommandAnswer>(const std::vector<std::string>& args)>& at_once = {});
  // Stops accepting and removes the socket file; safe while Serve runs on another thread.
  void Close();

 private:
  std::atomic<bool> closing_{false};
  platform::UniqueFd fd_;
  std::string path_;
};

// Hands `args` to the resident listening at `path`. Nothing when no resident answers
// (connected to nothing within ~10 s, or it ended before answering).
std::optional<CommandAnswer> AskResident(const char* path, const std::vector<std::string>& args);

}  // namespace pio
