// Stand-ins until the archive operations land; replaced by the real files.
#include "archive/archive_jobs.h"

namespace pio {
void MoveFallenFolders() {}
void DeleteEarlyFallenFolders() {}
void DeleteSkippedFolders() {}
void DeleteFoldersByWord() {}
void DeleteImagelessFallenFolders() {}
}  // namespace pio
