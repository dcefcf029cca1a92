// Address links inside one post body (already wrapped and with references rewritten, as the
// conversion hands it over); every fetch of a linked file fails at once here.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "patrol/convert.h"
#include "patrol/linkify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  std::string body = pio::fuzz::Text(data, size);
  std::string references = body;
  pio::RewriteReferences(references);
  pio::LinkifyBody(body, 7, "fuzz");
  return 0;
}
