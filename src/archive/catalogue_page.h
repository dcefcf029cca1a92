// The bytes of the catalogue page (UTF-8 HTML with its own style and script, nothing
// fetched). Every text taken from a page or a folder name is escaped.
#pragma once
#include <string>
#include <vector>

#include "archive/catalogue.h"

namespace pio {

// One table row of the page, for the entry's place in the list.
std::string CatalogueRow(const CatalogueEntry& entry);

struct CatalogueTotals {
  int live = 0, fallen = 0, skipped = 0;
  std::int64_t bytes = 0;
};

// The whole page: totals, then `rows` (already in the order shown: newest first).
std::string CataloguePage(const CatalogueTotals& totals, const std::vector<const std::string*>& rows);

}  // namespace pio
