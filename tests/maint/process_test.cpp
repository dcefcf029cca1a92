// StartProgram on this platform: a real child process, started in the current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

namespace fs = std::filesystem;

TEST(StartProgram, StartsTheFileBesideTheProgramAndRefusesWhatCannotRun) {
  test::ScratchDir dir;
  test::WriteNative("run.sh", "#!/bin/sh\necho started > started.txt\n");
  fs::permissions("run.sh", fs::perms::owner_all);
  test::WriteNative("plain.exe", "MZ not runnable here");

  EXPECT_FALSE(platform::StartProgram("plain.exe"));
  EXPECT_FALSE(platform::StartProgram("missing.exe"));
  ASSERT_TRUE(platform::StartProgram("run.sh"));
  // The child runs on its own; give it a bounded while (30 s, for a loaded machine) to leave
  // its mark in this folder.
  for (int i = 0; i < 3000 && test::ReadNative("started.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::ReadNative("started.txt"), "started\n");
}

}  // namespace
}  // namespace pio
