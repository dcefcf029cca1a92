// Stand-ins until the store's record walks land; each is replaced by its real file.
#include "store/board_list.h"
#include "store/list_views.h"
#include "store/upgrade.h"

namespace pio {
std::optional<std::string> LoadBoardList() { return std::nullopt; }
std::optional<std::string> BoardTitleOf(const std::string&) { return std::nullopt; }
bool FindBoardByTitle(const std::string&, const std::string&, std::string&) { return false; }
std::string FillBoardView() { return std::string(); }
std::string FillRegistrationView() { return std::string(); }
std::string FillTrackedView() { return std::string(); }
void UpgradeStore() {}
}  // namespace pio
