// The services the program's threads use — the UI, the show port, the clock, the store's port,
// the transfers' hooks, the stop request, the program's own state and its workers' queues, and the free-space and
// program-start replacements a test may give — built once at start-up by a front end (or by a test's fixture) and owned
// by it. Nothing is installed process-wide: the front end installs the wiring for its main thread, and each worker's
// start carries the wiring of the thread that started it into the worker, so two programs in one process (two fixtures)
// keep their own.
#pragma once
#include <atomic>

#include "archive/archive_jobs.h"
#include "maint/self_update.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "runtime/disk_space.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "runtime/thread_queue.h"
#include "store/store_port.h"
#include "ui/ui.h"

namespace pio {

// The parts, by reference to what their owner keeps; nullptr leaves a part out (a quiet UI, a
// port that shows nothing, the system clock, no store port, no hooks, no stop request).
struct Wiring {
  ui::Ui* ui = nullptr;
  ShowPort* show = nullptr;
  platform::ClockSource* clock = nullptr;
  const StorePort* store = nullptr;
  const platform::TransferHooks* transfer = nullptr;
  std::atomic<bool>* stop = nullptr;
  const FreeDiskProbe* disk = nullptr;      // none: the file system's free space
  const ProgramStarter* starter = nullptr;  // none: platform::StartProgram
  ProgramState* program = nullptr;
  const PageWrittenHook* page_written = nullptr;
  const PageGrownHook* page_grown = nullptr;
  const ArchiveFoldersHook* archive_folders = nullptr;
  const PostObserver* post_observer = nullptr;  // a test's record of the posts to the workers
  WorkerQueues* queues = nullptr;               // none: the queues of the threads given none
};

// Makes `wiring` the calling thread's while it lives; scopes nest.
class WiringScope {
 public:
  explicit WiringScope(const Wiring& wiring);

 private:
  ui::UiScope ui_;
  ShowPortScope show_;
  platform::ClockScope clock_;
  StorePortScope store_;
  platform::TransferHooksScope transfer_;
  StopFlagScope stop_;
  FreeDiskProbeScope disk_;
  ProgramStarterScope starter_;
  ProgramStateScope program_;
  PageWrittenHookScope page_written_;
  PageGrownHookScope page_grown_;
  ArchiveFoldersHookScope archive_folders_;
  PostObserverScope post_observer_;
  WorkerQueuesScope queues_;
};

// The wiring the calling thread has, each part as its innermost scope installed it.
Wiring ThisThreadWiring();

// What a program's start-up builds: the stop request, the workers' queues and the ports into
// the runtime, owned here, with the front end's UI and show port and a clock; every page written is told to the
// archive's catalogue and the search index, which follow the writes once they are built, and
// the folders an archive operation acted on to the search index.
class Services {
 public:
  Services(ui::Ui* ui, ShowPort* show, platform::ClockSource* clock = nullptr);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  const Wiring& wiring() const { return wiring_; }
  std::atomic<bool>& stop() { return stop_; }

 private:
  std::atomic<bool> stop_{false};
  ProgramState program_;
  const StorePort store_;
  const platform::TransferHooks transfer_;
  WorkerQueues queues_;
  Wiring wiring_;
};

}  // namespace pio
