// Registering one thread the user named: its title looked up from its first-post page, then
// both records written and the address tracked. The refusals' words are this job's; the
// question whether to register a tracked thread again goes to the status port.
#pragma once
#include <optional>
#include <string>

#include "runtime/status_port.h"

namespace pio {

// The example thread address of debug mode and of the dialog's hint.
extern const char* const kExampleThreadUrl;

// What the lookup of a thread's title found.
struct ThreadTitle {
  std::string title;        // "" when the first-post page gave none
  std::string board_title;  // the board list's title of its board; "" for no known board
};
// Commander: the title of the thread at `address` and of its board. Nothing, and nothing
// fetched, for an address that is not the complete thread form (trailing slash included).
std::optional<ThreadTitle> LookUpThreadTitle(const std::string& address);

struct ThreadRequest {
  std::string address;
  ThreadTitle names;  // as looked up for this address
  // Register it again when it is tracked or skipped: the question is still told, and taken as
  // answered yes.
  bool force = false;
};

enum class ThreadOutcome {
  Registered,
  Incomplete,  // no address or no title
  OddNames,    // its board name or key could not name a file
  Declined,    // tracked or skipped already, and not to be registered again
};

// What the user is told for an outcome; an empty text for Registered and Declined.
Notice ThreadOutcomeNotice(ThreadOutcome outcome);

// Writes the ".sure" and ".cch" records, tracks the address and has the commander refresh the
// list and count the thread. A tracked or skipped address is registered again only when
// `status` answers yes (or the request is forced): a thread keeps one tracked record, so the
// one it has becomes this registration (its posts and folder kept, a stop mark cleared), and
// only a thread listed without one gets new records. The address stays listed once.
ThreadOutcome RegisterThread(const ThreadRequest& request, StatusPort& status);

}  // namespace pio
