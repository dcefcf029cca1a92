#include "store/tracked_list.h"

#include <mutex>

#include "store/data_file.h"
#include "store/store_port.h"

namespace pio {
namespace {

const char kTrackedFile[] = "AllUrl.txt";

// One lock for every change, test and save of the list, so no update is lost and a save
// never writes a list that is being changed.
std::mutex g_mutex;
std::string g_list;

void AnnounceChange() { StoreTrackedListChanged(); }

}  // namespace

bool IsTracked(const std::string& thread_url) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_list.find(thread_url) != std::string::npos;
}

void AddTracked(const std::string& thread_url) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_list += thread_url;
  }
  AnnounceChange();
}

bool AddTrackedIfAbsent(const std::string& thread_url) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_list.find(thread_url) != std::string::npos) return false;
    g_list += thread_url;
  }
  AnnounceChange();
  return true;
}

void RemoveTracked(const std::string& thread_url) {
  bool found;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::size_t at = g_list.find(thread_url);
    found = at != std::string::npos;
    if (found) g_list.erase(at, thread_url.size());
  }
  if (!found) {
    StoreLog("追跡URL削除部でエラー発生。\r\n");
    return;
  }
  AnnounceChange();
}

void LoadTrackedList() {
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, kTrackedFile);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_list = file ? *file : std::string();
}

void SaveTrackedList() {
  std::lock_guard<std::mutex> lock(g_mutex);
  WriteDataFile(FOLDER_CACHE, kTrackedFile, g_list, 0);
}

std::string TrackedListText() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_list;
}

void SetTrackedListText(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_list = text;
}

}  // namespace pio
