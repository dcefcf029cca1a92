/*
 * Reads the older board record form into the current type, and checks whether text fits the fixed
 * fields without being cut.
 */
#include "store/board_record.h"

namespace pio {

BoardRecord BoardRecord::ParseOldForm(const std::string& bytes) {
  const FixedRecord old(board_record::kOldSize, bytes);
  BoardRecord r;
  // No version is read from the old bytes; the record takes kPioVersion.
  r.version = kPioVersion;
  r.carried_value = old.I32(board_record::carried_value);
  r.board_url = old.Text(board_record::board_url);
  r.subject_url = old.Text(board_record::subject_url);
  r.board_title = old.Text(board_record::board_title);
  r.keywords[0] = old.Text(board_record::old_keyword);
  return r;
}

bool BoardRecord::WordFits(const std::string& word) {
  // One check serves keywords and NG words because this assertion pins their field sizes equal.
  static_assert(board_record::keywords[0].size == board_record::ng_words[0].size);
  return FixedRecord::Fits(board_record::keywords[0], word);
}

bool BoardRecord::SubjectUrlFits(const std::string& subject_url) {
  return FixedRecord::Fits(board_record::subject_url, subject_url);
}

}  // namespace pio
