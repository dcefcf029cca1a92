// A program's services for one test: a stop request and workers' queues of its own, the ports
// into the runtime, and the test's clock, installed for the test's thread while it lives; the workers the test starts
// take them along. The UI and the show port are the ones the thread has when it is built (the
// UI model a fixture made, the windows' show port every test program starts with), so a test
// double installed afterwards still shows. Two fixtures each build their own; nothing is reset
// by hand.
#pragma once
#include <atomic>
#include <thread>
#include <utility>

#include "app/wiring.h"

namespace pio::test {

class TestServices {
 public:
  explicit TestServices(platform::ClockSource* clock = nullptr);
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  // This wiring's stop request; any thread may set it.
  std::atomic<bool>& stop() { return services_.stop(); }
  const Wiring& wiring() const { return services_.wiring(); }

 private:
  Services services_;
  WiringScope scope_;
};

// A thread that runs `f` with the calling thread's wiring, as a worker's start carries it.
template <class F>
std::thread WiredThread(F f) {
  return std::thread([wiring = ThisThreadWiring(), f = std::move(f)]() mutable {
    WiringScope wired(wiring);
    f();
  });
}

}  // namespace pio::test
