// The search window ("検索") between its controls and the search job: the fields make a
// request, the outcome fills the list and the status line, and a chosen hit opens its saved
// page at the post. The window itself (controls, keys, modal loop) belongs to the front end,
// which calls these on the main thread.
#pragma once

namespace pio {

// After the controls exist: nothing found yet.
void InitSearchWindow();
// Runs the search the fields ask for and shows what it found (or why it could not run).
void OnSearchAsked();
// Opens the selected hit's page at its post; false when no hit is selected.
bool OnSearchHitChosen();

}  // namespace pio
