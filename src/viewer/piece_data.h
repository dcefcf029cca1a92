// The fixed page texts as Shift_JIS bytes, generated at build time from the UTF-8 files
// in this folder (see cmake/generated.cmake).
#pragma once
#include <cstddef>

namespace pio::viewer {

struct PieceBytes {
  const unsigned char* data;
  std::size_t size;
};

// Pieces 1 to 5 of every thread page; {nullptr, 0} for any other number.
PieceBytes FixedPiece(int piece);

}  // namespace pio::viewer
