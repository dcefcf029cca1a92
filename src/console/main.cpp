// `pio`: the resident program with a console instead of windows. Run it from the data root.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/console_commands.h"
#include "app/messages.h"
#include "app/runtime.h"
#include "app/shell.h"
#include "console_ui.h"
#include "ui/windows.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(const std::vector<std::string>& args);
};

const Subcommand kSubcommands[] = {
    {"add-board", "pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]",
     [](const std::vector<std::string>& a) { return pio::ConsoleAddBoard(a); }},
    {"add-thread", "pio add-thread URL", [](const std::vector<std::string>& a) { return pio::ConsoleAddThread(a); }},
    {"update-ng", "pio update-ng", [](const std::vector<std::string>&) { return pio::ConsoleUpdateNg(); }},
    {"catalogue", "pio catalogue", [](const std::vector<std::string>&) { return pio::ConsoleCatalogue(); }},
};

void PrintHelp(std::FILE* out) {
  std::fputs(
      "usage: pio                 run the resident program until SIGINT or SIGTERM\n"
      "                           (run it from the folder that holds Cache/, Save/ and NG/)\n",
      out);
  for (const Subcommand& s : kSubcommands) std::fprintf(out, "       %s\n", s.usage);
  std::fputs("       pio --help\n", out);
}

pio::ConsoleUi* MakeUi() {
  // Never destroyed: threads may still reach it while the process ends.
  auto* ui = new pio::ConsoleUi();
  pio::ui::SetUi(ui);
  ui->CreateWindowFrom(pio::ui::Slot::Main, pio::ui::MainWindowSpec());
  return ui;
}

}  // namespace

int main(int argc, char** argv) {
  pio::ConnectStoreToRuntime();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) {
    if (args[0] == "--help" || args[0] == "-h") {
      PrintHelp(stdout);
      return 0;
    }
    for (const Subcommand& s : kSubcommands) {
      if (args[0] != s.name) continue;
      pio::ConsoleUi* ui = MakeUi();
      ui->CreateDebugWindow();
      int rc = s.run(std::vector<std::string>(args.begin() + 1, args.end()));
      ui->Flush();
      return rc;
    }
    std::fprintf(stderr, "pio: unknown command '%s'\n", args[0].c_str());
    PrintHelp(stderr);
    return 2;
  }

  // SIGINT and SIGTERM are taken by one thread and turned into a close request, so every
  // other thread (the workers included) runs with them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  pio::ConsoleUi* ui = MakeUi();
  ui->SetHandlers(pio::HandleMainMessage, pio::OnMainTimer);
  std::thread([ui, stop_signals] {
    // One close request is enough: the shutdown waits for the workers however often it is
    // asked (a shell or `timeout` may deliver the same stop to the whole process group).
    bool asked = false;
    for (;;) {
      int sig = 0;
      if (sigwait(&stop_signals, &sig) != 0 || asked) continue;
      asked = true;
      ui->PostMain(pio::WM_CLOSE_MSG, 0, 0);
    }
  }).detach();

  pio::OnMainWindowCreated();
  while (!ui->MainDestroyed()) ui->Pump(1000);
  ui->Flush();
  return 0;
}
