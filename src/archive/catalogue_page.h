// The bytes of the catalogue: the page and the data files its script reads (nothing is
// fetched from elsewhere). Every text taken from a page or a folder name is escaped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalogue.h"

namespace pio {

// The entry's row in a data file: one line, a JavaScript array (UTF-8).
std::string CatalogueRow(const CatalogueEntry& entry);

// A data file of the catalogue: `rows` for the page's script, and, in the live file, how many
// archive files there are (-1 in an archive file).
std::string CatalogueData(int archive_files, const std::vector<const std::string*>& rows);

// The page itself (UTF-8 HTML with its own style and script). It holds no row, so it is the
// same bytes for every archive.
std::string CataloguePage();

// A name as one path segment of a relative link (UTF-8): every byte but the unreserved ones
// percent-encoded.
void AppendUrlSegment(std::string& out, const std::string& utf8);

// A text as a JavaScript string literal. Besides what would end the literal, "<", ">" and "&"
// are written as escapes too, so no text can read as markup wherever the data is shown.
void AppendJsString(std::string& out, std::string_view utf8);

}  // namespace pio
