// The owner of one operating-system resource (a file descriptor, a handle): closed on every
// way out of a scope, so an early return cannot leak one. Traits give the type, its empty
// value, what counts as open and how to close it (true when closing succeeded).
#pragma once

namespace pio::platform {

template <typename Traits>
class UniqueResource {
 public:
  using Value = typename Traits::Value;

  explicit UniqueResource(Value v = Traits::Empty()) noexcept : v_(v) {}
  UniqueResource(UniqueResource&& other) noexcept : v_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { Reset(); }

  Value Get() const noexcept { return v_; }
  explicit operator bool() const noexcept { return Traits::IsOpen(v_); }
  Value Release() noexcept {
    Value v = v_;
    v_ = Traits::Empty();
    return v;
  }
  void Reset(Value v = Traits::Empty()) noexcept {
    if (Traits::IsOpen(v_)) Traits::Close(v_);
    v_ = v;
  }
  // Closes now and says whether closing succeeded: a written file's last error can show only here.
  bool Close() noexcept { return Traits::IsOpen(v_) && Traits::Close(Release()); }

 private:
  Value v_;
};

}  // namespace pio::platform
