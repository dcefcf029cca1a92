/*
 * ScratchDir makes a unique temporary folder and makes it the process's current directory, then on
 * destruction restores the previous directory and deletes the folder. The free helpers resolve
 * relative paths against the current directory, so they reach the scratch folder only while a
 * ScratchDir lives.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pio::test {

ScratchDir::ScratchDir() {
  previous_ = std::filesystem::current_path().string();
  std::string tmpl = (std::filesystem::temp_directory_path() / "pio-test-XXXXXX").string();
  // mkdtemp overwrites the trailing XXXXXX inside the buffer, which is why the name is built in a
  // mutable string before it is kept.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing. The old directory is restored
  // first so that remove_all does not delete the current directory.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadNative(const std::string& relative_path) {
  std::ifstream in(relative_path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteNative(const std::string& relative_path, const std::string& bytes) {
  std::filesystem::path p(relative_path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(relative_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ExistsNative(const std::string& relative_path) { return std::filesystem::exists(relative_path); }

std::set<std::string> NamesIn(const std::string& relative_folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(relative_folder)) out.insert(e.path().filename().string());
  return out;
}

}  // namespace pio::test
