// Links and saved files inside a converted post body.
#pragma once
#include <cstdint>
#include <string>

namespace pio {

// Turns the web addresses of one post body (already wrapped in its "bo" div, references
// already rewritten) into links, saving linked images and archives into
// Save\<folder>\img\ under names made from `post_number`. The body is changed in place.
void LinkifyBody(std::string& body, int post_number, const std::string& folder);

// A byte that may stand inside a web address as posters write them (ASCII letters, digits
// and !#$%&()*+,-./:;=?@[]_|~). Every other byte, every Shift_JIS byte included, ends one.
bool IsAddressChar(unsigned char c);

// Largest linked file that is downloaded; a larger answer counts as a failed download.
constexpr std::uint64_t kMaxLinkedFileBytes = 64ull * 1024 * 1024;

}  // namespace pio
