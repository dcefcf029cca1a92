// The user's options in the settings record: the love call (handle and trip), the raw dat copy
// and the unit of the download total. The options dialog and `pio options` read them into a
// form and hand it back to SaveOptions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/follow_settings.h"

namespace pio {

// Field limits of the settings: handle and trip 50 bytes each, and the love-call name built
// from both (11 bytes of markup) at most 101 bytes.
constexpr std::size_t kMaxHandle = 50;
constexpr std::size_t kMaxTrip = 50;
constexpr std::size_t kMaxHandleAndTrip = 90;
// The alert words: at most 10, each of 1 to 50 bytes; the alert command at most 500 bytes.
constexpr std::size_t kMaxAlertWords = 10;
constexpr std::size_t kMaxAlertWord = 50;
constexpr std::size_t kMaxAlertCommand = 500;

// The download-total units as the settings store them.
constexpr std::uint8_t kUnitMByte = 0, kUnitKByte = 1, kUnitGByte = 2;

struct OptionsForm {
  bool love_call = false;
  std::string handle, trip;        // taken only with the love call on
  bool raw_dat = false;            // write the raw dat file as well
  std::uint8_t unit = kUnitMByte;  // another value is saved as kUnitMByte
  // Following a series and the alerts, as Cache\Follow.ini keeps them: an option added there
  // reaches the form, CurrentOptions and SaveOptions without a change here.
  FollowSettings series;
};

enum class OptionsRefusal { None, MissingField, TooLong, AlertWords, AlertCommand };
// What the user is told for a refusal (None: "").
const char* OptionsRefusalText(OptionsRefusal refusal);

struct OptionsOutcome {
  OptionsRefusal refusal = OptionsRefusal::None;
  // Setting.ini was written. The options are in effect either way once not refused; a failed
  // write is told with its reason, and the periodic job and the shutdown write them again.
  bool written = false;
};

// The alert words as one line shows them, separated by ","; empty words are dropped.
std::vector<std::string> SplitAlertWords(const std::string& line);
std::string JoinAlertWords(const std::vector<std::string>& words);

// The options as the dialog opens with them: handle and trip only while the love call is on;
// the unit as stored, also a value that names no unit.
OptionsForm CurrentOptions();
// Stores the form in the settings and writes them to Setting.ini, unless it is refused (then
// nothing is stored). With the love call off, the stored handle and trip stay as they are.
OptionsOutcome SaveOptions(const OptionsForm& form);

}  // namespace pio
