#include "boards/register_thread_by_address.h"

#include "boards/board_address.h"
#include "boards/thread_folder.h"
#include "net/http.h"
#include "net/url_forms.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_list.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/text.h"
#include "store/tracked_list.h"

namespace pio {

int RegisterThreadByAddress(const std::string& thread_url) {
  if (IsTracked(thread_url)) return 0;             // spares the fetch; the add below decides
  if (!HasPlainThreadNames(thread_url)) return 0;  // names that could leave the data folders
  std::optional<std::string> title = FetchThreadPageTitle(thread_url);
  if (!title) return 0;

  const std::string stamp = RecordStamp();
  const std::string dat_url = DatUrlOf(thread_url);

  RegistrationRecord registration;
  registration.version = kPioVersion;
  registration.thread_url = thread_url;
  registration.cache_file = stamp + ".cch";
  registration.dat_url = dat_url;
  registration.title = *title;

  TrackedThreadRecord tracked;  // header_size 504, counters, id_mode and stop_flag 0
  TrackedThreadHeader& header = tracked.header;
  header.link_file = stamp + ".sure";
  header.thread_url = thread_url;
  header.dat_url = dat_url;
  header.title = TrackedThreadHeader::Fitted(*title, TrackedThreadHeader::kTitleCapacity);
  // The folder is named after the title as the record keeps it, so both agree.
  header.folder = FolderForTitle(header.title);
  header.board_name = BoardTitleOf(BoardUrlOf(thread_url)).value_or(std::string());
  header.origin = ThreadOrigin::User;

  // The search or another SURE may have taken the address while the page was read.
  TrackedClaim claim(thread_url);
  if (!claim) return 0;
  if (!WriteTypedRecord(stamp + ".sure", registration) || !WriteTrackedRecord(stamp + ".cch", tracked))
    LogFileFailure("記録書き込み失敗");
  claim.Finish();
  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  // The debug window's tracked count goes down for every thread that ends, so it must go up
  // for this one too.
  PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 1);
  return 1;
}

}  // namespace pio
