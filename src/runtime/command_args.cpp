/*
 * Helpers the subcommands share: turning UTF-8 arguments into Shift_JIS, pulling flags out of the
 * list, and refusing bad command lines. Refusals and remarks go as UTF-8 text to the calling
 * thread's show port.
 */
#include "runtime/command_args.h"

#include <algorithm>

#include "platform/encoding.h"
#include "runtime/show_port.h"

namespace pio {
bool SjisArgs(const std::vector<std::string>& utf8, std::vector<std::string>& sjis) {
  sjis.clear();
  for (const std::string& a : utf8) {
    std::string s = platform::SjisFromUtf8(a);
    // A character with no Shift_JIS form comes back changed from the round trip, so the whole list
    // is refused; `sjis` then holds only the arguments before it.
    if (platform::Utf8FromSjis(s) != a) return false;
    sjis.push_back(s);
  }
  return true;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& flag) {
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it == flag) {
      args.erase(it);
      return true;
    }
  }
  return false;
}

const char* const kUnreadableArgs =
    "マスター、ピオには読めない文字が入ってるよ。UTF-8で、Shift_JISにある文字だけにしてね。";

int RefuseInput(const std::string& reason_sjis, const std::string& usage) {
  CommandError(platform::Utf8FromSjis(reason_sjis) + "\n" + "usage: " + usage + "\n");
  return kUsageStatus;
}

int RefuseUnknownOption(const std::vector<std::string>& args, const std::string& usage,
                        const std::vector<std::string>& known) {
  for (const std::string& a : args) {
    // At least one character must follow "--", so a bare "--" and single-dash words are passed
    // over.
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) continue;
    if (std::find(known.begin(), known.end(), a) != known.end()) continue;
    return RefuseInput("マスター、" + a + " っていうオプションは無いよ。", usage);
  }
  return 0;
}

void CommandError(const std::string& utf8_text) { Shown().CommandRemark(utf8_text); }

}  // namespace pio
