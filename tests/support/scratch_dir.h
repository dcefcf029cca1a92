// A fresh data root for one test: a temporary folder made the current directory for the
// test's lifetime (the program addresses every file relative to it).
#pragma once
#include <set>
#include <string>

namespace pio::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }  // absolute, UTF-8

 private:
  std::string path_;
  std::string previous_;
};

// Bytes of a file below the scratch folder, by its native (UTF-8, "/") relative path.
std::string ReadNative(const std::string& relative_path);
void WriteNative(const std::string& relative_path, const std::string& bytes);
bool ExistsNative(const std::string& relative_path);
// Names of the files and folders directly inside a folder below the scratch folder.
std::set<std::string> NamesIn(const std::string& relative_folder);

}  // namespace pio::test
