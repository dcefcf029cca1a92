// A service a thread reaches without a parameter: whoever starts the thread (the front end for
// its main thread, a worker's start for the worker) installs the one it was handed, for as long
// as the scope lives; scopes nest, and the innermost one is in use. Nothing here is shared
// between threads, so two programs (two test fixtures) in one process each keep their own.
#pragma once

namespace pio::platform {

template <class T>
class ThreadScoped {
 public:
  explicit ThreadScoped(T* value) : previous_(current_) { current_ = value; }
  ~ThreadScoped() { current_ = previous_; }
  ThreadScoped(const ThreadScoped&) = delete;
  ThreadScoped& operator=(const ThreadScoped&) = delete;

  // The calling thread's innermost value; nullptr when none was installed.
  static T* Current() { return current_; }

 private:
  static thread_local T* current_;
  T* const previous_;
};

template <class T>
thread_local T* ThreadScoped<T>::current_ = nullptr;

}  // namespace pio::platform
