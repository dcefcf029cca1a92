// The archive operations over Save\: a request names the operation and what it needs, the
// job runs it (on the commander) and says what it did. Refusals come back in the outcome
// with their own words; the status port hears only the operation's progress lines.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/thread_scope.h"
#include "runtime/status_port.h"

namespace pio {

// The settings field holds at most this many bytes of destination text.
constexpr std::size_t kMaxArchiveDestination = 200;

enum class ArchiveOp { MoveFallen, DeleteEarly, DeleteSkipped, DeleteByWord, DeleteImageless };

struct ArchiveRequest {
  ArchiveOp op = ArchiveOp::DeleteSkipped;
  std::string word;         // DeleteByWord: a part of the folder names; "" takes every folder
  std::string destination;  // MoveFallen: the folder that receives the thread folders
  bool dry_run = false;     // only list the folders it would act on
};

// Why a request is not carried out.
enum class ArchiveRefusal { None, DestinationMissing, DestinationTooLong };
// What the user is told for a refusal (None: "").
const char* ArchiveRefusalText(ArchiveRefusal refusal);

struct ArchiveOutcome {
  ArchiveRefusal refusal = ArchiveRefusal::None;
  // The folders moved or deleted (for a dry run: those it would take), in Save\'s order.
  std::vector<std::string> done;
  // Those it could not take: a failed move, a folder still holding files the program did not
  // put there.
  std::vector<std::string> failed;
};

// The destination check of a move: the folder must exist and fit the settings field.
ArchiveRefusal CheckArchiveDestination(const std::string& destination);
// Whether the request may be queued (only a move can be refused).
ArchiveRefusal CheckArchiveRequest(const ArchiveRequest& request);

// Runs the request. A real run tells `status` "実行中...", the name of each folder it takes
// (but for DeleteImageless) and "完了"; a dry run and a refused run change nothing, and a
// refused run still ends at "完了". A move checks its destination again here: it may be gone
// since the request was queued.
ArchiveOutcome RunArchive(const ArchiveRequest& request, StatusPort& status);

// The move destination kept in the settings (the dialog shows it when it opens).
// Told of the folders each operation deleted, moved or emptied, after the catalogue, on the
// thread that ran it. The program's wiring hands it to its threads (the search index follows
// them); none on a thread given none.
using ArchiveFoldersHook = void (*)(const std::vector<std::string>& folders);
using ArchiveFoldersHookScope = platform::ThreadScoped<const ArchiveFoldersHook>;

std::string StoredArchiveDestination();
void StoreArchiveDestination(const std::string& destination);

}  // namespace pio
