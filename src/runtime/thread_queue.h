// The workers' message queues, with the semantics of a thread message queue: a post fails
// until the receiver has created its queue (and again once it has left its loop), posts from
// one sender arrive in order, and WM_QUIT ends the wait.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/thread_scope.h"
#include "runtime/runtime.h"

namespace pio {

struct ThreadMessage {
  unsigned msg = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  // PostCallToWorker: what the receiver runs. The queue item owns it, so it lives until it has
  // run or the queue is dropped.
  std::function<void()> call;
};

class MessageQueue {
 public:
  void Post(ThreadMessage m);
  // Waits for the next message and removes it; false when it is WM_QUIT.
  bool Get(ThreadMessage& out);
  std::size_t Size();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<ThreadMessage> items_;
};

// The queues of one program's workers, so that a post reaches the workers of the program it
// was made in. The program's wiring owns a set and installs it for every thread it starts; a
// thread given none shares one set with every other such thread. A copy shares the set: a
// thread that may outlive the wiring keeps one.
class WorkerQueues {
 public:
  // Called by a worker on its own thread: from now on posts to it succeed.
  std::shared_ptr<MessageQueue> Create(Worker worker);
  // Called by a worker leaving its loop: later posts fail; messages still queued are dropped.
  void Destroy(Worker worker);
  // The worker's queue as it is now (none when it has not created one or has left).
  std::shared_ptr<MessageQueue> Find(Worker worker) const;

 private:
  struct Slots {
    std::mutex mu;
    std::shared_ptr<MessageQueue> queues[3];
  };
  std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};
using WorkerQueuesScope = platform::ThreadScoped<WorkerQueues>;

// The calling thread's program's queues (WorkerQueuesScope, or the set of the threads given none).
WorkerQueues& ThisProgramQueues();

// The calling thread's program's queues, as WorkerQueues does them.
std::shared_ptr<MessageQueue> CreateWorkerQueue(Worker worker);
void DestroyWorkerQueue(Worker worker);
std::shared_ptr<MessageQueue> WorkerQueue(Worker worker);

// Sees every PostToWorker call of the threads it is installed for, also those that fail (tests
// record the traffic with it); a program's wiring hands it to the threads it starts.
using PostObserver = void (*)(Worker worker, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);
using PostObserverScope = platform::ThreadScoped<const PostObserver>;

}  // namespace pio
