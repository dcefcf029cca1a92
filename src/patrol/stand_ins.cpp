// Stand-ins until the tracked-thread patrol lands; replaced by the real files.
#include "patrol/patrol_jobs.h"

namespace pio {
void BeginPatrol() {}
void RunPatrolJob() {}
void EndPatrol() {}
}  // namespace pio
