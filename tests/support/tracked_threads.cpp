/*
 * Prepares data roots for the resident tests by writing first-start settings and building
 * tracked-thread records. It also stops a spawned program with SIGINT, escalating to SIGKILL.
 */
#include "support/tracked_threads.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/scratch_dir.h"

namespace pio::test {

void WriteFreshSettings() { WriteNative("Cache/Setting.ini", NewSettingsBlock().Bytes()); }

TrackedThreadRecord FoundThreadRecord(const std::string& thread_url, const std::string& dat_url,
                                      const std::string& title) {
  TrackedThreadRecord record;
  record.header.link_file = "20090101000000000.ita";
  record.header.thread_url = thread_url;
  record.header.dat_url = dat_url;
  record.header.title = title;
  record.header.folder = title;
  record.header.board_name = "ニュース速報";
  record.header.origin = ThreadOrigin::Search;
  return record;
}

void StopPio(pid_t pid) {
  kill(pid, SIGINT);
  int status = 0;
  // Polls up to 600 times, 100 ms apart, for about a minute, and stops early once waitpid reaps
  // the child.
  for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) != pid; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // If the loop already reaped the child, this waitpid fails instead of returning 0, so no kill is
  // sent; 0 means the child is still running.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

}  // namespace pio::test
