// Linked files that failed for a passing reason (a busy or unreachable uploader) and are tried
// again at the thread's later visits. Kept per tracked thread in Cache\ beside its record,
// under the record's stamp with ".retry"; every write replaces the file in one crash-safe
// step, and the file goes with its record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pio {

struct PendingLink {
  int post = 0;              // the post whose body links it
  std::uint32_t offset = 0;  // where its link starts, counted from the post's "bo" div
  int tries = 0;             // tries made again so far (the first try not counted)
  std::int64_t due = 0;      // program time (seconds since 1970) of its next try
  std::string name;          // the file name in img\ it keeps: the number it had on its first try
  std::string written;       // the address as the poster wrote it

  bool operator==(const PendingLink&) const = default;
};

// Cache\ file name of the pending list of the record `record_name` ("<stamp>.retry").
std::string PendingLinksName(const std::string& record_name);
// The list in the file's order; empty when there is none. Lines that do not read as an entry
// are left out.
std::vector<PendingLink> ReadPendingLinks(const std::string& record_name);
// Replaces the list (crash-safe); an empty list deletes the file. False when the write failed.
[[nodiscard]] bool WritePendingLinks(const std::string& record_name, const std::vector<PendingLink>& links);
// Every pending link of every tracked thread.
int CountPendingLinks();
// Deletes the pending lists whose record is gone. Returns how many.
int RemoveOrphanPendingLists();

// The stored text of a list, and back (exposed for the tests of the format).
std::string PendingLinksText(const std::vector<PendingLink>& links);
std::vector<PendingLink> ParsePendingLinks(const std::string& text);

}  // namespace pio
