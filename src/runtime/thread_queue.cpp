/*
 * Per-worker message queues: each is a deque under a mutex, with a condition variable that wakes
 * one reader per post. A program's WorkerQueues holds three shared slots indexed by Worker. A
 * worker fills its slot before its loop and empties it on leaving. Every post looks the slot up
 * again, so posts fail while the slot is empty. A thread's installed observer sees each post
 * before that lookup.
 */
#include "runtime/thread_queue.h"

#include <utility>

#include "runtime/messages.h"

namespace pio {
namespace {

// The Worker values are the slot indices, so they must stay below the slot array's size of 3.
int Index(Worker w) { return static_cast<int>(w); }

bool Post(Worker worker, ThreadMessage m) {
  const PostObserver* observer = PostObserverScope::Current();
  if (observer && *observer) (*observer)(worker, m.msg, m.wparam, m.lparam);
  // Holding the shared pointer keeps the queue alive through the post, even if the worker destroys
  // its slot meanwhile.
  std::shared_ptr<MessageQueue> q = WorkerQueue(worker);
  if (!q) return false;
  q->Post(std::move(m));
  return true;
}

}  // namespace

void MessageQueue::Post(ThreadMessage m) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    items_.push_back(std::move(m));
  }
  // The notify comes after unlocking, so the woken reader does not block on the mutex straight
  // away.
  cv_.notify_one();
}

bool MessageQueue::Get(ThreadMessage& out) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return !items_.empty(); });
  out = std::move(items_.front());
  items_.pop_front();
  // WM_QUIT is still removed and handed out; only the return value marks it.
  return out.msg != WM_QUIT_MSG;
}

std::size_t MessageQueue::Size() {
  std::lock_guard<std::mutex> lock(mu_);
  return items_.size();
}

std::shared_ptr<MessageQueue> WorkerQueues::Create(Worker worker) {
  std::lock_guard<std::mutex> lock(slots_->mu);
  auto& slot = slots_->queues[Index(worker)];
  slot = std::make_shared<MessageQueue>();
  return slot;
}

void WorkerQueues::Destroy(Worker worker) {
  std::lock_guard<std::mutex> lock(slots_->mu);
  slots_->queues[Index(worker)].reset();
}

std::shared_ptr<MessageQueue> WorkerQueues::Find(Worker worker) const {
  std::lock_guard<std::mutex> lock(slots_->mu);
  return slots_->queues[Index(worker)];
}

WorkerQueues& ThisProgramQueues() {
  static WorkerQueues unwired;
  WorkerQueues* queues = WorkerQueuesScope::Current();
  return queues ? *queues : unwired;
}

std::shared_ptr<MessageQueue> CreateWorkerQueue(Worker worker) { return ThisProgramQueues().Create(worker); }
void DestroyWorkerQueue(Worker worker) { ThisProgramQueues().Destroy(worker); }
std::shared_ptr<MessageQueue> WorkerQueue(Worker worker) { return ThisProgramQueues().Find(worker); }

bool PostToWorker(Worker worker, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  return Post(worker, ThreadMessage{msg, wparam, lparam, nullptr});
}

bool PostCallToWorker(Worker worker, std::function<void()> call) {
  return PostCallToWorker(worker, TM_CONSOLE_CALL, std::move(call));
}

bool PostCallToWorker(Worker worker, unsigned msg, std::function<void()> call) {
  return Post(worker, ThreadMessage{msg, 0, 0, std::move(call)});
}

}  // namespace pio
