#include "boards/thread_dialog.h"

#include <atomic>
#include <optional>
#include <string>

#include "boards/board_address.h"
#include "boards/board_jobs.h"
#include "boards/thread_folder.h"
#include "net/http.h"
#include "net/url_forms.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_list.h"
#include "store/fixed_record.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/text.h"
#include "store/tracked_list.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;

std::string DialogText(int id) { return ui::TheUi().GetText(Slot::Sure, id); }
void SetDialogText(int id, const std::string& text) { ui::TheUi().SetText(Slot::Sure, id, text); }

}  // namespace

const char* const kExampleThreadUrl = "http://news22.2ch.net/test/read.cgi/news/1234567890/";

void OnThreadDialogOpened() {
  if (debug_mode) SetDialogText(sure_dialog::kAddress, kExampleThreadUrl);
}

namespace {
// The number of the latest change of the address. The commander reads the box when it handles
// a title request, so a request with a later one queued behind it would only fetch what the
// later one fetches: typing an address queues a request per key, and each of them found the
// finished address and fetched it again.
std::atomic<std::uintptr_t> g_address_changes{0};
}  // namespace

void OnThreadAddressChanged() {
  PostToWorker(Worker::NagatoYuki, TM_FETCH_THREAD_TITLE, g_address_changes.fetch_add(1) + 1);
}

void FetchThreadTitle(std::uintptr_t change) {
  if (change != 0 && change != g_address_changes.load()) return;  // a later change's request follows
  const std::string address = DialogText(sure_dialog::kAddress);
  SetDialogText(sure_dialog::kTitle, "");
  // Only the complete address form, trailing slash included, is ever fetched.
  if (CountChar(address, "/") != 7 || InStr(1, address, "read.cgi") == 0) return;
  if (std::optional<std::string> title = FetchThreadPageTitle(address)) SetDialogText(sure_dialog::kTitle, *title);
  // Cleared when nothing is found, so a registration never stores the board of an earlier
  // address.
  SetDialogText(sure_dialog::kBoardTitle, BoardTitleOf(BoardUrlOf(address)).value_or(""));
}

bool RegisterThread() {
  ui::Ui& ui = ui::TheUi();
  for (;;) {
    const std::string address = DialogText(sure_dialog::kAddress);
    const std::string title = DialogText(sure_dialog::kTitle);
    if (address.empty() || title.empty()) {
      ui.MessageBox(
          "登録できないよ。\r\n\r\nURLが良くない　→　良く\r\nスレタイ取得中　→　数秒待って再クリック！\r\n"
          "既に追跡中　→　Saveフォルダチェック",
          "vip", ui::MB_OK_);
      return false;
    }
    // The key names the raw dat copy and the board name ties the record to its board: an
    // address whose names could leave the data folders is never stored.
    if (!HasPlainThreadNames(address)) {
      ui.MessageBox("マスター、そのスレのURLは板の名前かスレ番号がおかしいから登録できないよ。", "ピオ", ui::MB_OK_);
      return false;
    }
    TrackedClaim claim(address);
    if (!claim) {
      int answer = ui.MessageBox("そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?", "ピオ", ui::MB_YESNO_);
      if (answer != ui::ID_YES) return false;
      RemoveTracked(address);
      continue;  // look again: the address may be listed more than once
    }

    FixedRecord registration(registration_record::kSize);
    const std::string cache_file = RecordStamp() + ".cch";
    const std::string sure_file = RecordStamp() + ".sure";
    registration.SetText(registration_record::thread_url, address);
    registration.SetText(registration_record::title, title);
    registration.SetText(registration_record::cache_file, cache_file);
    registration.SetText(registration_record::dat_url, DatUrlOfTyped(address));
    if (!WriteFixedRecord(sure_file, registration)) LogFileFailure("記録書き込み失敗");

    TrackedThreadRecord tracked;
    FixedRecord& h = tracked.header;
    h.SetText(tracked_record::link_file, sure_file);
    h.SetText(tracked_record::thread_url, address);
    h.SetText(tracked_record::dat_url, registration.Text(registration_record::dat_url));
    h.SetText(tracked_record::title, registration.Text(registration_record::title));
    h.SetText(tracked_record::board_name, DialogText(sure_dialog::kBoardTitle));
    h.SetU8(tracked_record::origin, tracked_record::kOriginUser);
    h.SetText(tracked_record::folder, FolderForTitle(h.Text(tracked_record::title)));
    if (!WriteTrackedRecord(cache_file, tracked)) LogFileFailure("記録書き込み失敗");
    claim.Finish();

    PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
    PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 1);
    return true;
  }
}

}  // namespace pio
