// The self-update: the version reply, the offer, and the three-start swap of the executables.
#pragma once
#include <cstddef>
#include <string>

#include "platform/thread_scope.h"

namespace pio {

namespace self_update {
constexpr const char* kInstalled = "Pio.exe";
constexpr const char* kDownloaded = "Pio_new.exe";
constexpr const char* kPrevious = "Pio_old.exe";
constexpr const char* kProfileFile = "このテキストはサービスだから、安心して読んでほしい.txt";
constexpr std::size_t kReplySize = 208;
}  // namespace self_update

// FinishSelfUpdate for a given path of the running executable (FinishSelfUpdate passes its
// own); the files it renames lie in the current directory. True when the program it started
// takes over, so this one must close.
bool FinishSelfUpdateAs(const std::string& executable_path);

// How the update starts the next executable in place of platform::StartProgram (a test's
// record of the start), installed by the program's wiring for its threads.
using ProgramStarter = bool (*)(const std::string& path);
using ProgramStarterScope = platform::ThreadScoped<const ProgramStarter>;

}  // namespace pio
