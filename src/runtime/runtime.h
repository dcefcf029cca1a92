// Process-wide state and the calls every subsystem uses to talk to the shell.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/http.h"
#include "platform/thread_scope.h"
#include "runtime/show_port.h"
#include "store/store_port.h"

namespace pio {

enum class Worker { NagatoYuki = 0, TainakaRitsu = 1, IzumiKonata = 2 };

// What a running program knows of itself: how many of its workers are inside their message
// loop, and whether its executable's name contains "_debug.exe". One per program, owned by its
// wiring (the front end's services, a test's own) and handed to each thread it starts.
struct ProgramState {
  std::atomic<std::uint8_t> running_workers{0};
  std::atomic<bool> debug_mode{false};
};
using ProgramStateScope = platform::ThreadScoped<ProgramState>;
// The calling thread's program; a thread given none shares one with every other such thread.
ProgramState& ThisProgram();
// The program's stop request, set when the user asks to quit; long jobs poll it and give up.
// The flag belongs to the program's wiring, which installs it for each of its threads.
using StopFlagScope = platform::ThreadScoped<std::atomic<bool>>;
// False on a thread without a flag.
bool StopRequested();
// Sets or clears the calling thread's flag; nothing on a thread without one.
void SetStopRequested(bool stop);

// A plain post to a worker's queue; false when its queue does not exist (yet or any more).
bool PostToWorker(Worker worker, unsigned msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
// Posts TM_CONSOLE_CALL with `call` in the queue item; the worker runs it in turn with its
// other messages. False (and `call` is dropped unrun) when the worker's queue does not exist.
bool PostCallToWorker(Worker worker, std::function<void()> call);
// The same under message `msg`: the worker handles it as that message (its own log lines
// around it) and runs `call` as the message's work.
bool PostCallToWorker(Worker worker, unsigned msg, std::function<void()> call);

// Appends Shift_JIS text to the main log console. Any thread.
void AppendLog(const std::string& text);
// Appends to a debug pane (PANE_*); other codes write nowhere. Any thread.
void AppendPaneLog(int pane, const std::string& text);
// The same, ranked: the console shows a line by its rank (unranked text is bookkeeping).
void AppendPaneLog(int pane, const std::string& text, LineWeight weight);
// Why something failed, for whoever runs the program, right after the character's own line
// (which stays as it is): "<what>: <reason>" on a line of its own in the calling worker's pane
// ("dat 取得失敗: HTTP 503"); the console prints it on standard error as a pane line. Never on
// the main log. A thread that is no worker (the main thread) uses the commander's pane.
void LogFailureReason(const std::string& what, const std::string& reason);
// LogFailureReason with the reason of the calling thread's last failed file operation
// ("replace Save\\<title>\\index.html: No space left on device").
void LogFileFailure(const std::string& what);
// The pane LogFailureReason uses for the calling thread (each worker names its own at start).
void SetThreadPane(int pane);

// The ports of the lower layers that lead into the runtime, for a program's wiring: the
// store's log lines go to the main log and a change of the tracked list is announced to the
// commander; a transfer stops when `stop` is set and its bytes are added to the commander's
// total.
StorePort RuntimeStorePort();
platform::TransferHooks RuntimeTransferHooks(const std::atomic<bool>& stop);

}  // namespace pio
