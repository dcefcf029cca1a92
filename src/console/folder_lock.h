// One resident per data folder. The resident holds Cache/pio.lock exclusively for its whole
// life (the system lets go when the process dies, however it dies); a subcommand that runs
// on its own holds it shared, so a resident starting meanwhile waits for it to finish, and
// holds Cache/pio.cmd.lock, so that subcommands on their own run one after another (each
// loads the tracked list and the settings and saves them at its end).
#pragma once

namespace pio {

constexpr const char* kLockPath = "Cache/pio.lock";
constexpr const char* kCommandLockPath = "Cache/pio.cmd.lock";
constexpr const char* kChannelPath = "Cache/pio.sock";

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // True when a resident holds this folder. Opens nothing for writing and creates nothing.
  static bool ResidentRuns();
  // For the resident: creates Cache/ and the lock file when missing and takes the lock; waits
  // while only subcommands hold it. False, having created or changed nothing, when another
  // resident holds it.
  bool TakeForResident();
  // For a subcommand that runs on its own: a shared hold, then its turn among the other
  // subcommands. False when a resident holds the folder (the command is then handed to it).
  // A folder without Cache/ has no resident and gets no lock file: true without a hold.
  bool ShareForCommand();
  // TakeForResident refused because Cache/pio.lock is a symbolic link (locks are never opened
  // through one).
  bool LockIsLink() const { return lock_is_link_; }

 private:
  bool lock_is_link_ = false;
  int fd_ = -1;
  int turn_fd_ = -1;
};

}  // namespace pio
