/*
 * Runs the commander thread's side of the program. Handle dispatches each thread message, writes
 * its lines on the commander's pane and runs either the closure the message carries or the
 * commander's own job for it. Prepare must run before the first message, and AfterMessage after
 * each one, so that tracked-list saves are deferred until the queue is empty. The counters other
 * threads read are published through a mutex-guarded copy. The disk, backlog and tracked-count
 * handlers switch the patrol checkbox on and off.
 */
#include "app/commander.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "app/board_dialog.h"
#include "app/board_queue.h"
#include "app/consoles.h"
#include "app/list_views.h"
#include "app/shell.h"
#include "app/thread_dialog.h"
#include "boards/board_jobs.h"
#include "maint/maint_jobs.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "runtime/disk_space.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/thread_queue.h"
#include "store/board_list.h"
#include "store/data_file.h"
#include "store/record_transaction.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/settings.h"
#include "store/text.h"
#include "store/tracked_list.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;
using ui::TheUi;

void Say(const std::string& text) { AppendPaneLog(PANE_NAGATOYUKI, text); }

// The offer is the main thread's (its boxes belong to the main window); the reply is sent, not
// posted, so its text stays alive until the main thread is done with it. A failed check
// warns without waiting for the user.
void HandOverVersionReply(const VersionReply& reply) {
  switch (reply.kind) {
    case VersionReply::Kind::Unreached: return;
    case VersionReply::Kind::NotAReply:
      TheUi().PostMain(AM_MESSAGE_BOX, reinterpret_cast<std::uintptr_t>(kNoVersionReplyText), ui::MB_ICONWARNING_);
      return;
    case VersionReply::Kind::Reply:
      TheUi().SendMain(AM_VERSION_REPLY, static_cast<std::uintptr_t>(reply.version),
                       reinterpret_cast<std::intptr_t>(reply.message.c_str()));
      LogDownloadUrl(reply);
      return;
  }
}

// An archive operation's message carries its request's run (QueueArchive).
void RunQueuedArchive(const ThreadMessage& m) {
  // A message posted without a call runs nothing, but the handler still writes its lines around
  // it.
  if (m.call) m.call();
}

// Hysteresis for the patrol: the patrol is switched off when the backlog reaches 20. It is
// switched back on at 10, and only if the backlog switched it off. The backlog bar's range is 0 to
// 20.
constexpr std::int32_t kBacklogPause = 20, kBacklogResume = 10;

// The unit as a power of two, in the same order as Prepare's labels: 0 is MByte (2^20), 1 is KByte
// (2^10) and 2 is GByte (2^30).
int UnitShift(std::uint8_t unit) {
  switch (unit) {
    case 0: return 20;
    case 2: return 30;
    default: return 10;  // 1, and any unknown value: the label then still says KByte
  }
}

// The list the main window's view buttons choose; none when no button is on.
std::optional<ListKind> CheckedList() {
  ui::Ui& u = TheUi();
  // When more than one button is checked, the first in this order wins.
  if (u.IsChecked(Slot::Main, main_ids::kBoards)) return ListKind::Boards;
  if (u.IsChecked(Slot::Main, main_ids::kThreads)) return ListKind::Threads;
  if (u.IsChecked(Slot::Main, main_ids::kCache)) return ListKind::Cache;
  return std::nullopt;
}

// What the commander counts, kept for other threads.
std::mutex g_counts_mu;
// The copy that CurrentCounts hands out. It is written only through UpdateCounts, so a reader
// never sees a half-made change.
CommanderCounts g_counts;

template <typename Change>
void UpdateCounts(Change change) {
  std::lock_guard<std::mutex> lock(g_counts_mu);
  change(g_counts);
}

}  // namespace

// Returns a copy taken under the lock, so the caller can use it without holding the lock.
CommanderCounts CurrentCounts() {
  std::lock_guard<std::mutex> lock(g_counts_mu);
  return g_counts;
}

// Sets last_tick_ so the first periodic job measures its time from here.
void Commander::Prepare() {
  last_tick_ = platform::TickCount();
  ui::Ui& u = TheUi();
  download_unit_ = Settings().download_unit;
  static const char* const kLabels[] = {"総DL量(MByte)", "総DL量(KByte)", "総DL量(GByte)"};
  // A unit above 2 has no label, so the window keeps its own caption and total_label stays null.
  if (download_unit_ <= 2) u.SetText(Slot::Main, main_ids::kTotalLabel, kLabels[download_unit_]);
  UpdateCounts([this](CommanderCounts& c) {
    c.total_label = download_unit_ <= 2 ? kLabels[download_unit_] : nullptr;
    c.download_total = download_total_;
  });
  u.SetProgressRange(Slot::Show, debug_ids::kBacklogBar, 0, kBacklogPause);
  u.SetProgressPos(Slot::Show, debug_ids::kBacklogBar, 0);
  // The tracked count is the number of .cch files in Cache. It is also the range of the circle bar
  // that Backlog steps through.
  tracked_count_ = static_cast<std::int32_t>(platform::ListFilesWithSuffix("Cache", ".cch").size());
  u.SetProgressRange(Slot::Show, debug_ids::kCircleBar, 0, tracked_count_);
  u.SetText(Slot::Show, debug_ids::kTrackedCount, NumberText(tracked_count_));
  UpdateCounts([this](CommanderCounts& c) { c.tracked_threads = tracked_count_; });
}

void Commander::CleanUp() {
  // Resetting listing_ means no later deletion can act on rows from a list that is gone.
  listing_.reset();
  board_list_.clear();
}

// The list is saved soon after it changes, so a kill loses little; a burst of changes (a
// search pass finding many threads) is saved once, when no message is waiting any more.
void Commander::AfterMessage() {
  if (!urls_dirty_) return;
  std::shared_ptr<MessageQueue> queue = WorkerQueue(Worker::NagatoYuki);
  // With no queue, or an empty one, the save happens now. Otherwise it waits for a later message
  // that leaves the queue empty.
  if (queue && queue->Size() > 0) return;
  SaveTrackedListIfChanged();
  urls_dirty_ = false;
}

bool Commander::Handle(const ThreadMessage& m) {
  const std::uintptr_t wparam = m.wparam;
  switch (m.msg) {
    case TM_TEST:
      Say("テストコマンド実行中...");
      PostToWorker(Worker::NagatoYuki, TM_WORK);
      Say("終了\r\n");
      return true;
    case TM_UPDATE_BOARD_TABLE:
      Say("板一覧を更新...");
      if (m.call) {
        m.call();
      } else {
        UpdateBoardList();
      }
      Say("完了\r\n");
      return true;
    case TM_LOAD_BOARD_LIST:
      Say("板一覧をメモリに展開...");
      // A missing list becomes an empty string, so later title lookups find nothing.
      board_list_ = LoadBoardList().value_or(std::string());
      Say("完了\r\n");
      return true;
    case TM_FREE_BOARD_LIST:
      Say("板一覧をメモリから解放...完了\r\n");
      board_list_.clear();
      // Clearing alone keeps the buffer; shrink_to_fit also asks for its memory to be released.
      board_list_.shrink_to_fit();
      return true;
    case TM_FIND_BOARD_TITLE:
      Say("板タイ検索要求...");
      FindBoardTitle();
      Say("完了\r\n");
      return true;
    case TM_FETCH_THREAD_TITLE:
      Say("スレタイ取得要求...");
      if (m.call) {
        m.call();
      } else {
        FetchThreadTitle(wparam);
      }
      Say("完了\r\n");
      return true;
    case TM_ADD_DOWNLOADED:
      Say("総DL量再計算\r\n");
      // The byte count rides in wparam and is cut to 32 bits.
      AddDownloaded(static_cast<std::uint32_t>(wparam));
      return true;
    case TM_WORK:
      Say("定期処理...");
      PeriodicJob();
      Say("完了\r\n");
      return true;
    case TM_DISK_RETRY:
      Say("エラーリセット\r\n");
      // State 2 makes the next DiskCheck warn again if space is still low, or resume the patrol if
      // space is back.
      disk_state_ = 2;
      return true;
    case TM_URLS_CHANGED:
      Say("ファイルの保存要求...そのうちやる。\r\n");
      // Only marks the list as changed; AfterMessage or the next periodic job does the save.
      urls_dirty_ = true;
      return true;
    case TM_BOARD_MOVE:
      if (m.call) {
        m.call();
      } else {
        ReloadBoardsAndFollowMoves();
      }
      return true;
    case TM_VERSION_CHECK:
      Say("バージョンうpチェック...");
      if (m.call) m.call();
      else HandOverVersionReply(CheckVersion());
      Say("終わり\r\n");
      return true;
    case TM_BACKLOG:
      Say("バッファカウンタ更新");
      Backlog(wparam);
      return true;
    case TM_MOVE_DAT_FALLEN:
      Say("DAT落ちしたファイルの移動、実行...");
      RunQueuedArchive(m);
      Say("完了\r\n");
      return true;
    case TM_DELETE_EARLY_FALLEN:
      Say(">>20前で落ちるなんて...");
      RunQueuedArchive(m);
      Say("完了\r\n");
      return true;
    case TM_DELETE_SKIPPED:
      Say("スキップしたファイルを削除...");
      RunQueuedArchive(m);
      Say("完了\r\n");
      return true;
    case TM_DELETE_BY_WORD:
      Say("単語検索で削除...");
      RunQueuedArchive(m);
      Say("完了\r\n");
      return true;
    case TM_DELETE_IMAGELESS:
      Say("マスターって本当に画像好きなのね...");
      RunQueuedArchive(m);
      Say("完了\r\n");
      return true;
    case TM_TRACKED_COUNT:
      Say("追跡スレ情報更新\r\n");
      TrackedCount(wparam);
      return true;
    case TM_REFRESH_LIST:
      Say("リストボックスの更新...");
      if (m.call) m.call();
      else RefreshList();
      Say("完了\r\n");
      return true;
    case TM_DELETE_SELECTED:
      Say("リストの項目削除...");
      if (m.call) m.call();
      else DeleteSelected();
      Say("完了\r\n");
      return true;
    case TM_CONSOLE_CALL:
      Say("端末からの指示...");
      if (m.call) m.call();
      Say("了解\r\n");
      return true;
    default: return false;
  }
}

void Commander::FindBoardTitle() { ShowBoardTitle(board_list_); }

void Commander::AddDownloaded(std::uint32_t bytes) {
  // Bytes below one unit carry over between calls. For example, in MByte (shift 20), a remainder
  // of 1,500,000 gives whole 1. The total then grows by 1 and 451,424 bytes are kept.
  byte_remainder_ += bytes;
  const double unit = static_cast<double>(std::int64_t{1} << UnitShift(download_unit_));
  const auto whole = static_cast<std::int64_t>(static_cast<double>(byte_remainder_) / unit);
  // Below a whole unit, neither the label nor the published count is rewritten.
  if (whole == 0) return;
  download_total_ += static_cast<std::int32_t>(whole);
  byte_remainder_ -= whole << UnitShift(download_unit_);
  TheUi().SetText(Slot::Main, main_ids::kTotal, NumberText(download_total_));
  UpdateCounts([this](CommanderCounts& c) { c.download_total = download_total_; });
}

void Commander::PeriodicJob() {
  if (urls_dirty_) {
    SaveTrackedListIfChanged();
    urls_dirty_ = false;
  }
  // A failure is told once, however many jobs fail after it; the next job writes again.
  static_cast<void>(SaveSettings());
  // The tick count wraps every 49.7 days (and a signed difference turns negative after 24.8);
  // adding each job's unsigned step keeps the hours right for as long as the program runs,
  // since the jobs come every few minutes.
  const std::uint32_t now = platform::TickCount();
  // Unsigned subtraction stays right across the wrap: with last 4,294,967,000 and now 296 the step
  // is 592 ms.
  elapsed_ms_ += now - last_tick_;
  last_tick_ = now;
  // 2.777e-7 is about 1/3,600,000, so milliseconds become whole hours, truncated. For example,
  // 10,000,000 ms shows as 2.
  const auto hours = static_cast<std::int32_t>(static_cast<double>(elapsed_ms_) * 2.777e-7);
  TheUi().SetText(Slot::Main, main_ids::kHours, NumberText(hours));
  disk_state_ = DiskCheck(disk_state_);
}

// States: 0 means space is fine, 1 means low space has already been handled, and 2 means the user
// asked to retry. With low space, state 0 warns, unchecks the patrol and disables its controls,
// state 2 only warns again, and state 1 does nothing. Each of these returns 1.
int Commander::DiskCheck(int state) {
  const std::uint64_t free_bytes = FreeDiskNow();
  ui::Ui& u = TheUi();
  if (free_bytes < kLowDiskBytes) {
    if (state == 0) {
      u.PostMain(AM_LOW_DISK, 0, 0);
      u.SetChecked(Slot::Show, debug_ids::kKonata, false);
      ApplyKonataCheckbox();
      u.EnableControl(Slot::Show, debug_ids::kKonata, false);
      u.EnableControl(Slot::Show, debug_ids::kKonataButton, false);
    } else if (state == 2) {
      u.PostMain(AM_LOW_DISK, 0, 0);
    }
    return 1;
  }
  // Space again: resume the patrol, also when the user's Retry (state 2) found it.
  if (state == 1 || state == 2) {
    u.EnableControl(Slot::Show, debug_ids::kKonata, true);
    u.EnableControl(Slot::Show, debug_ids::kKonataButton, true);
    u.SetChecked(Slot::Show, debug_ids::kKonata, true);
    ApplyKonataCheckbox();
  }
  return 0;
}

// Kind 1 is one more buffered item and kind 2 is one item done. Any other kind only redraws the
// bar and logs the count.
void Commander::Backlog(std::uintptr_t kind) {
  ui::Ui& u = TheUi();
  if (kind == 1) {
    ++backlog_;
    Say("(+)(");
    // The check is for equality, so the switch happens once when the count reaches 20, not on
    // every item beyond it.
    if (backlog_ == kBacklogPause) {
      u.SetChecked(Slot::Show, debug_ids::kKonata, false);
      ApplyKonataCheckbox();
      paused_by_backlog_ = true;
    }
  } else if (kind == 2) {
    --backlog_;
    Say("(-)(");
    // paused_by_backlog_ keeps this from turning on a patrol that the user or the disk check
    // switched off.
    if (backlog_ == kBacklogResume && paused_by_backlog_) {
      u.SetChecked(Slot::Show, debug_ids::kKonata, true);
      ApplyKonataCheckbox();
      paused_by_backlog_ = false;
    }
    // Each finished item moves the circle bar one step. It wraps to 0 after passing the tracked
    // count.
    if (++patrol_position_ > tracked_count_) patrol_position_ = 0;
    u.SetProgressPos(Slot::Show, debug_ids::kCircleBar, patrol_position_);
  }
  u.SetProgressPos(Slot::Show, debug_ids::kBacklogBar, backlog_);
  Say(NumberText(backlog_) + ")\r\n");
}

void Commander::TrackedCount(std::uintptr_t kind) {
  ui::Ui& u = TheUi();
  if (kind == 1 || kind == 2) {
    // Kind 1 means a thread was added and kind 2 that one was removed. Other kinds only redisplay
    // and republish the count.
    tracked_count_ += kind == 1 ? 1 : -1;
    u.SetProgressRange(Slot::Show, debug_ids::kCircleBar, 0, tracked_count_);
  }
  u.SetText(Slot::Show, debug_ids::kTrackedCount, NumberText(tracked_count_));
  UpdateCounts([this](CommanderCounts& c) { c.tracked_threads = tracked_count_; });
}

void Commander::RefreshList() {
  ui::Ui& u = TheUi();
  u.ListClear(Slot::Main, main_ids::kList);
  listing_.reset();
  if (std::optional<ListKind> kind = CheckedList()) {
    listing_ = ListEntries(*kind);
    for (const ListRow& row : listing_->rows) u.ListAdd(Slot::Main, main_ids::kList, row.line);
    // Selects the first row, but the restore below overrides this right away.
    if (!listing_->rows.empty()) u.ListSetSelection(Slot::Main, main_ids::kList, 0);
  }
  u.SetText(Slot::Main, main_ids::kCount, NumberText(u.ListCount(Slot::Main, main_ids::kList)));
  // After a deletion this reselects the deleted row's position. It is then reset to 0, so a plain
  // refresh selects the top row.
  u.ListSetSelection(Slot::Main, main_ids::kList, selection_to_restore_);
  selection_to_restore_ = 0;
}

void Commander::DeleteSelected() {
  ui::Ui& u = TheUi();
  if (u.ListCount(Slot::Main, main_ids::kList) < 1) {
    u.PostMain(AM_MESSAGE_BOX, reinterpret_cast<std::uintptr_t>(kNothingToDelete), 0);
    return;
  }
  const int index = u.ListSelection(Slot::Main, main_ids::kList);
  // Remembered so the refill posted below selects the same position again.
  selection_to_restore_ = index;
  // The rows the list box shows, as the last refill listed them: nothing selected, or a list
  // changed behind our back, names no row and nothing is removed.
  if (listing_) static_cast<void>(RemoveEntry(*listing_, index));
  // Posted rather than called, so the refill runs in queue order after anything queued before it.
  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
}

}  // namespace pio
