// A subject list: line parsing, then the search pass over it as the board's subject cache
// with a keyword and an NG word from the input. Input: keyword NUL ng-word NUL subject list.
#include <cstdint>
#include <cstdlib>

#include "boards/board_address.h"
#include "boards/search.h"
#include "fuzz/fuzz_support.h"
#include "platform/fs.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  std::vector<std::string> parts = pio::fuzz::Parts(data, size, 3);
  const std::string& subjects = parts[2];
  for (std::size_t from = 0; from < subjects.size();) {
    std::size_t lf = subjects.find('\n', from);
    lf = lf == std::string::npos ? subjects.size() : lf + 1;
    pio::SubjectLine line;
    if (pio::ParseSubjectLine(subjects.substr(from, lf - from), line)) pio::IsPlainThreadKey(line.key);
    from = lf;
  }

  pio::BoardRecord board;
  board.board_url = "http://127.0.0.1/fuzz/";
  board.subject_url = "http://127.0.0.1/fuzz/subject.txt";
  board.board_title = "fuzz";
  board.keywords[0] = parts[0];
  board.ng_words[0] = parts[1];
  pio::WriteDataFile(pio::FOLDER_CACHE, "20090101000000001.ita", board.Bytes(), 0);
  pio::WriteDataFile(pio::FOLDER_CACHE, "fuzz.sjt", subjects, 0);
  pio::SearchNewThreads();
  // Every record the pass made must name a thread address the tracked list holds.
  for (const std::string& name : pio::platform::ListFilesWithSuffix("Cache", ".cch")) {
    std::optional<std::string> bytes = pio::ReadDataFile(pio::FOLDER_CACHE, name);
    if (bytes) {
      const pio::TrackedThreadHeader header = pio::TrackedThreadHeader::Decode(*bytes);
      if (!pio::IsTracked(header.thread_url)) std::abort();
    }
    pio::DeleteDataFile(pio::FOLDER_CACHE, name);
  }
  pio::SetTrackedListText("");
  return 0;
}
