#include "store/tracked_list.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/fs.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/store_port.h"
#include "store/text.h"
#include "store/tracked_index.h"

namespace pio {
namespace {

const char kTrackedFile[] = "AllUrl.txt";

// One lock for every change, test and save of the list, so no update is lost and a save
// never writes a list that is being changed.
std::mutex g_mutex;
TrackedIndex g_list;
// Counts changes; a save remembers the count it wrote, so an unchanged list is not rewritten.
std::uint64_t g_changes = 0;
std::uint64_t g_saved_changes = 0;
int g_open_claims = 0;
// Keeps two saves in the order of the snapshots they write; the list lock is not held while
// the file is written, so the searches are not held up by the disk.
std::mutex g_save_mutex;

void AnnounceChange() { StoreTrackedListChanged(); }

void Splice(std::size_t at, std::size_t length, const std::string& with) {
  g_list.Splice(at, length, with);
  ++g_changes;
}

void Append(const std::string& thread_url) { Splice(g_list.text().size(), 0, thread_url); }

}  // namespace

bool IsTracked(const std::string& thread_url) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_list.Contains(thread_url);
}

void AddTracked(const std::string& thread_url) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Append(thread_url);
  }
  AnnounceChange();
}

bool AddTrackedIfAbsent(const std::string& thread_url) { return static_cast<bool>(TrackedClaim(thread_url)); }

TrackedClaim::TrackedClaim(const std::string& thread_url) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_list.Contains(thread_url)) return;
  Append(thread_url);
  ++g_open_claims;
  claimed_ = true;
}

void TrackedClaim::Finish() {
  if (!claimed_) return;
  claimed_ = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_open_claims;
  }
  AnnounceChange();
}

void RemoveTracked(const std::string& thread_url) {
  bool found;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::size_t at = g_list.text().find(thread_url);
    found = at != std::string::npos;
    if (found) Splice(at, thread_url.size(), std::string());
  }
  if (!found) {
    StoreLog("追跡URL削除部でエラー発生。\r\n");
    return;
  }
  AnnounceChange();
}

bool ReplaceTracked(const std::string& old_url, const std::string& new_url) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::size_t at = g_list.text().find(old_url);
    if (at == std::string::npos) return false;
    Splice(at, old_url.size(), new_url);
  }
  AnnounceChange();
  return true;
}

void LoadTrackedList() {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, kTrackedFile);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_list.Assign(file ? *file : std::string());
  g_saved_changes = g_changes;
}

namespace {

bool Save(bool only_if_changed) {
  std::lock_guard<std::mutex> save_lock(g_save_mutex);
  std::string text;
  std::uint64_t changes;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An open claim's records are not written yet; its Finish announces the change again.
    if (only_if_changed && (g_changes == g_saved_changes || g_open_claims > 0)) return false;
    text = g_list.text();
    changes = g_changes;
  }
  // The list is saved after every burst of changes: a failure is told once, not every time.
  static FailureStreak streak("AllUrl.txt 保存失敗");
  if (!streak.Note(ReplaceDataFile(FOLDER_CACHE, kTrackedFile, text))) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_saved_changes = changes;
  return true;
}

}  // namespace

bool SaveTrackedList() { return Save(false); }

bool SaveTrackedListIfChanged() { return Save(true); }

int ReconcileTrackedList() {
  int added = 0;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch")) {
    std::optional<TrackedThreadHeader> header = ReadTrackedHeader(name);
    if (!header) continue;
    // A record the list deletion stopped is on its way out: its address left the list on
    // purpose.
    if (header->stop_flag) continue;
    // So is a registered thread whose registration the user deleted from the list (the
    // registration is written before its record, so a kill cannot leave this state).
    if (header->origin == ThreadOrigin::User) {
      const std::string& link = header->link_file;
      if (!link.empty() && !platform::FileExists(DataPath(FOLDER_CACHE, link))) continue;
    }
    const std::string& address = header->thread_url;
    if (address.empty()) continue;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (g_list.Contains(address)) continue;
      Append(address);
    }
    ++added;
  }
  if (added > 0) {
    StoreLog("マスター、記録があるのに追跡リストから漏れてたスレを" + NumberText(added) + "本戻しておいたよ。\r\n");
    // A failure is told by the save; the list stays changed, so the next save writes it.
    static_cast<void>(SaveTrackedList());
    AnnounceChange();
  }
  return added;
}

std::string TrackedListText() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_list.text();
}

void SetTrackedListText(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_list.Assign(text);
  ++g_changes;
}

}  // namespace pio
