#include "folder_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pio {
namespace {

// flock that retries when a signal interrupts it.
int Flock(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

FolderLock::~FolderLock() {
  if (turn_fd_ >= 0) ::close(turn_fd_);
  if (fd_ >= 0) ::close(fd_);
}

bool FolderLock::ResidentRuns() {
  int fd = ::open(kLockPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared hold is refused only while a resident holds the lock exclusively.
  bool resident = Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also lets go of the probe's own hold
  return resident;
}

bool FolderLock::TakeForResident() {
  // An existing lock file is opened as it is, so a refused start changes nothing.
  // Never through a link: a planted Cache/pio.lock -> elsewhere would have the resident
  // create (and lock) a file of the link's choosing.
  int fd = ::open(kLockPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    lock_is_link_ = true;
    return false;
  }
  if (fd < 0) {
    ::mkdir("Cache", 0777);
    fd = ::open(kLockPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
  }
  while (Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Held shared: subcommands only, which end by themselves. Held exclusively: a resident.
    if (Flock(fd, LOCK_SH | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    Flock(fd, LOCK_UN);
    if (Flock(fd, LOCK_EX) == 0) break;
  }
  fd_ = fd;
  return true;
}

bool FolderLock::ShareForCommand() {
  struct stat st;
  if (::stat("Cache", &st) != 0) return true;
  int fd = ::open(kLockPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return !ResidentRuns();
  if (Flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  turn_fd_ = ::open(kCommandLockPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (turn_fd_ >= 0) Flock(turn_fd_, LOCK_EX);
  return true;
}

}  // namespace pio
