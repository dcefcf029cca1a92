/*
 * Reads markup as browsers split it into text and tags. ReadTagStart decides whether a '<' starts
 * a tag and where its name ends; NextAttribute then walks the attributes from after_name, moving
 * one shared position; MarkupEnd chains the two to skip a whole tag, and otherwise skips a comment
 * or a bogus comment. When the text ends inside a tag, npos is reported, and MarkupEnd turns it
 * into the text's size.
 */
#include "patrol/tag_reader.h"

#include <algorithm>

namespace pio {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

TagStart ReadTagStart(std::string_view text, std::size_t lt) {
  TagStart start;
  const std::size_t n = text.size();
  std::size_t p = lt + 1;
  start.end_tag = p < n && text[p] == '/';
  if (start.end_tag) ++p;
  // A '<' not followed by a letter, after an optional '/', leaves is_tag false: "<1" or "< b" is
  // text.
  if (p >= n || !IsAlpha(text[p])) return start;
  const std::size_t name_begin = p;
  while (p < n && !IsSpace(text[p]) && text[p] != '/' && text[p] != '>') ++p;
  start.is_tag = true;
  start.name = text.substr(name_begin, p - name_begin);
  start.after_name = p;
  return start;
}

bool NextAttribute(std::string_view text, std::size_t& p, TagAttribute& attribute) {
  const std::size_t n = text.size();
  while (p < n && (IsSpace(text[p]) || text[p] == '/')) ++p;
  if (p >= n) {
    p = kNone;
    return false;
  }
  if (text[p] == '>') {
    ++p;
    return false;
  }
  attribute = TagAttribute{};
  attribute.begin = p;
  ++p;  // a name may begin with '='
  while (p < n && !IsSpace(text[p]) && text[p] != '/' && text[p] != '>' && text[p] != '=') ++p;
  attribute.name = text.substr(attribute.begin, p - attribute.begin);
  std::size_t q = p;
  while (q < n && IsSpace(text[q])) ++q;
  attribute.has_value = q < n && text[q] == '=';
  if (attribute.has_value) {
    ++q;
    while (q < n && IsSpace(text[q])) ++q;
    if (q >= n) {
      p = kNone;
      return false;
    }
    if (text[q] == '"' || text[q] == '\'') {
      // A quoted value runs to its matching quote even past '>'; without one, the tag runs to the
      // text's end.
      const std::size_t close = text.find(text[q], q + 1);
      if (close == kNone) {
        p = kNone;
        return false;
      }
      attribute.value = text.substr(q + 1, close - q - 1);
      p = close + 1;
    } else {
      const std::size_t v = q;
      while (q < n && !IsSpace(text[q]) && text[q] != '>') ++q;
      attribute.value = text.substr(v, q - v);
      p = q;
    }
  }
  attribute.end = p;
  return true;
}

std::size_t MarkupEnd(std::string_view text, std::size_t lt) {
  const std::size_t n = text.size();
  const TagStart start = ReadTagStart(text, lt);
  if (start.is_tag) {
    std::size_t p = start.after_name;
    TagAttribute attribute;
    while (NextAttribute(text, p, attribute)) {
    }
    return p == kNone ? n : p;
  }
  const std::size_t after = lt + 1;
  // A comment ends at "-->" or "--!>" ("<!-->" and "<!--->" end at once).
  if (text.substr(after, 3) == "!--") {
    const std::size_t a = text.find("-->", lt + 2), b = text.find("--!>", lt + 2);
    // The earlier ending wins. For "<!-->" the search from lt + 2 finds "-->" at lt + 2, so the
    // comment ends at lt + 5.
    const std::size_t end = std::min(a == kNone ? n : a + 3, b == kNone ? n : b + 4);
    return end;
  }
  // A declaration, a processing instruction, and "</" before anything but a letter are read
  // as comments that end at the next '>'.
  const bool bogus = after < n && (text[after] == '!' || text[after] == '?' ||
                                   (text[after] == '/' && after + 1 < n && !IsAlpha(text[after + 1])));
  if (bogus) {
    const std::size_t gt = text.find('>', after);
    return gt == kNone ? n : gt + 1;
  }
  // Only the '<' itself is consumed; the caller treats it as text.
  return after;
}

}  // namespace pio
