// `pio`: the resident program with a console instead of windows. It works in its data folder:
// the one -C / --data or PIO_DATA names, else the current one.
// One resident per data folder; a subcommand beside a resident is handed to it, otherwise it
// runs on its own.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "app/wiring.h"
#include "app/workers.h"
#include "command_channel.h"
#include "command_host.h"
#include "command_steps.h"
#include "console_ui.h"
#include "folder_lock.h"
#include "maint/maint_jobs.h"
#include "platform/encoding.h"
#include "runtime/command_args.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_list.h"

namespace {

pio::ConsoleUi* g_ui = nullptr;
// Kept (and never optimised away), so the leak check at exit sees the services reachable.
[[gnu::used]] pio::Services* g_services = nullptr;

void PrintHelp(std::FILE* out) {
  std::fputs(
      "usage: pio [-C DIR] [--init] [--quiet|--verbose]\n"
      "                             run the resident program until SIGINT, SIGTERM or SIGHUP;\n"
      "                             it prints the main log, the helpers' lines that report work\n"
      "                             (a thread visited, posts converted, a fall, new threads found)\n"
      "                             and every failure; --quiet leaves the main log, falls, warnings\n"
      "                             and failures, --verbose adds the helpers' bookkeeping\n"
      "       pio [-C DIR] [--init] COMMAND [ARGUMENTS]\n"
      "                             -C DIR or --data DIR: the data folder, the one that holds\n"
      "                             Cache/, Save/ and NG/ (else $PIO_DATA, else the current folder);\n"
      "                             --init: make the data folder when it has none yet\n",
      out);
  for (const pio::Command& c : pio::Commands()) std::fprintf(out, "       %s\n           %s\n", c.usage, c.summary);
  std::fputs(
      "       pio COMMAND --help\n"
      "       pio --help\n"
      "       pio --version\n"
      "A command run beside a resident in the same folder is handed to it.\n"
      "Exit status: 0 done, 1 refused or failed, 2 usage error (unknown command or option, wrong arguments).\n",
      out);
}

// The program's services, built once around the console's UI, which is also its show port.
// Never destroyed: threads may still reach them while the process ends.
const pio::Wiring& MakeServices(bool echo_log, pio::LineWeight panes_up_to) {
  auto* ui = new pio::ConsoleUi(echo_log, static_cast<int>(panes_up_to));
  g_ui = ui;
  g_services = new pio::Services(ui, ui);
  return g_services->wiring();
}

// The character's words for a refusal or failure, in the terminal's UTF-8, on standard error.
void Say(const char* sjis) { std::fputs(pio::platform::Utf8FromSjis(sjis).c_str(), stderr); }

// The command channel's owner is another user: the resident here is not ours to command.
bool ChannelOfAnotherUser() {
  struct stat st {};
  return ::lstat(pio::kChannelPath, &st) == 0 && st.st_uid != ::getuid();
}

int Print(const pio::CommandAnswer& answer) {
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  std::fflush(stdout);
  return answer.status;
}

int HandToResident(const std::vector<std::string>& args) {
  std::optional<pio::CommandAnswer> answer = pio::AskResident(pio::kChannelPath, args);
  if (!answer) {
    if (ChannelOfAnotherUser())
      Say("マスター、ここで常駐しているピオは別のユーザーのだよ。そのユーザーで実行してね。\n");
    else Say("マスター、常駐しているピオから返事が無いよ。。。\n");
    return 1;
  }
  return Print(*answer);
}

// No resident here: the command runs in this process, with a commander of its own, and what
// it changed in the settings and the tracked list is saved at the end; when that save fails
// (its reason on standard error) the command fails too, as nothing will write it later.
int RunOneShot(const pio::Command& command, const std::vector<std::string>& args) {
  const pio::Wiring& wiring = MakeServices(false, pio::LineWeight{0});
  pio::WiringScope wired(wiring);
  pio::ConsoleUi* ui = g_ui;
  ui->CreateDebugWindow();
  ui->Loop().SetHandlers(pio::HandleConsoleMessage, [](int) {});
  std::string settings_before, tracked_before;
  if (command.needs_store) {
    pio::SettingsLoad loaded = pio::LoadSettings();
    if (loaded == pio::SettingsLoad::Old) {
      std::fprintf(stderr, "pio %s: Cache/Setting.ini is from an older version; start pio once first\n", command.name);
      return 1;
    }
    if (loaded == pio::SettingsLoad::Missing) pio::ChangeSettings([](pio::SettingsBlock& b) { b.ng_count = 0; });
    settings_before = pio::Settings().Bytes();
    pio::LoadNgList();
    pio::LoadTrackedList();
    tracked_before = pio::TrackedListText();
    // As at the resident's start: a record whose address a kill kept out of the list is
    // tracked again, so registering its thread a second time is refused.
    pio::ReconcileTrackedList();
    pio::StartWorker(pio::Worker::NagatoYuki);
  }
  pio::CommandAnswer answer;
  std::atomic<bool> done{false};
  // A long operation (an archive's, the catalogue's) shows how far it is on a terminal, as the
  // resident does; the line is gone before the answer.
  {
    std::optional<pio::ProgressTicker> ticker;
    if (pio::ConsoleUi::WantsProgressLine()) {
      ui->DrawProgressLine();
      ticker.emplace(*ui);
    }
    std::thread asker([&] {
      pio::WiringScope asker_wired(wiring);
      answer = pio::RunCommand(*ui, command, args, false);
      done = true;
      ui->Loop().Wake();
    });
    while (!done) ui->Loop().Pump(100);
    asker.join();
  }
  ui->EndProgressLine();
  if (command.needs_store) {
    pio::PostToWorker(pio::Worker::NagatoYuki, pio::WM_QUIT_MSG);
    while (pio::ThisProgram().running_workers.load() != 0) ui->Loop().Pump(20);
    pio::ReleaseWorkers();
    if (pio::TrackedListText() != tracked_before && !pio::SaveTrackedList()) answer.status = 1;
    if (pio::Settings().Bytes() != settings_before && !pio::SaveSettings()) answer.status = 1;
  }
  return Print(answer);
}

// Whether the current folder is a data folder: the program's own files are in Cache/.
bool HaveDataFolder() {
  struct stat st {};
  return ::stat("Cache", &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

int RunSubcommand(const pio::Command& command, const std::vector<std::string>& args, bool init) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: %s\n       %s\n", command.usage, command.summary);
    return 0;
  }
  // A command run in the wrong folder would make a second, empty data folder there and work
  // on it: only --init makes one.
  if (init && !HaveDataFolder()) pio::CreateDataFolders();
  if (command.needs_store && !HaveDataFolder()) {
    std::fprintf(stderr,
                 "pio %s: %s is no data folder (it has no Cache/); name yours with -C DIR or PIO_DATA, or "
                 "make one here with --init\n",
                 command.name, CurrentFolder().c_str());
    return 1;
  }
  pio::FolderLock lock;
  if (!lock.ShareForCommand()) {
    std::vector<std::string> all{command.name};
    all.insert(all.end(), args.begin(), args.end());
    return HandToResident(all);
  }
  return RunOneShot(command, args);
}

int RunResident(pio::LineWeight panes_up_to) {
  // The resident makes its data folder where it runs, as always; said, so a start in the
  // wrong folder is noticed.
  if (!HaveDataFolder())
    std::fprintf(stderr, "pio: no data folder in %s yet: making Cache/, Save/ and NG/ there\n",
                 CurrentFolder().c_str());
  pio::FolderLock lock;
  if (!lock.TakeForResident()) {
    if (lock.LockIsLink()) {
      Say("マスター、Cache/pio.lock がリンクになってるから使えないよ。消してからもう一度起動してね。\n");
      return 1;
    }
    Say("マスター、このフォルダではもうピオが常駐してるよ。二人目は起動しないね。\n");
    return 1;
  }
  // SIGINT, SIGTERM and SIGHUP (a closed terminal, a lost ssh session) are taken by one
  // thread and turned into a close request, so every other thread runs with them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Started under nohup, SIGHUP stays ignored, as the user asked.
  struct sigaction hup {};
  if (sigaction(SIGHUP, nullptr, &hup) != 0 || hup.sa_handler != SIG_IGN) sigaddset(&stop_signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  const pio::Wiring& wiring = MakeServices(true, panes_up_to);
  pio::WiringScope wired(wiring);
  pio::ConsoleUi* ui = g_ui;
  // A terminal watches the work as it goes; a file or the journal gets whole lines only.
  if (pio::ConsoleUi::WantsProgressLine()) ui->DrawProgressLine();
  static std::atomic<bool> ready{false};
  ui->Loop().SetHandlers(
      [](unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
        std::intptr_t r = pio::HandleConsoleMessage(msg, wparam, lparam);
        // Commands wait for the helpers: the commander runs from here on.
        if (msg == pio::AM_START_THREADS) ready = true;
        return r;
      },
      pio::OnMainTimer);
  pio::SetResidentSince(std::time(nullptr));

  // Never destroyed, like the UI: its thread serves until the process ends. Held by a static so
  // it stays reachable once that thread has left after the close.
  static pio::CommandServer* const server = new pio::CommandServer();
  if (server->Listen(pio::kChannelPath)) {
    const pio::Wiring* const services = &wiring;
    std::thread([ui, services] {
      server->Serve(
          [ui, services](const std::vector<std::string>& args) {
            pio::WiringScope client_wired(*services);
            while (!ready && !ui->Loop().Closed()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const pio::Command* command = args.empty() ? nullptr : pio::FindCommand(args[0]);
            if (!command) return pio::CommandAnswer{2, "", "pio: unknown command\n"};
            return pio::RunCommand(*ui, *command, std::vector<std::string>(args.begin() + 1, args.end()), true);
          },
          [ui, services](const std::vector<std::string>& args) {
            pio::WiringScope client_wired(*services);
            return pio::AnswerAtOnce(*ui, args);
          });
    }).detach();
  } else {
    std::fputs("pio: no command channel in Cache/; subcommands cannot reach this resident\n", stderr);
  }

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

  {
    pio::ProgressTicker ticker(*ui);
    pio::OnMainWindowCreated();
    while (!ui->Loop().Closed()) ui->Loop().Pump(250);
  }
  ui->Flush();
  server->Close();
  return 0;
}

// The options before the command, in any order.
struct GlobalOptions {
  // Which of the helpers' lines the resident prints, by their rank.
  pio::LineWeight panes_up_to = pio::LineWeight::Work;
  bool init = false;
  std::optional<std::string> data;  // -C DIR / --data DIR
};

// Takes the global options off the front of `args`; false (the reason on standard error) for
// one that lacks its folder.
bool TakeGlobalOptions(std::vector<std::string>& args, GlobalOptions& options) {
  while (!args.empty()) {
    const std::string& a = args[0];
    if (a == "--quiet" || a == "--verbose") {
      options.panes_up_to = a == "--quiet" ? pio::LineWeight::Notice : pio::LineWeight::Bookkeeping;
    } else if (a == "--init") {
      options.init = true;
    } else if (a == "-C" || a == "--data") {
      if (args.size() < 2 || args[1].empty()) {
        std::fprintf(stderr, "pio: %s needs the data folder after it\n", a.c_str());
        return false;
      }
      options.data = args[1];
      args.erase(args.begin());
    } else if (a.rfind("--data=", 0) == 0 && a.size() > 7) {
      options.data = a.substr(7);
    } else {
      break;
    }
    args.erase(args.begin());
  }
  return true;
}

// Goes to the data folder named by -C / --data, else by PIO_DATA; --init makes a missing one.
bool EnterDataFolder(const GlobalOptions& options) {
  std::string dir;
  if (options.data) {
    dir = *options.data;
  } else if (const char* env = std::getenv("PIO_DATA"); env && *env) {
    dir = env;
  } else {
    return true;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (!options.init) {
      std::fprintf(stderr, "pio: the data folder %s does not exist; --init makes it\n", dir.c_str());
      return false;
    }
    std::filesystem::create_directories(dir, ec);
  }
  if (::chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "pio: cannot enter the data folder %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed output (`pio | head`) ends the printing, never the program.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  GlobalOptions options;
  if (!TakeGlobalOptions(args, options)) {
    PrintHelp(stderr);
    return 2;
  }
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    PrintHelp(stdout);
    return 0;
  }
  if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
    std::printf("pio %d\n", pio::kPioVersion);
    return 0;
  }
  const pio::Command* command = args.empty() ? nullptr : pio::FindCommand(args[0]);
  if (!args.empty() && !command) {
    if (args[0].rfind("-", 0) == 0) std::fprintf(stderr, "pio: unknown option '%s'\n", args[0].c_str());
    else std::fprintf(stderr, "pio: unknown command '%s'\n", args[0].c_str());
    PrintHelp(stderr);
    return 2;
  }
  if (!EnterDataFolder(options)) return 1;
  if (!command) return RunResident(options.panes_up_to);
  return RunSubcommand(*command, std::vector<std::string>(args.begin() + 1, args.end()), options.init);
}
