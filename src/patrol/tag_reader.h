// Markup read the way browsers split it into text and tags: a tag name ends at white space,
// '/' or '>'; a quoted value runs past '>'; '/' between attributes is skipped; a '<' that
// starts no tag, comment or declaration is text. What the filter lets pass and where
// link-making may write are decided on this reading, so both see a tag as a browser does.
#pragma once
#include <cstddef>
#include <string_view>

namespace pio {

// The '<' at text[lt] and the name after it.
struct TagStart {
  bool is_tag = false;  // '<' and a letter, or "</" and a letter
  bool end_tag = false;
  std::string_view name;       // as written
  std::size_t after_name = 0;  // where its attributes begin
};
TagStart ReadTagStart(std::string_view text, std::size_t lt);

struct TagAttribute {
  std::string_view name;
  std::string_view value;  // without its quotes
  bool has_value = false;
  std::size_t begin = 0, end = 0;  // the attribute as written, name to value's end
};

// The next attribute of a tag at or after `p` (start with TagStart::after_name). False at the
// tag's end: `p` is then the position after its '>', or npos when the text ends inside the
// tag (in a quoted value, for one).
bool NextAttribute(std::string_view text, std::size_t& p, TagAttribute& attribute);

// The position after the markup that starts at text[lt] == '<': a tag, a comment or a
// declaration; lt + 1 when that '<' is text; the text's size when the markup runs to its end.
std::size_t MarkupEnd(std::string_view text, std::size_t lt);

}  // namespace pio
