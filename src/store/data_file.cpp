/*
 * Turns folder codes into paths relative to the current directory and hands each file operation to
 * the platform layer, adding only the folder prefix and small result conversions. It also creates
 * the data folders and sweeps leftover temporary files at start.
 */
#include "store/data_file.h"

#include "platform/fs.h"
#include "store/store_port.h"

namespace pio {

std::string DataPath(int folder, const std::string& name) {
  switch (folder) {
    case FOLDER_CACHE: return "Cache\\" + name;
    case FOLDER_SAVE: return "Save\\" + name;
    case FOLDER_NG: return "NG\\" + name;
    // FOLDER_NONE and any unknown code end up here, so the name is used with no prefix.
    default: return name;
  }
}

std::optional<std::string> ReadDataFile(int folder, const std::string& name) {
  return platform::ReadWholeFile(DataPath(folder, name));
}

std::size_t WriteDataFile(int folder, const std::string& name, const std::string& data, int append) {
  std::string path = DataPath(folder, name);
  // Only exactly 1 appends; 0, 2 or any other value replaces.
  bool ok = append == 1 ? platform::AppendFile(path, data) : platform::ReplaceFile(path, data);
  // Success reports data.size(), so a successful write of an empty string also returns 0.
  return ok ? data.size() : 0;
}

bool ReplaceDataFile(int folder, const std::string& name, const std::string& data) {
  return platform::ReplaceFile(DataPath(folder, name), data);
}

void DeleteDataFile(int folder, const std::string& name) { platform::DeleteFile(DataPath(folder, name)); }

bool OverwriteDataFile(int folder, const std::string& name, std::int64_t offset, const std::string& data) {
  return platform::OverwriteFileAt(DataPath(folder, name), offset, data);
}

bool WriteDataFileTail(int folder, const std::string& name, std::int64_t offset, const std::string& data) {
  return platform::WriteFileTail(DataPath(folder, name), offset, data);
}

std::optional<std::int64_t> ServerTimeOfDataFile(int folder, const std::string& name) {
  std::optional<platform::FileTime> t = platform::FileModifiedTime(DataPath(folder, name));
  // Server dates are whole seconds; a write's own stamp almost never is.
  if (!t || !t->whole) return std::nullopt;
  return t->seconds;
}

bool SetServerTimeOfDataFile(int folder, const std::string& name, std::int64_t seconds) {
  // A negative time is refused before the platform is called.
  return seconds >= 0 && platform::SetFileModifiedTime(DataPath(folder, name), seconds);
}

void CreateDataFolders() {
  for (const char* folder : {"Cache", "Save", "NG"})
    if (!platform::MakeDirectory(folder)) StoreFailureReason("フォルダ作成失敗", platform::LastFsFailureText());
}

int RemoveLeftoverTempFiles() {
  int removed = 0;
  for (const char* folder : {"Cache", "NG", "Save"}) removed += platform::RemoveLeftoverTemps(folder);
  for (const platform::DirEntry& thread : platform::ListDirectory("Save")) {
    if (!thread.is_directory) continue;
    const std::string path = DataPath(FOLDER_SAVE, thread.name);
    removed += platform::RemoveLeftoverTemps(path);
    // Only the page folder and its direct subfolders are swept, never anything deeper.
    for (const platform::DirEntry& inner : platform::ListDirectory(path))
      if (inner.is_directory) removed += platform::RemoveLeftoverTemps(path + "\\" + inner.name);
  }
  return removed;
}

}  // namespace pio
