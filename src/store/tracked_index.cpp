#include "store/tracked_index.h"

namespace pio {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr int kSlashes = 7;

// The end (one past the 7th slash) of the piece starting at `at`, or npos when the text
// ends first.
std::size_t PieceEnd(std::string_view text, std::size_t at) {
  int slashes = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '/' && ++slashes == kSlashes) return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool IsIndexedAddressForm(std::string_view address) {
  return address.substr(0, kScheme.size()) == kScheme && PieceEnd(address, 0) == address.size();
}

void TrackedIndex::Assign(std::string text) {
  text_ = std::move(text);
  pieces_.clear();
  CountPieces(0, text_.size(), +1);
}

bool TrackedIndex::Contains(std::string_view address) const {
  if (!IsIndexedAddressForm(address)) return text_.find(address) != std::string::npos;
  auto it = pieces_.find(address);
  return it != pieces_.end() && it->second > 0;
}

void TrackedIndex::Splice(std::size_t at, std::size_t length, std::string_view with) {
  // A piece starting before `from` ends before `at`, and one starting after the changed range
  // lies wholly after it: only the pieces starting in between change.
  const std::size_t from = ReachStart(at);
  CountPieces(from, at + length, -1);
  text_.replace(at, length, with);
  CountPieces(from, at + with.size(), +1);
}

void TrackedIndex::CountPieces(std::size_t from, std::size_t to, int delta) {
  for (std::size_t at = text_.find(kScheme, from); at != std::string::npos && at < to;
       at = text_.find(kScheme, at + 1)) {
    std::size_t end = PieceEnd(text_, at);
    if (end == std::string::npos) break;  // no later occurrence has a 7th slash either
    std::string piece = text_.substr(at, end - at);
    auto it = pieces_.find(piece);
    if (delta > 0) {
      if (it == pieces_.end()) pieces_.emplace(std::move(piece), delta);
      else it->second += delta;
    } else if (it != pieces_.end() && (it->second += delta) <= 0) {
      pieces_.erase(it);
    }
  }
}

std::size_t TrackedIndex::ReachStart(std::size_t at) const {
  int slashes = 0;
  for (std::size_t i = at; i-- > 0;) {
    if (text_[i] == '/' && ++slashes == kSlashes) return i + 1;
  }
  return 0;
}

}  // namespace pio
