// What a saved page's posts may hold, checked on the markup as a browser reads it. Shared by
// the unit tests and the fuzz target of the page's markup; written apart from the program's
// own filter and tag reading, so that a fault in those is not repeated here.
//
// The property: every tag of the posts is one of two kinds, and nothing else.
//  - The conversion's own tags, whole and in the shapes it writes them: the post anchor, the
//    number and ID links (g_res/no_menu, w_res/ID_menu), the name, mail, date, ID and body
//    containers, the trip span, the reference link (s_res) and the links made of addresses
//    (url_tip; i_vier/ivclose/i_menu), with numbers, references, addresses and file names of
//    their own forms in the places of their arguments; and the re-sync's marks of a post the
//    server removed or replaced (the "gone" div, its red span, the removed post's fields
//    without ids), the only tags with a style attribute. These are the only tags with an
//    event attribute ("on..."), and a script argument holds no character that would end it
//    once the browser decodes the attribute.
//  - The BBS's own tags (a, b, br, font, hr, img) with none but their harmless attributes:
//    href and target, color and size, src; their addresses made of address characters.
// So no event attribute and no style attribute comes from the server's text, and no attribute
// is made of the pieces of an address that stood inside another attribute. Comments,
// declarations and a tag or quote left open at the end are refused too.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pio::test {

struct ReadAttribute {
  std::string name;  // in lower case, as the browser keys it
  std::string value;
};
struct ReadTag {
  std::string name;  // in lower case
  bool end = false;  // "</name"
  std::vector<ReadAttribute> attributes;
  std::string_view written;  // from '<' to '>' inclusive
};
struct ReadMarkup {
  std::vector<ReadTag> tags;
  std::string error;  // not empty: markup a browser does not read as text and tags
};

// The tags of `html` as a browser's tokenizer splits them: names end at white space, '/' or
// '>'; a quoted value runs past '>'; '/' between attributes is skipped; a '<' that starts no
// tag is text.
ReadMarkup ReadTags(std::string_view html);

// Empty when `posts` (converted posts as a saved page holds them) keeps the property above;
// otherwise what broke it and where.
std::string LiveMarkupIn(std::string_view posts);

// The posts of a whole page written by the page writer: the text between the template's
// pieces around them. Empty when the page is not of that form.
std::string_view PostsOfPage(std::string_view page);

}  // namespace pio::test
