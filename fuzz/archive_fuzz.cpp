// The archive's reading of a saved page's head (the fallen/skipped marker and the post count)
// and its word match on folder names. Input: page NUL word NUL folder name.
#include <cstdint>
#include <filesystem>

#include "archive/archive_jobs.h"
#include "archive/archive_paths.h"
#include "fuzz/fuzz_support.h"
#include "runtime/status_port.h"
#include "store/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  std::vector<std::string> parts = pio::fuzz::Parts(data, size, 3);
  pio::NameMatchesWord(parts[2], parts[1]);
  pio::EndsWithSeparator(parts[2]);
  std::filesystem::create_directories("Save/t/img");
  (void)pio::WriteDataFile(pio::FOLDER_SAVE, "t\\index.html", parts[0], 0);
  pio::StatusPort silent;
  for (pio::ArchiveOp op : {pio::ArchiveOp::DeleteEarly, pio::ArchiveOp::DeleteSkipped}) {
    pio::ArchiveRequest request;
    request.op = op;
    pio::RunArchive(request, silent);
  }
  std::error_code ec;
  std::filesystem::remove_all("Save/t", ec);
  return 0;
}
