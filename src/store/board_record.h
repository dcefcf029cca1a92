// ".ita": one registered board, typed. The search reads it, the board registration writes it
// and a board move re-points it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "store/records.h"
#include "store/typed_record.h"

namespace pio {

class BoardRecord : public TypedRecord<BoardRecord, board_record::kSize> {
 public:
  std::uint16_t version = 0;
  std::int32_t carried_value = 0;  // kept from the older form; nothing reads it
  std::string board_url;
  std::string subject_url;
  std::string board_title;
  // A thread is found by a title holding keywords[0]; every other keyword must be in its
  // subject line too and no NG word.
  std::array<std::string, 4> keywords;
  std::array<std::string, 2> ng_words;

  // The older 204-byte form as a new record (version 16): its one keyword of up to 32 bytes
  // becomes keywords[0], which the encoding cuts to 30.
  static BoardRecord ParseOldForm(const std::string& bytes);

  // True when the text fits its field without cutting.
  static bool WordFits(const std::string& word);  // a keyword or an NG word
  static bool SubjectUrlFits(const std::string& subject_url);

  template <typename Record, typename Visit>
  static void VisitFields(Record& r, const Visit& visit) {
    visit(r.version, board_record::version);
    visit(r.carried_value, board_record::carried_value);
    visit(r.board_url, board_record::board_url);
    visit(r.subject_url, board_record::subject_url);
    visit(r.board_title, board_record::board_title);
    for (std::size_t i = 0; i < r.keywords.size(); ++i) visit(r.keywords[i], board_record::keywords[i]);
    for (std::size_t i = 0; i < r.ng_words.size(); ++i) visit(r.ng_words[i], board_record::ng_words[i]);
  }
};

}  // namespace pio
