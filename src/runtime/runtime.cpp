/*
 * Resolves the calling thread's program state and stop flag from their thread scopes. It also
 * builds the ports that route the store and transfers into the log, the commander's queue and the
 * show port.
 */
#include "runtime/runtime.h"

#include "runtime/messages.h"
#include "runtime/show_port.h"

namespace pio {

ProgramState& ThisProgram() {
  // This is the shared fallback for threads with no installed state, so callers always get a
  // usable object.
  static ProgramState unwired;
  ProgramState* program = ProgramStateScope::Current();
  return program ? *program : unwired;
}

bool StopRequested() {
  const std::atomic<bool>* stop = StopFlagScope::Current();
  return stop && stop->load();
}

void SetStopRequested(bool stop) {
  if (std::atomic<bool>* flag = StopFlagScope::Current()) flag->store(stop);
}

StorePort RuntimeStorePort() {
  StorePort port;
  port.log = [](const std::string& text) { AppendLog(text); };
  port.tracked_list_changed = [] { PostToWorker(Worker::NagatoYuki, TM_URLS_CHANGED); };
  port.failure_reason = [](const std::string& what, const std::string& reason) { LogFailureReason(what, reason); };
  return port;
}

platform::TransferHooks RuntimeTransferHooks(const std::atomic<bool>& stop) {
  platform::TransferHooks hooks;
  hooks.stop = &stop;
  // Each received chunk is posted to the commander as TM_ADD_DOWNLOADED, with its byte count in
  // wParam.
  hooks.received = [](std::uint32_t bytes) { PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, bytes, 0); };
  hooks.progress = [](std::uint64_t so_far, bool ended) { Shown().Downloading(so_far, ended); };
  return hooks;
}

}  // namespace pio
