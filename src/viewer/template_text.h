// The store of fixed texts: pieces 1 to 5 of every thread page (the page writer interleaves
// them with the thread's own data), 6 the farewell letter, 7 the profile text.
#pragma once
#include <string>

namespace pio {

// Shift_JIS bytes with CR LF line ends; empty for an unknown piece number.
std::string TemplateText(int piece);

}  // namespace pio
