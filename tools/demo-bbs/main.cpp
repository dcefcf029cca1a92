// demo-bbs: a small bulletin board on 127.0.0.1 for trying Pio without the internet.
//   demo-bbs [--port-file FILE] [--post-every SECONDS] [--fall-after SECONDS] [--ignore-conditions]
// --ignore-conditions answers as servers that ignore Range and If-Modified-Since do.
// Prints "demo-bbs: http://127.0.0.1:PORT/" and runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "demo_content.h"

namespace {
// Set by the signal handler and read only by the main loop, which checks it once per tick, so an
// interrupt ends the run within about 100 ms.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string port_file;
  double post_every = 3.0, fall_after = 40.0;
  bool ignore_conditions = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option without its value, or any unknown argument, ends in the usage text. atof gives 0
    // for text that is not a number, and 0 turns posting or falling off below.
    if (a == "--port-file" && i + 1 < argc) port_file = argv[++i];
    else if (a == "--post-every" && i + 1 < argc) post_every = std::atof(argv[++i]);
    else if (a == "--fall-after" && i + 1 < argc) fall_after = std::atof(argv[++i]);
    else if (a == "--ignore-conditions") ignore_conditions = true;
    else {
      std::fprintf(stderr,
                   "usage: demo-bbs [--port-file FILE] [--post-every SECONDS] [--fall-after SECONDS] "
                   "[--ignore-conditions]\n");
      return 2;
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  pio::test::FakeBbs server;
  server.SetIgnoreConditions(ignore_conditions);
  pio::demo::DemoBbs demo(server);
  demo.Start();
  std::printf("demo-bbs: %s/\n", server.BaseUrl().c_str());
  std::fflush(stdout);
  // Written after Start, so whoever reads the port finds every route already served.
  if (!port_file.empty()) std::ofstream(port_file) << server.port() << "\n";

  const int tick_ms = 100;
  int since_post = 0, elapsed = 0;
  bool dropped = false;
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(tick_ms));
    since_post += tick_ms;
    elapsed += tick_ms;
    // since_post is reset rather than reduced, so intervals round up to whole ticks: --post-every
    // 0.25 posts every 300 ms.
    if (post_every > 0 && since_post >= post_every * 1000) {
      demo.Grow();
      since_post = 0;
    }
    // dropped limits this to a single call; a --fall-after of 0 or less never drops the thread.
    if (!dropped && fall_after > 0 && elapsed >= fall_after * 1000) {
      demo.DropFallingThread();
      dropped = true;
    }
  }
  return 0;
}
