// What the helpers did last, for `pio status`: noted by the helpers as they finish a patrol
// visit or a search pass, read from any thread.
#pragma once
#include <ctime>
#include <string>

namespace pio {

struct PatrolVisitNote {
  std::time_t at = 0;   // 0: no visit yet
  std::string title;    // Shift_JIS
  std::string outcome;  // what the patrol said of it, on one line (Shift_JIS)
};

struct SearchPassNote {
  std::time_t at = 0;    // 0: no pass yet
  int boards = 0;        // boards searched
  int found = 0;         // new threads tracked
  bool refused = false;  // too soon after the last pass: nothing was fetched
};

void NotePatrolVisit(const std::string& title, const std::string& outcome);
void NoteSearchPass(const SearchPassNote& note);  // `at` is set here
PatrolVisitNote LastPatrolVisit();
SearchPassNote LastSearchPass();

}  // namespace pio
