// The tracked list text with an index that answers "does this thread address occur in it"
// without searching the text. A thread address starts with "http://" and ends at its 7th
// slash, so wherever it occurs in the text, it is the piece from an occurrence of "http://"
// up to the 7th slash after it. The index counts those pieces; a change of the text re-counts
// only the pieces that can reach into the changed range, so it costs about one address.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pio {

class TrackedIndex {
 public:
  const std::string& text() const { return text_; }
  void Assign(std::string text);
  // Exactly the substring test on the text, for every input; constant time for an address
  // that starts with "http://" and ends at its 7th slash.
  bool Contains(std::string_view address) const;
  // Replaces `length` bytes at `at` by `with` (at == size appends).
  void Splice(std::size_t at, std::size_t length, std::string_view with);

 private:
  // Counts (+1 or -1) each piece starting in [from, to) of the current text.
  void CountPieces(std::size_t from, std::size_t to, int delta);
  // The first position whose piece may reach `at`: just after the 7th slash before it.
  std::size_t ReachStart(std::size_t at) const;

  // Looked up by string_view, so a test allocates nothing.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::string text_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> pieces_;
};

// True for an address the index answers: "http://" first and its 7th slash last.
bool IsIndexedAddressForm(std::string_view address);

}  // namespace pio
