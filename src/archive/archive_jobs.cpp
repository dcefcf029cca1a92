#include "archive/archive_jobs.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_paths.h"
#include "archive/catalogue.h"
#include "archive/saved_page.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/record_lock.h"
#include "store/records.h"
#include "store/settings.h"

namespace pio {
namespace {

std::string FolderPath(const std::string& name) { return DataPath(FOLDER_SAVE, name); }

// The job's name while an operation deletes folders.
constexpr char kDeleting[] = "フォルダ削除";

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

// Runs one operation between its status lines. The body lists the folders it acted on (and
// those it failed to), whose catalogue entries are then read again.
template <typename Body>
ArchiveOutcome RunOperation(StatusPort& status, Body body) {
  status.Status("実行中...");
  ArchiveOutcome outcome;
  platform::ClearFsFailure();
  body(outcome);
  std::vector<std::string> acted = outcome.done;
  acted.insert(acted.end(), outcome.failed.begin(), outcome.failed.end());
  CatalogueFoldersChanged(acted);
  const ArchiveFoldersHook* hook = ArchiveFoldersHookScope::Current();
  if (hook && *hook) (*hook)(acted);
  status.Status("完了");
  return outcome;
}

// Into `done` when the folder is gone from Save\, else into `failed`.
// A folder still there is told with the last refusal met while emptying it (a file of the
// user's keeps it: "Directory not empty").
void CountDeleted(ArchiveOutcome& outcome, const std::string& name) {
  const bool left = platform::DirectoryExists(FolderPath(name));
  (left ? outcome.failed : outcome.done).push_back(name);
  if (left) LogFileFailure("フォルダ削除失敗");
  platform::ClearFsFailure();
}

// A fallen thread whose img\ exists and holds nothing.
bool HasEmptyImageFolder(const std::string& name) {
  std::string img = FolderPath(name) + "\\img";
  return platform::DirectoryExists(img) && platform::ListDirectory(img).empty();
}

// The thread folders whose page head passes `select`, in Save\'s order.
// Reading every page's head takes a while in a large archive: told as a job of its own.
template <typename Select>
std::vector<std::string> ThreadFolders(Select select) {
  std::vector<std::string> out;
  const std::vector<std::string> folders = SaveFolders();
  ShownJob job("フォルダ確認", static_cast<int>(folders.size()));
  int read = 0;
  for (const std::string& name : folders) {
    std::optional<PageHead> head = ReadPageHead(name);
    if (head && select(*head)) out.push_back(name);
    job.Done(++read);
  }
  return out;
}

// The folders an operation acts on, each told to `status` by its name when `named`, and
// counted as the job's steps.
template <typename Act>
void ForEachFolder(const std::vector<std::string>& names, const char* job_name, StatusPort* named, Act act) {
  ShownJob job(job_name, static_cast<int>(names.size()));
  int done = 0;
  for (const std::string& name : names) {
    if (named) named->Status(name);
    act(name);
    job.Done(++done);
  }
}

// Record files of tracked threads, by the save folder they write to.
std::map<std::string, std::string> RecordsByFolder() {
  std::map<std::string, std::string> out;
  for (const std::string& file : platform::ListFilesWithSuffix(DataPath(FOLDER_CACHE, ""), ".cch")) {
    std::optional<TrackedThreadRecord> record = ReadTrackedRecord(file);
    if (record) out.emplace(record->header.folder, file);
  }
  return out;
}

// The folders of Save\ the operation would act on now, in the order it would.
std::vector<std::string> Candidates(ArchiveOp op, const std::string& word) {
  switch (op) {
    case ArchiveOp::MoveFallen: return ThreadFolders([](const PageHead& h) { return h.state == PageState::Down; });
    case ArchiveOp::DeleteEarly:
      return ThreadFolders([](const PageHead& h) { return h.state == PageState::Down && h.res_count < 20; });
    case ArchiveOp::DeleteSkipped: return ThreadFolders([](const PageHead& h) { return h.state == PageState::Skip; });
    case ArchiveOp::DeleteByWord: {
      // Only names listed directly inside Save\ are compared, so no word reaches outside it.
      std::vector<std::string> matches;
      for (const std::string& name : SaveFolders())
        if (NameMatchesWord(name, word)) matches.push_back(name);
      return matches;
    }
    case ArchiveOp::DeleteImageless: {
      std::vector<std::string> out;
      for (const std::string& name : ThreadFolders([](const PageHead& h) { return h.state == PageState::Down; }))
        if (HasEmptyImageFolder(name)) out.push_back(name);
      return out;
    }
  }
  return {};
}

void MoveFallen(const std::string& typed, StatusPort& status, ArchiveOutcome& outcome) {
  std::string destination = WithTrailingSeparator(typed);
  ForEachFolder(Candidates(ArchiveOp::MoveFallen, ""), "フォルダ移動", &status, [&](const std::string& name) {
    // Falls back to copy-and-delete on another volume; a failed move leaves the folder
    // where it was.
    const bool moved = platform::MovePath(FolderPath(name), destination + name);
    (moved ? outcome.done : outcome.failed).push_back(name);
    if (!moved) LogFileFailure("フォルダ移動失敗");
  });
}

// DeleteEarly and DeleteSkipped: every candidate goes whole.
void DeleteEach(ArchiveOp op, StatusPort& status, ArchiveOutcome& outcome) {
  ForEachFolder(Candidates(op, ""), kDeleting, &status, [&](const std::string& name) {
    DeleteThreadFolder(name);
    CountDeleted(outcome, name);
  });
}

void DeleteByWord(const std::string& word, StatusPort& status, ArchiveOutcome& outcome) {
  std::vector<std::string> matches = Candidates(ArchiveOp::DeleteByWord, word);
  if (matches.empty()) return;
  // A live thread may be in the middle of a patrol visit; its record's lock keeps the
  // deletion from landing between the visit's writes.
  std::map<std::string, std::string> records = RecordsByFolder();
  ForEachFolder(matches, kDeleting, &status, [&](const std::string& name) {
    auto record = records.find(name);
    if (record != records.end()) {
      std::unique_lock<std::mutex> lock = LockRecord(record->second);
      DeleteThreadFolder(name);
    } else {
      DeleteThreadFolder(name);
    }
    CountDeleted(outcome, name);
  });
}

void DeleteImageless(ArchiveOutcome& outcome) {
  ForEachFolder(Candidates(ArchiveOp::DeleteImageless, ""), kDeleting, nullptr, [&](const std::string& name) {
    std::string folder = FolderPath(name);
    // Only an img\ that existed and was empty can be removed.
    if (!platform::RemoveEmptyDirectory(folder + "\\img")) {
      platform::ClearFsFailure();  // not a candidate: no failure of the operation
      return;
    }
    platform::DeleteFile(folder + "\\index.html");
    DeleteFirstDat(folder);
    platform::RemoveEmptyDirectory(folder);
    CountDeleted(outcome, name);
  });
}

}  // namespace

const char* ArchiveRefusalText(ArchiveRefusal refusal) {
  switch (refusal) {
    case ArchiveRefusal::None: return "";
    case ArchiveRefusal::DestinationMissing: return "指定されたフォルダが見つからないみたいなんですけど。。。";
    case ArchiveRefusal::DestinationTooLong:
      return "マスター、その移動先は長すぎてピオには覚えられないよ。。。\r\n200バイトまでの場所にしてね。";
  }
  return "";
}

ArchiveRefusal CheckArchiveDestination(const std::string& destination) {
  // Only a folder can receive the thread folders; an empty one would send them to the root.
  if (destination.empty() || !platform::DirectoryExists(destination)) return ArchiveRefusal::DestinationMissing;
  if (destination.size() > kMaxArchiveDestination) return ArchiveRefusal::DestinationTooLong;
  return ArchiveRefusal::None;
}

ArchiveRefusal CheckArchiveRequest(const ArchiveRequest& request) {
  return request.op == ArchiveOp::MoveFallen ? CheckArchiveDestination(request.destination) : ArchiveRefusal::None;
}

ArchiveOutcome RunArchive(const ArchiveRequest& request, StatusPort& status) {
  if (request.dry_run) {
    ArchiveOutcome outcome;
    outcome.refusal = CheckArchiveRequest(request);
    if (outcome.refusal == ArchiveRefusal::None) outcome.done = Candidates(request.op, request.word);
    return outcome;
  }
  return RunOperation(status, [&](ArchiveOutcome& outcome) {
    switch (request.op) {
      case ArchiveOp::MoveFallen:
        outcome.refusal = CheckArchiveRequest(request);
        if (outcome.refusal == ArchiveRefusal::None) MoveFallen(request.destination, status, outcome);
        break;
      case ArchiveOp::DeleteEarly:
      case ArchiveOp::DeleteSkipped: DeleteEach(request.op, status, outcome); break;
      case ArchiveOp::DeleteByWord: DeleteByWord(request.word, status, outcome); break;
      case ArchiveOp::DeleteImageless: DeleteImageless(outcome); break;
    }
  });
}

std::string StoredArchiveDestination() { return Settings().archive_folder; }

void StoreArchiveDestination(const std::string& destination) {
  ChangeSettings([&](SettingsBlock& s) { s.archive_folder = destination; });
}

}  // namespace pio
