#include "boards/board_dialog.h"

#include "boards/board_address.h"
#include "net/url_forms.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/text.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;

std::string DialogText(int id) { return ui::TheUi().GetText(Slot::Ita, id); }

void AskCommander(unsigned msg) { PostToWorker(Worker::NagatoYuki, msg); }

}  // namespace

void OnBoardDialogOpened() { AskCommander(TM_LOAD_BOARD_LIST); }

void OnBoardAddressChanged() { AskCommander(TM_FIND_BOARD_TITLE); }

void ReloadBoardList() {
  // The commander handles its queue in order, so the lookup runs on the rebuilt list.
  AskCommander(TM_UPDATE_BOARD_TABLE);
  AskCommander(TM_FREE_BOARD_LIST);
  AskCommander(TM_LOAD_BOARD_LIST);
  AskCommander(TM_FIND_BOARD_TITLE);
}

void OnBoardDialogClosing() { AskCommander(TM_FREE_BOARD_LIST); }

bool RegisterBoard() {
  using namespace ita_dialog;
  const std::string board_url = DialogText(kAddress);
  const std::string board_title = DialogText(kBoardTitle);
  const std::string first_keyword = DialogText(kKeywords[0]);
  // The board name becomes a file name in Cache\: a name that could leave the folder or that
  // Windows refuses is never stored, whatever the board list says.
  if (BoardNameOf(board_url) && !PlainBoardNameOf(board_url)) {
    ui::TheUi().MessageBox("マスター、その板URLは板の名前がおかしいから登録できないよ。", "ピオ", ui::MB_OK_);
    return false;
  }
  // A title shows only for an address of the board list, so this also refuses unknown and
  // misspelt addresses.
  if (board_title.empty() || first_keyword.empty()) {
    ui::TheUi().MessageBox(
        "入力項目が不十分か、板URL間違ってるよ。\r\n\r\n検索キーワードを入れてない　→　入れる\r\n"
        "板URLが違う　→　正しく\r\n何が悪いの？　→　ReLoadボタンをクリックで解決するかも？",
        "vip", ui::MB_OK_);
    return false;
  }
  // The board list holds addresses of up to 50 bytes, but the subject.txt address of a 50-byte
  // one would not fit its field and the search would be left a cut, useless address.
  if (!FixedRecord::Fits(board_record::subject_url, board_url + "subject.txt")) {
    ui::TheUi().MessageBox("マスター、その板URLは長すぎて登録できないよ。板URLは半角49文字までなの。", "ピオ",
                           ui::MB_OK_);
    return false;
  }
  // The edit boxes count characters, the record counts bytes: a word cut to fit would find
  // threads the user did not ask for, so a word too long for its field is refused instead.
  for (int id : {kKeywords[0], kKeywords[1], kKeywords[2], kKeywords[3], kNgWords[0], kNgWords[1]}) {
    if (!FixedRecord::Fits(board_record::keywords[0], DialogText(id))) {
      ui::TheUi().MessageBox("マスター、検索キーワードとNGワードは半角30文字（全角15文字）までにしてね。", "ピオ",
                             ui::MB_OK_);
      return false;
    }
  }
  FixedRecord record(board_record::kSize);
  record.SetText(board_record::board_url, board_url);
  record.SetText(board_record::board_title, board_title);
  for (int i = 0; i < 4; ++i) record.SetText(board_record::keywords[i], DialogText(kKeywords[i]));
  for (int i = 0; i < 2; ++i) record.SetText(board_record::ng_words[i], DialogText(kNgWords[i]));
  record.SetText(board_record::subject_url, board_url + "subject.txt");
  // Not registered: the dialog stays open, and the reason goes where failures are told.
  if (!WriteFixedRecord(RecordStamp() + ".ita", record)) {
    LogFileFailure("板の記録書き込み失敗");
    return false;
  }

  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  PostToWorker(Worker::TainakaRitsu, TM_WORK);
  return true;
}

void LookUpBoardTitle(const std::string& board_list) {
  if (board_list.size() < board_list_entry::kSize) return;  // no list in memory
  const std::string address = DialogText(ita_dialog::kAddress);
  std::string title;
  for (std::size_t at = 0; at + board_list_entry::kSize <= board_list.size(); at += board_list_entry::kSize) {
    FixedRecord entry(board_list_entry::kSize, board_list.substr(at, board_list_entry::kSize));
    if (entry.Text(board_list_entry::board_url) == address) {
      title = entry.Text(board_list_entry::board_title);
      break;
    }
  }
  ui::TheUi().SetText(Slot::Ita, ita_dialog::kBoardTitle, title);
}

}  // namespace pio
