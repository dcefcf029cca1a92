// Whole-file helpers over the three data folders. Every read, write and delete of the
// program's files goes through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pio {

enum Folder : int { FOLDER_NONE = 0, FOLDER_CACHE = 1, FOLDER_SAVE = 2, FOLDER_NG = 3 };

// "Cache\" + name and so on; FOLDER_NONE uses the name as given.
std::string DataPath(int folder, const std::string& name);

// The whole file, or none when it cannot be opened or read. An empty file gives "".
std::optional<std::string> ReadDataFile(int folder, const std::string& name);
// append == 1 appends; anything else replaces (crash-safe) so the file holds exactly `data`.
// Returns the number of bytes written, 0 on failure.
[[nodiscard]] std::size_t WriteDataFile(int folder, const std::string& name, const std::string& data, int append);
// The replace of WriteDataFile, saying plainly whether it worked (an empty file written gives
// 0 bytes too).
[[nodiscard]] bool ReplaceDataFile(int folder, const std::string& name, const std::string& data);
void DeleteDataFile(int folder, const std::string& name);
// Overwrites `data.size()` bytes of an existing file from `offset` on, in place.
[[nodiscard]] bool OverwriteDataFile(int folder, const std::string& name, std::int64_t offset, const std::string& data);
// Makes an existing file end with `data` from `offset` on (what followed is cut off), on the
// disk before it returns.
[[nodiscard]] bool WriteDataFileTail(int folder, const std::string& name, std::int64_t offset, const std::string& data);

// The server's date for a cached download, kept as the file's modification time (seconds
// since 1970, UTC). None when the file is missing or its time is the one its write stamped.
std::optional<std::int64_t> ServerTimeOfDataFile(int folder, const std::string& name);
[[nodiscard]] bool SetServerTimeOfDataFile(int folder, const std::string& name, std::int64_t seconds);

// Creates "Cache", "Save" and "NG" in the current directory; existing ones are fine. A folder
// that cannot be made is reported (StoreFailureReason); what needs it fails later on its own.
void CreateDataFolders();
// Deletes what killed replace-writes left behind in Cache, NG, Save and the thread folders
// under Save (two levels: the page folder and its img). Run at start, before any write.
// Returns how many files it deleted.
int RemoveLeftoverTempFiles();

}  // namespace pio
