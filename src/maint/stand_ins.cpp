// Stand-ins until the maintenance features land; replaced by the real files.
#include "maint/maint_jobs.h"

namespace pio {
void CheckVersion() {}
void OfferUpdate(int, const std::string&) {}
void FinishSelfUpdate() {}
}  // namespace pio
