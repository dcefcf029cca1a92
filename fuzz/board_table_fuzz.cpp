// The service's board table page scanned into the board list, then that list (and the raw
// input as a list of an older version) used by the board moves on a tracked thread and a
// board record. Every entry kept must give a board name that can name a file.
#include <cstdint>
#include <cstdlib>

#include "boards/board_address.h"
#include "boards/board_jobs.h"
#include "boards/board_table.h"
#include "fuzz/fuzz_support.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/tracked_thread.h"

namespace {

void WriteRecords() {
  pio::TrackedThreadRecord thread;
  thread.header.thread_url = "http://a.2ch.net/test/read.cgi/news/1234567890/";
  thread.header.dat_url = "http://a.2ch.net/news/dat/1234567890.dat";
  thread.header.board_name = "ニュース速報";
  thread.body = "<dl>";
  pio::WriteDataFile(pio::FOLDER_CACHE, "20090101000000001.cch", thread.Bytes(), 0);
  pio::BoardRecord board;
  board.board_url = "http://a.2ch.net/news/";
  board.board_title = "ニュース速報";
  board.keywords[0] = "A";
  pio::WriteDataFile(pio::FOLDER_CACHE, "20090101000000002.ita", board.Bytes(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  setenv("PIO_BOARD_DOMAINS", ".2ch.net/,.bbspink.com/", 1);
  const std::string page = pio::fuzz::Text(data, size);
  const std::string list = pio::BoardListOf(page);
  if (list.size() % pio::BoardListEntry::kSize != 0) std::abort();
  for (const pio::BoardListEntry& entry : pio::BoardListEntries(list))
    if (!pio::PlainBoardNameOf(entry.board_url)) std::abort();
  for (const std::string& board_list : {list, page}) {
    WriteRecords();
    pio::WriteDataFile(pio::FOLDER_CACHE, "ita.bbs", board_list, 0);
    pio::ApplyBoardMoves();
  }
  return 0;
}
