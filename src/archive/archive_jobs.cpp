#include "archive/archive_jobs.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_dialog.h"
#include "archive/archive_paths.h"
#include "platform/fs.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/record_lock.h"
#include "store/records.h"
#include "ui/ui.h"

namespace pio {
namespace {

using ui::Slot;

const char kDown[] = "<meta Pio-SureMode=\"DOWN\">";
const char kSkip[] = "<meta Pio-SureMode=\"SKIP\">";
const char kResCount[] = "<meta Pio-ResCount=\"";
// The page writer puts the state marker and the post count well inside this many bytes.
constexpr std::size_t kHeadBytes = 299;

enum class PageState { Other, Down, Skip };

struct PageHead {
  PageState state = PageState::Other;
  int res_count = 0;
};

void SetStatus(int id, const std::string& text) { ui::TheUi().SetText(Slot::DatDown, id, text); }

std::string FolderPath(const std::string& name) { return DataPath(FOLDER_SAVE, name); }

// The head of Save\<name>\index.html, none when the page cannot be read. Only the first 299
// bytes count, and nothing after a NUL among them.
std::optional<PageHead> ReadPageHead(const std::string& name) {
  std::optional<std::string> page = ReadDataFile(FOLDER_SAVE, name + "\\index.html");
  if (!page) return std::nullopt;
  std::string head = page->substr(0, kHeadBytes);
  head = head.substr(0, head.find('\0'));
  PageHead out;
  std::size_t marker = head.find(kDown);
  if (marker != std::string::npos) {
    out.state = PageState::Down;
  } else {
    marker = head.find(kSkip);
    if (marker != std::string::npos) out.state = PageState::Skip;
  }
  if (marker != std::string::npos) {
    std::size_t at = head.find(kResCount, marker);
    if (at != std::string::npos) {
      // At most four digits up to the closing quote; no digits count as 0.
      for (std::size_t i = at + sizeof(kResCount) - 1, n = 0; i < head.size() && n < 4; ++i, ++n) {
        char c = head[i];
        if (c < '0' || c > '9') break;
        out.res_count = out.res_count * 10 + (c - '0');
      }
    }
  }
  return out;
}

// Thread folders directly inside Save\, in directory order.
std::vector<std::string> SaveFolders() {
  std::vector<std::string> out;
  for (const platform::DirEntry& e : platform::ListDirectory(DataPath(FOLDER_SAVE, "")))
    if (e.is_directory) out.push_back(e.name);
  return out;
}

// The first "*.dat" file of the folder (case as the Windows search has it), if any.
std::optional<std::string> FirstDatFile(const std::string& folder) {
  for (const platform::DirEntry& e : platform::ListDirectory(folder)) {
    if (e.is_directory || e.name.size() < 4) continue;
    std::string ext = e.name.substr(e.name.size() - 4);
    for (char& c : ext)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".dat") return e.name;
  }
  return std::nullopt;
}

void DeleteFirstDat(const std::string& folder) {
  if (std::optional<std::string> dat = FirstDatFile(folder)) platform::DeleteFile(folder + "\\" + *dat);
}

// Deletes what the program put into Save\<name>; a folder holding anything else stays,
// emptied of those files. Each step ignores failure.
void DeleteThreadFolder(const std::string& name) {
  std::string folder = FolderPath(name);
  std::string img = folder + "\\img";
  platform::DeleteFile(folder + "\\index.html");
  for (const platform::DirEntry& e : platform::ListDirectory(img))
    if (!e.is_directory) platform::DeleteFile(img + "\\" + e.name);
  platform::RemoveEmptyDirectory(img);
  DeleteFirstDat(folder);
  platform::RemoveEmptyDirectory(folder);
}

// Runs one operation between its status lines and ends it in the dialog's busy count.
template <typename Body>
void RunOperation(int status_id, Body body) {
  SetStatus(status_id, "実行中...");
  body();
  SetStatus(status_id, "完了");
  ArchiveJobDone();
}

// Calls `act` for every thread folder whose page head passes `select`.
template <typename Select, typename Act>
void ForEachThreadFolder(Select select, Act act) {
  for (const std::string& name : SaveFolders()) {
    std::optional<PageHead> head = ReadPageHead(name);
    if (head && select(*head)) act(name);
  }
}

// Record files of tracked threads, by the save folder they write to.
std::map<std::string, std::string> RecordsByFolder() {
  std::map<std::string, std::string> out;
  for (const std::string& file : platform::ListFilesWithSuffix(DataPath(FOLDER_CACHE, ""), ".cch")) {
    std::optional<TrackedThreadRecord> record = ReadTrackedRecord(file);
    if (record) out.emplace(record->header.Text(tracked_record::folder), file);
  }
  return out;
}

}  // namespace

void MoveFallenFolders() {
  RunOperation(archive_dialog::kMoveStatus, [] {
    std::string typed = ui::TheUi().GetText(Slot::DatDown, archive_dialog::kDestination);
    // The field is read again here; emptied or changed since the press, it must not send the
    // threads to the root of the drive or to a folder that is not there.
    if (typed.empty() || !platform::DirectoryExists(typed)) return;
    std::string destination = WithTrailingSeparator(typed);
    ForEachThreadFolder([](const PageHead& h) { return h.state == PageState::Down; },
                        [&](const std::string& name) {
                          SetStatus(archive_dialog::kMoveStatus, name);
                          // Falls back to copy-and-delete on another volume; a failed move
                          // leaves the folder where it was.
                          platform::MovePath(FolderPath(name), destination + name);
                        });
  });
}

void DeleteEarlyFallenFolders() {
  RunOperation(archive_dialog::kEarlyStatus, [] {
    ForEachThreadFolder([](const PageHead& h) { return h.state == PageState::Down && h.res_count < 20; },
                        [](const std::string& name) {
                          SetStatus(archive_dialog::kEarlyStatus, name);
                          DeleteThreadFolder(name);
                        });
  });
}

void DeleteSkippedFolders() {
  RunOperation(archive_dialog::kSkipStatus, [] {
    ForEachThreadFolder([](const PageHead& h) { return h.state == PageState::Skip; },
                        [](const std::string& name) {
                          SetStatus(archive_dialog::kSkipStatus, name);
                          DeleteThreadFolder(name);
                        });
  });
}

void DeleteFoldersByWord() {
  RunOperation(archive_dialog::kWordStatus, [] {
    std::string word = ui::TheUi().GetText(Slot::DatDown, archive_dialog::kWord);
    // Only names listed directly inside Save\ are compared, so no word reaches outside it.
    std::vector<std::string> matches;
    for (const std::string& name : SaveFolders())
      if (NameMatchesWord(name, word)) matches.push_back(name);
    if (matches.empty()) return;
    // A live thread may be in the middle of a patrol visit; its record's lock keeps the
    // deletion from landing between the visit's writes.
    std::map<std::string, std::string> records = RecordsByFolder();
    for (const std::string& name : matches) {
      SetStatus(archive_dialog::kWordStatus, name);
      auto record = records.find(name);
      if (record != records.end()) {
        std::unique_lock<std::mutex> lock = LockRecord(record->second);
        DeleteThreadFolder(name);
      } else {
        DeleteThreadFolder(name);
      }
    }
  });
}

void DeleteImagelessFallenFolders() {
  RunOperation(archive_dialog::kImagelessStatus, [] {
    ForEachThreadFolder([](const PageHead& h) { return h.state == PageState::Down; },
                        [](const std::string& name) {
                          std::string folder = FolderPath(name);
                          // Only an img\ that existed and was empty can be removed.
                          if (!platform::RemoveEmptyDirectory(folder + "\\img")) return;
                          platform::DeleteFile(folder + "\\index.html");
                          DeleteFirstDat(folder);
                          platform::RemoveEmptyDirectory(folder);
                        });
  });
}

}  // namespace pio
