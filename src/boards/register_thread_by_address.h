// Registration of one thread by its address, without the dialog (the remote SURE command).
#pragma once
#include <string>

namespace pio {

// Reads the thread's title from its first-post page, writes its ".sure" and ".cch" records
// under one stamp, adds the address to the tracked list and has the commander refresh the
// main list. 1 when the thread is now tracked; 0 when it was already tracked, its board name
// or key is no plain file name, or its page could not be read (nothing is written then).
int RegisterThreadByAddress(const std::string& thread_url);

}  // namespace pio
