// What the console says in place of a dialog's question or a hint meant for a dialog: nobody
// can click there, so a question becomes what to type instead.
#pragma once
#include <optional>
#include <string>

namespace pio {

// The words for `text` (Shift_JIS) told on the console, a question answered already by the
// command line; `text` itself when the console has no words of its own for it.
std::string ToldWords(const std::string& text);
// For a question the console declines for want of an answer and that the command line could
// have answered: what to type instead, which makes the command a refusal.
std::optional<std::string> DeclinedWords(const std::string& text);

}  // namespace pio
