// The tracked URL list: every tracked (or never-again) thread address, concatenated with
// nothing between them, as in Cache\AllUrl.txt. One lock covers every change, test and save.
#pragma once
#include <string>

namespace pio {

bool IsTracked(const std::string& thread_url);
// Appends and posts TM_URLS_CHANGED to the commander.
void AddTracked(const std::string& thread_url);
// AddTracked unless IsTracked holds, as one step: of several threads adding one address,
// exactly one gets true (and only it may write the thread's records).
bool AddTrackedIfAbsent(const std::string& thread_url);
// AddTrackedIfAbsent for a thread whose records the claimer writes next. Until Finish (or the
// end of the claim) the address counts as tracked, but the commander's saves wait, so a kill
// never leaves the address saved without the records behind it (the thread would never be
// tracked). Finish posts TM_URLS_CHANGED.
class TrackedClaim {
 public:
  explicit TrackedClaim(const std::string& thread_url);
  ~TrackedClaim() { Finish(); }
  TrackedClaim(const TrackedClaim&) = delete;
  TrackedClaim& operator=(const TrackedClaim&) = delete;
  // True when this claim added the address (exactly one of several claimers gets it).
  explicit operator bool() const { return claimed_; }
  void Finish();

 private:
  bool claimed_ = false;
};
// Removes the first occurrence and posts TM_URLS_CHANGED; a missing address only logs
// "追跡URL削除部でエラー発生。\r\n" to the main log.
void RemoveTracked(const std::string& thread_url);
// Puts `new_url` in place of the first occurrence of `old_url` (a board move); false, and
// nothing changed, when `old_url` is not listed.
bool ReplaceTracked(const std::string& old_url, const std::string& new_url);

void LoadTrackedList();                // Cache\AllUrl.txt, absent = empty
[[nodiscard]] bool SaveTrackedList();  // replace-write of the whole text; a failure is told once
// SaveTrackedList when the list changed since the last save (or load) and no claim is open;
// true when it wrote.
bool SaveTrackedListIfChanged();
// Adds the address of every Cache\*.cch record that the list lacks, so that a thread whose
// record was written just before a kill is not found and registered again. Returns how many
// were added; the list is saved when any were.
int ReconcileTrackedList();
std::string TrackedListText();  // a copy, for tests and the commander
void SetTrackedListText(const std::string& text);

}  // namespace pio
