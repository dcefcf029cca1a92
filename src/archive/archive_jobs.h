// Archive operations over Save\, run on the commander at the archive dialog's request.
#pragma once
#include <string>
#include <vector>

namespace pio {

void MoveFallenFolders();
void DeleteEarlyFallenFolders();
void DeleteSkippedFolders();
void DeleteFoldersByWord();
void DeleteImagelessFallenFolders();

// The five operations, for asking what one would do.
enum class ArchiveOp { MoveFallen, DeleteEarly, DeleteSkipped, DeleteByWord, DeleteImageless };

// The folders of Save\ the operation would act on now, in the order it would (the word only
// for DeleteByWord). Changes nothing.
std::vector<std::string> ArchiveCandidates(ArchiveOp op, const std::string& word);

// What the last finished operation did: the folders it moved or deleted, and those it could
// not (a failed move, a folder still holding files the program did not put there).
struct ArchiveOutcome {
  std::vector<std::string> done;
  std::vector<std::string> failed;
};
ArchiveOutcome LastArchiveOutcome();

}  // namespace pio
