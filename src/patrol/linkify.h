// Links and saved files inside a converted post body.
#pragma once
#include <string>

namespace pio {

// Turns the web addresses of one post body (already wrapped in its "bo" div, references
// already rewritten) into links, saving linked images and archives into
// Save\<folder>\img\ under names made from `post_number`. The body is changed in place.
void LinkifyBody(std::string& body, int post_number, const std::string& folder);

}  // namespace pio
