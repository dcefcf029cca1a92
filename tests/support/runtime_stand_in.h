// Until the shell's own PostToWorker and AppendLog exist, tests link these, which only
// remember what they were given. Remove with runtime_stand_in.cpp when the shell has them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/runtime.h"

namespace pio::test {

struct Posted {
  Worker worker;
  unsigned msg;
};

std::vector<Posted> TakePosted();
std::string TakeLog();

}  // namespace pio::test
