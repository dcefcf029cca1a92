#include "command_host.h"

#include <condition_variable>
#include <mutex>

#include "app/shell.h"
#include "command_steps.h"
#include "platform/encoding.h"
#include "runtime/runtime.h"
#include "runtime/thread_queue.h"

namespace pio {
namespace {

// Where the steps' posts end: the commander signals it has run everything queued before.
struct EndMark {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool posted = false;

  // Commander thread.
  void Signal() {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    cv.notify_all();
  }
};

struct Run {
  CommandContext* ctx;
  const Command* command;
  EndMark* end;
  bool stepped = false;
  bool refused = false;
};

std::string Utf8Lines(const std::string& sjis) {
  std::string out;
  for (char c : platform::Utf8FromSjis(sjis))
    if (c != '\r') out += c;
  return out;
}

// Main thread: the step, or the rest of it; then the end mark behind what it posted.
void RunStep(Run& run) {
  // After a close request the helpers are leaving and the last save may be done: a change
  // now could be lost.
  if (StopRequested()) {
    run.refused = true;
    return;
  }
  ConsoleUi::MarkAnsweringThread();
  CommandContext& ctx = *run.ctx;
  if (!run.stepped) {
    run.stepped = true;
    ctx.status = run.command->step(ctx);
  } else {
    ConsoleThen then = std::move(ctx.then);
    ctx.then = nullptr;
    ctx.status = then();
  }
  {
    std::lock_guard<std::mutex> lock(run.end->mu);
    run.end->done = false;
  }
  run.end->posted = PostCallToWorker(Worker::NagatoYuki, [end = run.end] { end->Signal(); });
}

// Waits until the commander has run everything posted before the end mark.
void WaitForCommander(EndMark& end) {
  if (!end.posted) return;
  std::unique_lock<std::mutex> lock(end.mu);
  // A commander that leaves its loop drops what is still queued: stop waiting then.
  while (!end.cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return end.done; }))
    if (!WorkerQueue(Worker::NagatoYuki)) break;
}

}  // namespace

bool CommandContext::OnCommander(std::function<void()> fn) {
  return PostCallToWorker(Worker::NagatoYuki, std::move(fn));
}

bool CommandContext::OnCommander(unsigned msg, std::function<void()> fn) {
  return PostCallToWorker(Worker::NagatoYuki, msg, std::move(fn));
}

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

CommandAnswer RunCommand(ConsoleUi& ui, const Command& command, const std::vector<std::string>& args, bool resident) {
  CommandReply reply;
  CommandContext ctx{args, ui, reply, resident, 0, nullptr, nullptr};
  EndMark end;
  Run run{&ctx, &command, &end};
  ui.BeginReply(&reply);
  // The commander answers too: marked before the step can post it anything.
  PostCallToWorker(Worker::NagatoYuki, [] { ConsoleUi::MarkAnsweringThread(); });
  do {
    ui.SendMain(AM_CONSOLE_COMMAND, reinterpret_cast<std::uintptr_t>(&run), 0);
    WaitForCommander(end);
  } while (run.stepped && !run.refused && ctx.then);
  // Boxes the commander posted to the main thread come before this.
  ui.SendMain(AM_CONSOLE_FENCE, 0, 0);
  ui.EndReply();
  if (!run.stepped || run.refused) {
    reply.err += Utf8Lines("マスター、ピオはもう終わるところだから、今は受け付けられないよ。\r\n");
    ctx.status = 1;
  } else if (ctx.finish) {
    ctx.finish();
  }
  return CommandAnswer{ctx.status, Utf8Lines(reply.out) + reply.out_utf8, reply.err};
}

std::optional<CommandAnswer> AnswerAtOnce(ConsoleUi& ui, const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0] != "status") return std::nullopt;
  return CommandAnswer{0, Utf8Lines(ResidentStatusText(ui)), ""};
}

std::intptr_t HandleConsoleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (msg) {
    case AM_CONSOLE_COMMAND: RunStep(*reinterpret_cast<Run*>(wparam)); return 0;
    case AM_CONSOLE_FENCE: return 0;
    default: return HandleMainMessage(msg, wparam, lparam);
  }
}

}  // namespace pio
