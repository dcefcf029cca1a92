// profile-text DIR: writes the profile text file that ships beside Pio.exe into DIR, with the
// same name and bytes as the program itself writes after an update.
#include <cstdio>
#include <string>

#include "maint/self_update.h"
#include "maint/texts.h"
#include "platform/encoding.h"
#include "platform/fs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profile-text DIR\n");
    return 2;
  }
  std::string dir = pio::platform::SjisFromUtf8(argv[1]);
  std::string path = dir + "\\" + pio::self_update::kProfileFile;
  if (!pio::platform::ReplaceFile(path, pio::ProfileText())) {
    std::fprintf(stderr, "profile-text: cannot write %s\n", pio::platform::NativePathText(path).c_str());
    return 1;
  }
  std::printf("%s\n", pio::platform::NativePathText(path).c_str());
  return 0;
}
