#include "boards/board_registration.h"

#include "boards/board_address.h"
#include "net/url_forms.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/text.h"

namespace pio {
namespace {

BoardRefusal CheckForm(const BoardForm& form) {
  // The board name becomes a file name in Cache\: a name that could leave the folder or that
  // Windows refuses is never stored, whatever the board list says.
  if (BoardNameOf(form.address) && !PlainBoardNameOf(form.address)) return BoardRefusal::OddBoardName;
  // A title comes only with an address of the board list, so this also refuses unknown and
  // misspelt addresses.
  if (form.title.empty() || form.keywords[0].empty()) return BoardRefusal::Incomplete;
  // The board list holds addresses of up to 50 bytes, but the subject.txt address of a 50-byte
  // one would not fit its field and the search would be left a cut, useless address.
  if (!BoardRecord::SubjectUrlFits(form.address + "subject.txt")) return BoardRefusal::AddressTooLong;
  // The edit boxes count characters, the record counts bytes: a word cut to fit would find
  // threads the user did not ask for, so a word too long for its field is refused instead.
  for (const auto* words : {&form.keywords[0], &form.keywords[1], &form.keywords[2], &form.keywords[3],
                            &form.ng_words[0], &form.ng_words[1]}) {
    if (!BoardRecord::WordFits(*words)) return BoardRefusal::WordTooLong;
  }
  return BoardRefusal::None;
}

}  // namespace

Notice BoardRefusalNotice(BoardRefusal refusal) {
  switch (refusal) {
    case BoardRefusal::OddBoardName: return {"マスター、その板URLは板の名前がおかしいから登録できないよ。"};
    case BoardRefusal::Incomplete:
      return {
          "入力項目が不十分か、板URL間違ってるよ。\r\n\r\n検索キーワードを入れてない　→　入れる\r\n"
          "板URLが違う　→　正しく\r\n何が悪いの？　→　ReLoadボタンをクリックで解決するかも？",
          "vip"};
    case BoardRefusal::AddressTooLong:
      return {"マスター、その板URLは長すぎて登録できないよ。板URLは半角49文字までなの。"};
    case BoardRefusal::WordTooLong:
      return {"マスター、検索キーワードとNGワードは半角30文字（全角15文字）までにしてね。"};
    case BoardRefusal::None:
    case BoardRefusal::NotSaved: break;
  }
  return {""};
}

BoardOutcome RegisterBoard(const BoardForm& form) {
  if (BoardRefusal refusal = CheckForm(form); refusal != BoardRefusal::None) return {refusal};
  BoardRecord record;
  record.board_url = form.address;
  record.board_title = form.title;
  record.keywords = form.keywords;
  record.ng_words = form.ng_words;
  record.subject_url = form.address + "subject.txt";
  // Not registered: the reason goes where failures are told.
  if (!WriteTypedRecord(RecordStamp() + ".ita", record)) {
    LogFileFailure("板の記録書き込み失敗");
    return {BoardRefusal::NotSaved};
  }
  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  PostToWorker(Worker::TainakaRitsu, TM_WORK);
  return {};
}

std::optional<std::string> BoardTitleIn(const std::string& board_list, const std::string& address) {
  if (board_list.size() < BoardListEntry::kSize) return std::nullopt;
  for (const BoardListEntry& entry : BoardListEntries(board_list))
    if (entry.board_url == address) return entry.board_title;
  return std::string();
}

}  // namespace pio
