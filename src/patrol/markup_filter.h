// Server text on its way into a saved page. Every fetch is plain HTTP, so the name, mail,
// date, ID, body, title and board name are hostile: a saved page must run nothing but the
// viewer script the program wrote.
#pragma once
#include <string>
#include <string_view>

namespace pio {

// Appends a field of a dat line (HTML as the BBS writes it) to `out`. The tags the BBS itself
// writes pass byte for byte when every attribute is harmless: br, hr, b, font (color, size),
// a (href to http:, https:, ../ or #, target), img (src to http: or https:), and the end tags
// of a, b and font. Attributes outside that list (event handlers, script URLs, entity-written
// schemes, ...) are dropped from a tag that passes. Every other '<' -- other tags, comments, a
// tag left open at the field's end -- is written "&lt;", so its text stays readable and inert.
// A kept address value holds only address characters; link-making leaves it as written, since
// it links the text between tags only.
void AppendFilteredMarkup(std::string& out, std::string_view field);

// Appends server text that a page shows as text (a title, a board name): every '<' is
// written "&lt;". Entities the BBS wrote stay as they are.
void AppendAsText(std::string& out, std::string_view text);

// Appends an address read from a server into a double-quoted attribute value: an address
// that is not http: or https: is left out, and '"', '<' and '>' are written as entities.
void AppendAddressAttribute(std::string& out, std::string_view address);

}  // namespace pio
