#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/wiring.h"
#include "store/data_file.h"

namespace pio::fuzz {

void Prepare() {
  static const bool prepared = [] {
    // The fuzzing thread is wired as a program's main thread is, without windows, for the
    // process's lifetime.
    static Services services(nullptr, nullptr);
    static WiringScope wired(services.wiring());
    // Every request goes to a proxy on the discard port of this machine, where nothing
    // listens: a fetch fails at once and no fuzzed address is ever looked up or reached.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"}) setenv(name, "http://127.0.0.1:9", 1);
    for (const char* name : {"no_proxy", "NO_PROXY"}) unsetenv(name);
    static std::string root = (std::filesystem::temp_directory_path() / "pio-fuzz-XXXXXX").string();
    if (!::mkdtemp(root.data())) std::abort();
    std::filesystem::current_path(root);
    CreateDataFolders();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(root, ec);
    });
    return true;
  }();
  (void)prepared;
}

std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string text = Text(data, size);
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (parts.size() + 1 < count) {
    std::size_t nul = text.find('\0', from);
    if (nul == std::string::npos) break;
    parts.push_back(text.substr(from, nul - from));
    from = nul + 1;
  }
  parts.push_back(text.substr(std::min(from, text.size())));
  parts.resize(count);
  return parts;
}

}  // namespace pio::fuzz
