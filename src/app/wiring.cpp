/*
 * Assembles and installs the per-thread services. ThisThreadWiring copies the pointer each scope
 * currently holds. WiringScope installs a whole Wiring on the calling thread by holding one scope
 * per part. Services owns the stop flag, program state, store port, transfer hooks and queues, and
 * points its Wiring at them. It also points the wiring at static hooks that pass page writes to
 * the catalogue and the search index. A worker gets the starter's wiring by value and installs it
 * with a WiringScope.
 */
#include "app/wiring.h"

#include "archive/catalogue.h"
#include "search/search_jobs.h"

namespace pio {
namespace {

// Every page written: the catalogue's entry, then the page's posts in the search index.
void PageWritten(const std::string& folder, const std::string& page) {
  // The catalogue entry is written first, then the page's posts go into the search index.
  CataloguePageWritten(folder, page);
  SearchPageWritten(folder, page);
}

// A page grown in place: the catalogue reads its head; the index adds the new posts alone.
void PageGrown(const std::string& folder, const std::string& head, const std::string& added, std::size_t body_before) {
  CataloguePageWritten(folder, head);
  SearchPageGrown(folder, head, added, body_before);
}

}  // namespace

// Each member scope installs one part for this thread. The members are destroyed in reverse
// declaration order when the WiringScope ends.
WiringScope::WiringScope(const Wiring& wiring)
    : ui_(wiring.ui),
      show_(wiring.show),
      clock_(wiring.clock),
      store_(wiring.store),
      transfer_(wiring.transfer),
      stop_(wiring.stop),
      disk_(wiring.disk),
      starter_(wiring.starter),
      program_(wiring.program),
      page_written_(wiring.page_written),
      page_grown_(wiring.page_grown),
      archive_folders_(wiring.archive_folders),
      post_observer_(wiring.post_observer),
      queues_(wiring.queues) {}

Wiring ThisThreadWiring() {
  // Copies pointers only. The parts stay owned by whoever installed them, so the copy is usable
  // only while they live.
  Wiring wiring;
  wiring.ui = ui::UiScope::Current();
  wiring.show = ShowPortScope::Current();
  wiring.clock = platform::ClockScope::Current();
  wiring.store = StorePortScope::Current();
  wiring.transfer = platform::TransferHooksScope::Current();
  wiring.stop = StopFlagScope::Current();
  wiring.disk = FreeDiskProbeScope::Current();
  wiring.starter = ProgramStarterScope::Current();
  wiring.program = ProgramStateScope::Current();
  wiring.page_written = PageWrittenHookScope::Current();
  wiring.page_grown = PageGrownHookScope::Current();
  wiring.archive_folders = ArchiveFoldersHookScope::Current();
  wiring.post_observer = PostObserverScope::Current();
  wiring.queues = WorkerQueuesScope::Current();
  return wiring;
}

// transfer_ is built from stop_, which works only because stop_ is declared before transfer_.
// Reordering the members would hand the hooks an unconstructed flag.
Services::Services(ui::Ui* ui, ShowPort* show, platform::ClockSource* clock)
    : store_(RuntimeStorePort()), transfer_(RuntimeTransferHooks(stop_)) {
  wiring_.ui = ui;
  wiring_.show = show;
  wiring_.clock = clock;
  wiring_.store = &store_;
  wiring_.transfer = &transfer_;
  wiring_.stop = &stop_;
  // disk, starter and post_observer stay null, so the free-space probe and program start fall back
  // to the platform's own.
  wiring_.program = &program_;
  wiring_.queues = &queues_;
  // Function-static holders keep the hook pointers valid beyond any one Services. Every instance
  // shares them.
  static constexpr PageWrittenHook kPageWritten = &PageWritten;
  wiring_.page_written = &kPageWritten;
  static constexpr PageGrownHook kPageGrown = &PageGrown;
  wiring_.page_grown = &kPageGrown;
  static constexpr ArchiveFoldersHook kFolders = &SearchFoldersChanged;
  wiring_.archive_folders = &kFolders;
}

}  // namespace pio
