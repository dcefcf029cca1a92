// The address forms: every conversion between board, thread and dat addresses, the typed
// form, the board move's rewrite, the names made from addresses and the title of a first-post
// page. Input: address NUL second address NUL page.
#include <cstdint>
#include <cstdlib>

#include "boards/board_address.h"
#include "boards/move_to_board.h"
#include "boards/thread_folder.h"
#include "fuzz/fuzz_support.h"
#include "net/url_forms.h"
#include "platform/fs.h"
#include "store/folder_names.h"
#include "store/records.h"
#include "store/tracked_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  std::vector<std::string> parts = pio::fuzz::Parts(data, size, 3);
  const std::string& url = parts[0];
  pio::BoardNameOf(url);
  pio::BoardUrlOf(url);
  pio::DatUrlOf(url);
  pio::DatUrlOfTyped(url);
  pio::ThreadUrlOf(url, parts[1]);
  pio::KeyOf(url);
  pio::LooksLikeThreadUrl(url);
  pio::HasPlainThreadNames(url);
  if (std::optional<std::string> cache = pio::SubjectCacheName(url)) {
    // A name that passed stays one name inside its folder on this system's paths too (a trail
    // byte 0x5C belongs to its character there).
    const std::string path = pio::platform::NativePathText("Cache\\" + *cache);
    const std::string last = path.substr(path.find('/') + 1);
    if (path.find('/') != 5 || last.find('/') != std::string::npos || last == "." || last == "..") std::abort();
  }
  pio::TrackedThreadRecord record;
  record.header.thread_url = url;
  pio::MoveRecordToBoard(record, parts[1]);
  pio::IsPlainName(parts[1]);
  pio::ThreadPageTitle(parts[2]);
  return 0;
}
