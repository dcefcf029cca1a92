// Lets a test see what the program posted to the workers and wrote to the main log without
// running the workers or a window: the three worker queues exist from program start (for a
// test's own wiring, once it calls KeepPosts), and a
// UI that keeps the main log is the test thread's until a test installs its own (a scope, so
// the one before comes back afterwards).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace pio::test {

struct Posted {
  Worker worker;
  unsigned msg;
  std::uintptr_t wparam;
  std::intptr_t lparam;
};

// Makes the three worker queues in the calling thread's program, as they are made at start for
// the threads given no wiring, so that what a test's own wiring posts stays for TakePosted.
void KeepPosts();
// Everything posted to the workers of the calling thread's program since the last call, oldest
// first per worker.
std::vector<Posted> TakePosted();
// The main log text of the UI in use since the last call; the log is emptied.
std::string TakeLog();

}  // namespace pio::test
