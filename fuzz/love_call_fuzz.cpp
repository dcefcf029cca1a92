// The remote commands read from the master's post: mail NUL body. A SURE command's
// registration fails at its fetch, which never leaves the machine here.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "patrol/love_call.h"
#include "store/tracked_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  std::vector<std::string> parts = pio::fuzz::Parts(data, size, 2);
  pio::ParseLoveCall(parts[0], parts[1]);
  pio::SetTrackedListText("");
  return 0;
}
