/*
 * Maps a piece number to its Shift_JIS text: 6 and 7 come from the maintenance texts, others from
 * the generated pieces, or empty.
 */
#include "viewer/template_text.h"

#include "maint/texts.h"
#include "viewer/piece_data.h"

namespace pio {

std::string TemplateText(int piece) {
  switch (piece) {
    case 6: return FarewellLetterText();
    case 7: return ProfileText();
    default: {
      viewer::PieceBytes bytes = viewer::FixedPiece(piece);
      if (bytes.data == nullptr) return {};
      return std::string(reinterpret_cast<const char*>(bytes.data), bytes.size);
    }
  }
}

}  // namespace pio
