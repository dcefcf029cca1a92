// The descriptor owner the file adapter relies on: each descriptor closed exactly once,
// whichever way ownership moves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/unique_fd.h"

namespace pio::platform {
namespace {

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
bool IsOpenFd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesOnceWhereverOwnershipGoes) {
  int a = OpenNull();
  {
    UniqueFd first(a);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), a);
    EXPECT_TRUE(IsOpenFd(a));
  }
  EXPECT_FALSE(IsOpenFd(a));

  // Assigning over an open owner closes what it held; the moved-in descriptor stays open.
  int b = OpenNull();
  int c = OpenNull();
  UniqueFd owner(b);
  owner = UniqueFd(c);
  EXPECT_FALSE(IsOpenFd(b));
  EXPECT_TRUE(IsOpenFd(c));

  // Released: the caller owns it again.
  int released = owner.Release();
  EXPECT_EQ(released, c);
  EXPECT_FALSE(owner);
  EXPECT_TRUE(IsOpenFd(c));
  ::close(c);
}

TEST(UniqueFd, CloseReportsWhetherItClosed) {
  int fd = OpenNull();
  UniqueFd owner(fd);
  EXPECT_TRUE(owner.Close());
  EXPECT_FALSE(IsOpenFd(fd));
  EXPECT_FALSE(owner.Close());  // nothing left to close
  EXPECT_FALSE(UniqueFd().Close());
}

}  // namespace
}  // namespace pio::platform
