// The local channel between a subcommand and the resident: a Unix-domain socket in Cache/,
// usable only by the user who runs the resident. One request (the subcommand's arguments)
// and one answer (its words and exit status) per connection, one connection at a time.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // Answers connections one after another, for ever (run it on a thread of its own).
  void Serve(const std::function<CommandAnswer(const std::vector<std::string>& args)>& handle);
  // Removes the socket file.
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
};

// Hands `args` to the resident listening at `path`. Nothing when no resident answers
// (connected to nothing within ~10 s, or it ended before answering).
std::optional<CommandAnswer> AskResident(const char* path, const std::vector<std::string>& args);

}  // namespace pio
