#include "archive/archive_dialog.h"

#include <atomic>

#include "archive/archive_paths.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/settings.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;
namespace ad = archive_dialog;

// Changed by the main thread (a press) and the commander (an operation's end).
std::atomic<int> g_busy{0};

void Say(const std::string& text) { ui::TheUi().MessageBox(text, "ピオ", ui::MB_OK_); }

// Counts the operation before posting it, so its end can never come first; a post that
// fails (no commander) takes the count back, or the dialog could never close again.
void Queue(unsigned msg) {
  g_busy.fetch_add(1);
  if (!PostToWorker(Worker::NagatoYuki, msg)) ArchiveJobDone();
}

void StartMove() {
  std::string destination = ui::TheUi().GetText(Slot::DatDown, ad::kDestination);
  if (!AcceptArchiveDestination(destination)) return;
  Queue(TM_MOVE_DAT_FALLEN);
  ChangeSettings([&](SettingsBlock& s) { s.SetText(settings_layout::archive_folder, destination); });
}

}  // namespace

bool AcceptArchiveDestination(const std::string& destination) {
  // Only a folder can receive the thread folders.
  if (destination.empty() || !platform::DirectoryExists(destination)) {
    Say("指定されたフォルダが見つからないみたいなんですけど。。。");
    return false;
  }
  if (destination.size() > ad::kMaxDestination) {
    Say("マスター、その移動先は長すぎてピオには覚えられないよ。。。\r\n200バイトまでの場所にしてね。");
    return false;
  }
  return true;
}

void InitArchiveDialog() {
  g_busy.store(0);
  ui::TheUi().SetText(Slot::DatDown, ad::kDestination, Settings().Text(settings_layout::archive_folder));
}

void OnArchiveButton(int control_id) {
  switch (control_id) {
    case ad::kMove: StartMove(); break;
    case ad::kEarly: Queue(TM_DELETE_EARLY_FALLEN); break;
    case ad::kSkip: Queue(TM_DELETE_SKIPPED); break;
    case ad::kWordRun: Queue(TM_DELETE_BY_WORD); break;
    case ad::kImageless: Queue(TM_DELETE_IMAGELESS); break;
    default: break;
  }
}

void SetPickedArchiveFolder(const std::string& path) {
  if (path.empty()) return;
  ui::TheUi().SetText(Slot::DatDown, ad::kDestination, WithTrailingSeparator(path));
}

bool ArchiveDialogMayClose() {
  if (g_busy.load() > 0) {
    Say("マスター、命令実行中ですよ。終わるまで待ってください。");
    return false;
  }
  return true;
}

int ArchiveBusyCount() { return g_busy.load(); }

void ArchiveJobDone() {
  // Never below zero: an operation started without the dialog must not let a later close
  // through while work is still queued.
  int n = g_busy.load();
  while (n > 0 && !g_busy.compare_exchange_weak(n, n - 1)) {
  }
}

}  // namespace pio
