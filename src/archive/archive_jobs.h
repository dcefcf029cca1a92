// Archive operations over Save\, run on the commander at the archive dialog's request.
#pragma once

namespace pio {

void MoveFallenFolders();
void DeleteEarlyFallenFolders();
void DeleteSkippedFolders();
void DeleteFoldersByWord();
void DeleteImagelessFallenFolders();

}  // namespace pio
