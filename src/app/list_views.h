// Fill the main window's list box 1000 from the record files and return the list data: the
// listed records' file names in fixed-length slots (21 bytes, 22 for ".sure").
#pragma once
#include <string>

namespace pio {

std::string FillBoardView();         // Cache\*.ita
std::string FillRegistrationView();  // Cache\*.sure
std::string FillTrackedView();       // Cache\*.cch, stop_flag 0 only

// The 0-based line of the registration view (else the tracked view) whose record holds
// `thread_url`, as the Fill above lists it now; -1 for none.
int LineOfThread(bool registrations, const std::string& thread_url);

}  // namespace pio
