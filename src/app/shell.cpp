/*
 * Drives the main thread through start-up, running and shutdown. The start timer leads to
 * AM_START_PREPARE, which makes the folders and clears leftover temporary files. It posts
 * AM_START_THREADS only when the internet is reachable, and that phase loads settings and lists,
 * starts the three workers and arms the periodic timers. Timer ticks and button commands become
 * posts to the workers. Closing asks running workers to stop, and a short shutdown timer polls
 * their count before the final saves and the close.
 */
#include "app/shell.h"

#include <string>

#include "app/consoles.h"
#include "app/maint_queue.h"
#include "app/ui_status.h"
#include "app/workers.h"
#include "archive/archive_jobs.h"
#include "archive/catalogue.h"
#include "maint/maint_jobs.h"
#include "patrol/thread_page.h"
#include "platform/connection.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "search/search_jobs.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/text.h"
#include "store/tracked_list.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;
using ui::TheUi;

const char* const kCaption = "ピオ";

const char* const kLowDiskText =
    "マスター、ディスクの空き容量が少なくなりました。安全の為、スレ保存処理を中止しました。\r\n"
    "新着スレのチェックは続けています。\r\n\r\n「再試行」→空き容量確認\r\n「キャンセル」→ピオ終了\r\n\r\n"
    "何も指示を出さなければ、新着スレのチェックのみ続けます。";

void OnStartTick() {
  ui::Ui& u = TheUi();
  // Killed first so the start timer fires only once, whatever the period.
  u.KillTimer(kStartTimer);
  // A self-update that handed over to another start closes the window and ends the start here.
  if (FinishSelfUpdate()) u.SendMain(WM_CLOSE_MSG, 0, 0);
  // The close sent above destroys the window when no worker runs, so this check ends the start
  // there.
  if (!u.WindowExists(Slot::Main)) return;
  u.SignalOtherInstance();
  // Posted rather than called, so the prepare phase runs after this tick returns.
  u.PostMain(AM_START_PREPARE, 0, 0);
}

void OnStartPrepare() {
  ui::Ui& u = TheUi();
  AppendLog("マスター、起動しました。\r\nメインスレッドのピオです。\r\n実行の準備をします。\r\n");
  CreateDataFolders();
  // Nothing writes yet, so every temporary file found is one a killed run left behind.
  if (int removed = RemoveLeftoverTempFiles(); removed > 0)
    AppendLog("前回の書きかけの一時ファイル、" + NumberText(removed) + "個お掃除しといたよ。\r\n");
  u.CreateDebugWindow();
  // A debug run is recognised only by "_debug.exe" in the executable's path; it checks the Debug
  // box and shows the debug window at once.
  if (platform::ExecutablePath().find("_debug.exe") != std::string::npos) {
    ThisProgram().debug_mode = true;
    u.SetChecked(Slot::Main, main_ids::kDebug, true);
    u.ShowWindow(Slot::Show, true);
    AppendLog("デバグモードで実行中です\r\n");
  } else {
    ThisProgram().debug_mode = false;
  }
  // Reset before any worker starts; both shutdown steps compare this count with 0.
  ThisProgram().running_workers = 0;
  // Without a connection AM_START_THREADS is never posted, so no worker or periodic timer starts.
  if (platform::InternetConnected()) {
    AppendLog("インターネット接続を確認\r\n");
    u.PostMain(AM_START_THREADS, 0, 0);
  }
}

void OnStartThreads() {
  ui::Ui& u = TheUi();
  SettingsLoad loaded = LoadSettings();
  // An old settings file gets the "Vup" dialog and is then loaded again; a missing one starts with
  // an NG count of zero.
  if (loaded == SettingsLoad::Old) {
    AppendLog("バージョンアップ？\r\n");
    u.ShowDialog("Vup");
    LoadSettings();
  } else if (loaded == SettingsLoad::Missing) {
    ChangeSettings([](SettingsBlock& b) { b.ng_count = 0; });
  }
  // The catalogue of Save\ follows every page written from now on (the wiring tells it of
  // each), starting from the folders as they are.
  RebuildCatalogue();
  // The search index follows the same writes and the archive operations (the wiring tells it
  // of both); bringing it up to date with Save\ runs beside the patrol.
  StartSearchIndex();
  // Started before the posts below, since posting to a worker that is not running fails.
  StartWorker(Worker::NagatoYuki);
  AppendLog("長門ちゃん正常起動。\r\n");
  u.SetChecked(Slot::Main, main_ids::kBoards, true);
  u.SetChecked(Slot::Show, debug_ids::kRitsu, true);
  u.SetChecked(Slot::Show, debug_ids::kKonata, true);
  AppendLog("板一覧？");
  // The board table is fetched only when ita.bbs is absent; the fetch runs later on the worker, so
  // the OK line does not wait for it.
  if (!platform::FileExists(DataPath(FOLDER_CACHE, "ita.bbs"))) PostToWorker(Worker::NagatoYuki, TM_UPDATE_BOARD_TABLE);
  AppendLog("　OK！\r\n");
  LoadNgList();
  LoadTrackedList();
  // A record written just before a kill may be missing from the saved list; without it the
  // search would find the thread again and track it twice.
  ReconcileTrackedList();
  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  StartWorker(Worker::TainakaRitsu);
  AppendLog("りっちゃん正常起動。\r\n");
  StartWorker(Worker::IzumiKonata);
  AppendLog("こなた正常起動。\r\n");
  AppendLog("完了。\r\n板常駐とスレ巡回の開始...\r\n");
  // The periodic timers carry the work from here on; the posts that follow start the first round
  // without waiting a full period.
  u.SetTimer(kSearchTimer, kSearchPeriod);
  u.SetTimer(kPatrolTimer, kPatrolPeriod);
  u.SetTimer(kCommanderTimer, kCommanderPeriod);
  PostToWorker(Worker::TainakaRitsu, TM_WORK);
  PostToWorker(Worker::NagatoYuki, TM_BACKLOG, 1);
  PostToWorker(Worker::IzumiKonata, TM_WORK);
  SetStopRequested(false);
}

void OnLowDisk() {
  int answer = TheUi().MessageBox(kLowDiskText, kCaption, ui::MB_RETRYCANCEL_ | ui::MB_ICONWARNING_);
  // Retry has the commander check the space again and resume work; Cancel closes the program; any
  // other answer posts nothing.
  if (answer == ui::ID_RETRY) {
    PostToWorker(Worker::NagatoYuki, TM_DISK_RETRY);
    PostToWorker(Worker::NagatoYuki, TM_WORK);
  } else if (answer == ui::ID_CANCEL) {
    TheUi().PostMain(WM_CLOSE_MSG, 0, 0);
  }
}

void OnDuplicateQuit() {
  ui::Ui& u = TheUi();
  AppendLog("多重起動した模様。。。\r\n");
  // The periodic timers stop before the message box so no new work is posted while it waits.
  u.KillTimer(kSearchTimer);
  u.KillTimer(kPatrolTimer);
  u.KillTimer(kCommanderTimer);
  u.MessageBox("終了要求を受信しました。多重起動のようです。", kCaption, ui::MB_OK_);
  u.SendMain(WM_CLOSE_MSG, 0, 0);
}

// Shutdown step 1.
void OnClose() {
  ui::Ui& u = TheUi();
  // With no worker running the window goes at once; otherwise the workers are asked to stop and
  // the shutdown timer polls for them.
  if (ThisProgram().running_workers.load() == 0) {
    StopSearchIndex();
    u.DestroyMainWindow();
    return;
  }
  AppendLog("終了準備中...");
  RequestWorkersStop();
  u.SetTimer(kShutdownTimer, kShutdownPeriod);
}

// Shutdown step 2.
void OnShutdownTick() {
  ui::Ui& u = TheUi();
  // Each tick adds a dot to the log until the last worker has ended.
  if (ThisProgram().running_workers.load() != 0) {
    AppendLog(".");
    return;
  }
  AppendLog("\r\n全スレッド終了確認\r\n");
  ReleaseWorkers();
  StopSearchIndex();
  u.KillTimer(kShutdownTimer);
  // The last saves: a failure is told (on the commander's pane / standard error), nothing more
  // can be done about it now.
  static_cast<void>(SaveTrackedList());
  static_cast<void>(SaveSettings());
  u.KillTimer(kSearchTimer);
  u.KillTimer(kPatrolTimer);
  u.KillTimer(kCommanderTimer);
  AppendLog("全処理終了");
  // WM_CLOSE reaches OnClose again, which now finds no worker running and destroys the window.
  u.SendMain(WM_CLOSE_MSG, 0, 0);
}

}  // namespace

void OnMainWindowCreated() { TheUi().SetTimer(kStartTimer, kStartPeriod); }

std::intptr_t HandleMainMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (msg) {
    case AM_START_PREPARE: OnStartPrepare(); return 0;
    case AM_START_THREADS: OnStartThreads(); return 0;
    case AM_MESSAGE_BOX:
      // wparam carries the text and lparam the box's flags; the button pressed is returned as the
      // message's result.
      return TheUi().MessageBox(reinterpret_cast<const char*>(wparam), kCaption, static_cast<unsigned>(lparam));
    case AM_VERSION_REPLY: {
      UiStatus user;
      // A zero lparam stands for no text; a true result from OfferUpdate closes the program.
      if (OfferUpdate(static_cast<int>(wparam), lparam ? reinterpret_cast<const char*>(lparam) : "", user))
        TheUi().SendMain(WM_CLOSE_MSG, 0, 0);
      return 0;
    }
    case AM_ANOTHER_INSTANCE:
      // wparam is the other instance's window: that instance is told to quit, and this one keeps
      // running.
      TheUi().PostToWindow(wparam, AM_DUPLICATE_QUIT, 0, 0);
      AppendLog("\r\nマスター、ピオの多重起動は禁止ですよ。\r\n2ch鯖負荷軽減のため、終了要求を送りますた。\r\n");
      return 0;
    case AM_DUPLICATE_QUIT: OnDuplicateQuit(); return 0;
    case AM_LOW_DISK: OnLowDisk(); return 0;
    case WM_CLOSE_MSG: OnClose(); return 0;
    default: return 0;
  }
}

void OnMainTimer(int id) {
  switch (id) {
    case kStartTimer: OnStartTick(); break;
    case kSearchTimer: PostToWorker(Worker::TainakaRitsu, TM_WORK); break;
    case kPatrolTimer:
      // The patrol tick also posts TM_BACKLOG with 1 to the commander, as the Konata debug button
      // does.
      PostToWorker(Worker::IzumiKonata, TM_WORK);
      PostToWorker(Worker::NagatoYuki, TM_BACKLOG, 1);
      break;
    case kCommanderTimer: PostToWorker(Worker::NagatoYuki, TM_WORK); break;
    case kShutdownTimer: OnShutdownTick(); break;
    default: break;
  }
}

void OnMainCommand(int id) {
  ui::Ui& u = TheUi();
  switch (id) {
    case main_ids::kRegisterBoard: u.ShowDialog("Ita"); break;
    // The deletion runs on the commander, not on the main thread.
    case main_ids::kDelete: PostToWorker(Worker::NagatoYuki, TM_DELETE_SELECTED); break;
    case main_ids::kRegisterThread: u.ShowDialog("Sure"); break;
    case main_ids::kBoards:
    case main_ids::kThreads:
    // Any of the three list buttons asks the commander to rebuild the shown list.
    case main_ids::kCache: PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST); break;
    case main_ids::kOptions:
    case menu_ids::kOptions: u.ShowDialog("Option"); break;
    case main_ids::kDebug: ShowDebugWindowPerCheckbox(); break;
    case main_ids::kSaveFolder:
    case menu_ids::kSaveFolder: u.OpenSaveFolder(); break;
    case menu_ids::kAbout: u.ShowDialog("Pio"); break;
    case menu_ids::kUpdateNgList: UpdateNgList(); break;
    case menu_ids::kBoardMoves:
      AppendLog("板移転の処理\r\n");
      PostToWorker(Worker::NagatoYuki, TM_BOARD_MOVE);
      break;
    case menu_ids::kDatDown: u.ShowDialog("DatDown"); break;
    case menu_ids::kVersionCheck: QueueVersionCheck(); break;
    case menu_ids::kSearch: u.ShowDialog("Search"); break;
    case menu_ids::kQuit: u.SendMain(WM_CLOSE_MSG, 0, 0); break;
    default: break;  // menu_ids::kProfile is greyed and does nothing
  }
}

void OnDebugCommand(int id) {
  switch (id) {
    case debug_ids::kRitsuButton: PostToWorker(Worker::TainakaRitsu, TM_WORK); break;
    case debug_ids::kKonataButton:
      PostToWorker(Worker::NagatoYuki, TM_BACKLOG, 1);
      PostToWorker(Worker::IzumiKonata, TM_WORK);
      break;
    case debug_ids::kTestButton: PostToWorker(Worker::NagatoYuki, TM_TEST); break;
    case debug_ids::kRitsu: ApplyRitsuCheckbox(); break;
    case debug_ids::kKonata: ApplyKonataCheckbox(); break;
    default: break;
  }
}

}  // namespace pio
