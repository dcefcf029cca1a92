// The three worker threads: start (with the TM_HELLO retry), the shared message loop, stop.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/runtime.h"

namespace pio {

const char* WorkerName(Worker worker);  // "NagatoYuki", "TainakaRitsu", "IzumiKonata"
int WorkerPane(Worker worker);          // PANE_*

// Main thread: creates the thread, sleeps 1 ms, then posts TM_HELLO until the post succeeds.
// The worker uses the services of the calling thread's wiring.
void StartWorker(Worker worker);
// Shutdown step 1: WM_QUIT to NagatoYuki, TainakaRitsu, IzumiKonata in this order, then
// the stop request.
void RequestWorkersStop();
// Releases the thread objects of workers that have left their loop (running_workers == 0).
void ReleaseWorkers();

}  // namespace pio
