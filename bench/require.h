// Set-up steps of a benchmark that must work, or its figures measure nothing.
#pragma once
#include <cstdio>
#include <cstdlib>

namespace pio_bench {

inline void Require(bool ok) {
  if (ok) return;
  std::fputs("benchmark set-up failed\n", stderr);
  std::abort();
}

}  // namespace pio_bench
