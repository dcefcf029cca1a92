// IzumiKonata's work: one tracked thread per TM_WORK, taken in turn from Cache\*.cch.
#pragma once

namespace pio {

void BeginPatrol();   // thread preparation: start the enumeration
void RunPatrolJob();  // TM_WORK (after TM_BACKLOG 2 has been posted by the loop)
void EndPatrol();     // thread clean-up: close the enumeration

}  // namespace pio
