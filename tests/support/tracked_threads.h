// Data roots for the suites that run the resident on tracked threads: the settings file and
// the records the new-thread search would have left.
#pragma once
#include <sys/types.h>

#include <string>

#include "store/tracked_thread.h"

namespace pio::test {

// Cache/Setting.ini as a first start leaves it (the version word set, every option off).
void WriteFreshSettings();
// A tracked thread found by the new-thread search (origin 1), saved under a folder named by
// its title, on the board "ニュース速報".
TrackedThreadRecord FoundThreadRecord(const std::string& thread_url, const std::string& dat_url,
                                      const std::string& title);
// Asks the program to close (SIGINT) and waits for it; kills it when it does not end in a minute.
void StopPio(pid_t pid);

}  // namespace pio::test
