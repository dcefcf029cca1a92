// Texts the maintenance features show or write, served through TemplateText (pieces 6, 7).
#pragma once
#include <string>

namespace pio {

// The letter left for the user when the program replaces itself (Shift_JIS, CR LF).
std::string FarewellLetterText();
// The profile text of the About window (Shift_JIS, CR LF).
std::string ProfileText();

}  // namespace pio
