// Stand-ins until the tracked-thread patrol, links and remote commands land.
#include "patrol/linkify.h"
#include "patrol/love_call.h"
#include "patrol/patrol_jobs.h"

namespace pio {
void BeginPatrol() {}
void RunPatrolJob() {}
void EndPatrol() {}

void LinkifyBody(std::string&, int, const std::string&) {}
int ParseLoveCall(const std::string&, const std::string&) { return LOVE_CALL_NO_PHRASE; }
int CheckLoveCall(const std::string&, const std::string&, const std::string&, const std::string&) {
  return LOVE_CALL_NONE;
}
}  // namespace pio
