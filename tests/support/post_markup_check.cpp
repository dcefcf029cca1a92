/*
 * Checks that the converted posts of a saved page hold only allowed markup. ReadTags splits HTML
 * into tags the way a browser would, with lowercased names and attributes, and fails on comments,
 * declarations, and tags or quotes left open. LiveMarkupIn then accepts a start tag only if it
 * matches one of the conversion's own shapes exactly (IsOwn) or is a BBS tag whose every attribute
 * passes a per-attribute test (IsKept). It accepts an end tag only for a short list of names. A
 * shape is a string in which "{X}" marks a placeholder: Within decides how far the placeholder
 * runs and Fits checks its text. PostsOfPage cuts the posts out of a whole page using template
 * texts 3 and 4.
 */
#include "support/post_markup_check.h"

#include <cstdint>

#include "viewer/template_text.h"

namespace pio::test {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool Alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
bool Starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Address characters as posters write them; none of them ends a quoted value or a script's
// quoted argument.
bool AddressChar(char c) {
  if (Alpha(c) || Digit(c)) return true;
  for (const char* p = "!#$%&()*+,-./:;=?@[]_|~"; *p != '\0'; ++p)
    if (c == *p) return true;
  return false;
}
template <typename Pred>
bool NonEmptyAll(std::string_view v, Pred pred) {
  if (v.empty()) return false;
  for (char c : v)
    if (!pred(c)) return false;
  return true;
}
bool WebAddress(std::string_view v) {
  const std::string lower = Lower(v.substr(0, 8));
  return NonEmptyAll(v, AddressChar) && (Starts(lower, "http://") || Starts(lower, "https://"));
}

// The value as the browser hands it to a script: numeric character references and the named
// ones for a quote, a backslash or a line end decoded. Other named ones stand for characters
// that cannot end a quoted argument, so they are left as written.
std::u32string DecodedForScript(std::string_view v) {
  std::u32string out;
  // After "&#" (or "&#x"), digits accumulate in base 10 (or 16), and a trailing ';' is optional.
  // So "&#39;", "&#39" and "&#x27;" all give U+0027. "&#" with no digits falls through and is
  // copied byte by byte.
  for (std::size_t i = 0; i < v.size();) {
    if (v[i] == '&' && i + 1 < v.size() && v[i + 1] == '#') {
      std::size_t p = i + 2;
      const bool hex = p < v.size() && (v[p] == 'x' || v[p] == 'X');
      if (hex) ++p;
      std::uint32_t code = 0;
      const std::size_t digits = p;
      while (p < v.size() && (Digit(v[p]) || (hex && std::string_view("abcdefABCDEF").find(v[p]) != kNone))) {
        const char c = v[p++];
        // OR-ing with 0x20 lowercases an ASCII hex letter, so 'F' and 'f' both give 15.
        const std::uint32_t d = Digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        // Once the code exceeds 0x10FFFF it stops growing, so a long run of digits cannot wrap
        // around into a small code point.
        code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + d;
      }
      if (p > digits) {
        if (p < v.size() && v[p] == ';') ++p;
        out += static_cast<char32_t>(code);
        i = p;
        continue;
      }
    }
    static const struct {
      std::string_view name;
      char32_t c;
    } kNamed[] = {{"&apos;", U'\''}, {"&bsol;", U'\\'}, {"&NewLine;", U'\n'}, {"&quot;", U'"'}};
    bool named = false;
    for (const auto& n : kNamed) {
      if (v.substr(i, n.name.size()) == n.name) {
        out += n.c;
        i += n.name.size();
        named = true;
        break;
      }
    }
    // Other bytes are widened one at a time, so a UTF-8 character becomes several units below
    // 0x100. Only a numeric reference can produce U+2028 or U+2029.
    if (!named) out += static_cast<unsigned char>(v[i++]);
  }
  return out;
}

// A quoted script argument that stays one: no quote, backslash or line end once decoded.
bool ScriptArgument(std::string_view v) {
  if (!WebAddress(v)) return false;
  for (char32_t c : DecodedForScript(v))
    if (c == U'\'' || c == U'\\' || c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029) return false;
  return true;
}

bool SavedFileName(std::string_view v) {
  // NNNN_k.ext, ext a saved type in any case.
  if (v.size() < 8 || !NonEmptyAll(v.substr(0, 4), Digit) || v[4] != '_') return false;
  const std::size_t dot = v.find('.', 5);
  if (dot == kNone || !NonEmptyAll(v.substr(5, dot - 5), Digit)) return false;
  const std::string ext = Lower(v.substr(dot));
  for (const char* saved : {".jpg", ".jpeg", ".bmp", ".gif", ".png", ".zip", ".lzh"})
    if (ext == saved) return true;
  return false;
}

// The placeholders of the shapes below and the texts each stands for.
bool Fits(char kind, std::string_view v) {
  switch (kind) {
    case 'N': return NonEmptyAll(v, Digit) && v.size() <= 5;  // a post number
    case 'R':                                                 // a reference: 12, 3-5, 1,2
      return v.size() <= 8 && NonEmptyAll(v, [](char c) { return Digit(c) || c == '-' || c == ','; });
    case 'A': return WebAddress(v) && Starts(v, "http://");  // a linked address, completed
    case 'S': return ScriptArgument(v) && Starts(v, "http://");
    case 'F': return SavedFileName(v);
    case 'K': return v == "1" || v == "2" || v == "3";  // a link's outcome
  }
  return false;
}
// What a placeholder's text may be made of; the shapes follow each by a character outside it.
bool Within(char kind, char c) {
  // Matches extends a placeholder greedily and never backtracks, so each shape follows a
  // placeholder with a character outside its set. In "{N});" the digits stop at ')'. For 'S',
  // AddressChar excludes the single quote that follows "{S}".
  switch (kind) {
    case 'N':
    case 'K': return Digit(c);
    case 'R': return Digit(c) || c == '-' || c == ',';
    case 'F': return Alpha(c) || Digit(c) || c == '_' || c == '.';
    default: return AddressChar(c);
  }
}

// `value` is `shape` with each "{X}" standing for a text of kind X.
bool Matches(std::string_view shape, std::string_view value) {
  // Example: shape "n{N}" against "n12" matches the 'n', takes "12" as N and ends with v at the
  // value's size, so true. "n123456" fails because N allows at most five digits. s += 3 skips the
  // whole "{X}".
  std::size_t s = 0, v = 0;
  while (s < shape.size()) {
    if (shape[s] == '{') {
      const char kind = shape[s + 1];
      s += 3;
      const std::size_t from = v;
      while (v < value.size() && Within(kind, value[v])) ++v;
      if (!Fits(kind, value.substr(from, v - from))) return false;
    } else {
      if (v >= value.size() || value[v] != shape[s]) return false;
      ++s;
      ++v;
    }
  }
  return v == value.size();
}

// Attribute order counts: IsOwn compares the tag's attributes to these pairs position by position.
struct Shape {
  const char* tag;
  std::vector<std::pair<const char*, const char*>> attributes;  // name in lower case, value shape
};

// The conversion's own tags.
const std::vector<Shape>& OwnShapes() {
  static const std::vector<Shape> shapes = {
      {"a", {{"name", "#r{N}"}}},
      {"a",
       {{"href", ""},
        {"onmouseover", "javascript:g_res('<b',{N});"},
        {"onclick", "javascript:no_menu('<b',{N}); return false;"},
        {"class", "no"},
        {"id", "n{N}"}}},
      {"span", {{"class", "na"}, {"id", "name{N}"}}},
      {"span", {{"class", "kt"}}},
      {"span", {{"id", "mail{N}"}}},
      {"span", {{"id", "date{N}"}}},
      {"a",
       {{"href", ""},
        {"onmouseover", "javascript:w_res('<b',{N});"},
        {"onclick", "javascript:ID_menu('<b',{N}); return false;"},
        {"id", "ic{N}"}}},
      {"span", {{"id", "id{N}"}}},
      {"div", {{"class", "bo"}, {"id", "bo{N}"}}},
      {"a", {{"onmouseover", "javascript:s_res('<b','{R}');"}, {"href", "#r{R}"}}},
      {"a",
       {{"href", "{A}"},
        {"target", "_blank"},
        {"onmouseover", "javascript:url_tip(1,{K});"},
        {"onmouseout", "javascript:url_tip(2,1);"}}},
      {"a",
       {{"href", "img/{F}"},
        {"target", "_blank"},
        {"onmouseover", "javascript:url_tip(1,5);"},
        {"onmouseout", "javascript:url_tip(2,0);"}}},
      {"a",
       {{"href", ""},
        {"onmouseover", "javascript:i_vier('<b','{S}','{F}');"},
        {"onmouseout", "javascript:ivclose('<b');"},
        {"onclick", "javascript:i_menu('{S}','{F}'); return false"}}},
      // The re-sync's marks around a post the server removed or replaced, and the fields of a
      // removed post, kept without the ids of its number.
      {"div", {{"class", "gone"}, {"style", "color:#808080"}}},
      {"div", {{"class", "gone"}, {"style", "color:#ff0000"}}},
      {"span", {{"style", "color:#ff0000"}}},
      {"span", {{"class", "no"}}},
      {"span", {{"class", "na"}}},
      {"span", {}},
      {"div", {{"class", "bo"}}},
  };
  return shapes;
}

// The name, the attribute count, and each attribute's name and value in turn must all agree with
// one shape. <span id="mail3"> matches; the same attributes with an extra one or in another order
// do not.
bool IsOwn(const ReadTag& tag) {
  for (const Shape& shape : OwnShapes()) {
    if (tag.name != shape.tag || tag.attributes.size() != shape.attributes.size()) continue;
    bool all = true;
    for (std::size_t i = 0; i < shape.attributes.size() && all; ++i)
      all = tag.attributes[i].name == shape.attributes[i].first &&
            Matches(shape.attributes[i].second, tag.attributes[i].value);
    if (all) return true;
  }
  return false;
}

// A BBS tag with harmless attributes only.
bool IsKept(const ReadTag& tag) {
  // Any attribute not named in this list leaves harmless false and rejects the tag. A tag with no
  // attributes is kept if its name is in the final list. An href may also be relative, starting
  // with "../" or "#".
  for (const ReadAttribute& a : tag.attributes) {
    const std::string_view v = a.value;
    bool harmless = false;
    if (tag.name == "a" && a.name == "href")
      harmless = NonEmptyAll(v, AddressChar) && (WebAddress(v) || Starts(v, "../") || Starts(v, "#"));
    else if (tag.name == "a" && a.name == "target")
      harmless = NonEmptyAll(v, [](char c) { return Alpha(c) || Digit(c) || c == '_'; });
    else if (tag.name == "font" && a.name == "color")
      harmless = NonEmptyAll(v, [](char c) { return Alpha(c) || Digit(c) || c == '#'; });
    else if (tag.name == "font" && a.name == "size")
      harmless = NonEmptyAll(v, [](char c) { return Digit(c) || c == '+' || c == '-'; });
    else if (tag.name == "img" && a.name == "src") harmless = WebAddress(v);
    if (!harmless) return false;
  }
  for (const char* name : {"a", "b", "br", "font", "hr", "img"})
    if (tag.name == name) return true;
  return false;
}

}  // namespace

ReadMarkup ReadTags(std::string_view html) {
  ReadMarkup read;
  const std::size_t n = html.size();
  std::size_t p = 0;
  // An error returns what was read so far, with up to 80 bytes from the offending '<'. The
  // `written` views point into html, which must outlive the result.
  auto fail = [&](const char* what, std::size_t at) {
    read.error = std::string(what) + " in [" + std::string(html.substr(at, 80)) + "]";
    return read;
  };
  while ((p = html.find('<', p)) != kNone) {
    const std::size_t lt = p++;
    // "<!" and "<?" are refused outright rather than parsed, since a browser does not read them as
    // a tag.
    if (p < n && (html[p] == '!' || html[p] == '?')) return fail("comment or declaration", lt);
    ReadTag tag;
    tag.end = p < n && html[p] == '/';
    if (tag.end) ++p;
    if (p >= n || !Alpha(html[p])) {
      // "</" before anything but a letter opens a comment that swallows up to the next '>'.
      if (tag.end) return fail("comment", lt);
      // A '<' before anything but a letter, as in "<3" or "< b", is text; the search resumes after
      // it.
      continue;  // text
    }
    const std::size_t name_begin = p;
    while (p < n && !Space(html[p]) && html[p] != '/' && html[p] != '>') ++p;
    tag.name = Lower(html.substr(name_begin, p - name_begin));
    for (;;) {
      while (p < n && (Space(html[p]) || html[p] == '/')) ++p;
      if (p >= n) return fail("tag open at the end", lt);
      if (html[p] == '>') break;
      const std::size_t a = p++;  // a name may begin with '='
      while (p < n && !Space(html[p]) && html[p] != '/' && html[p] != '>' && html[p] != '=') ++p;
      ReadAttribute attribute{Lower(html.substr(a, p - a)), {}};
      std::size_t q = p;
      while (q < n && Space(html[q])) ++q;
      // An attribute without '=' keeps an empty value, and p stays right after its name.
      if (q < n && html[q] == '=') {
        ++q;
        while (q < n && Space(html[q])) ++q;
        if (q < n && (html[q] == '"' || html[q] == '\'')) {
          // A quoted value runs to the next matching quote even across '>', so <a href="x>y">
          // gives the value x>y.
          const std::size_t close = html.find(html[q], q + 1);
          if (close == kNone) return fail("quote open at the end", lt);
          attribute.value = html.substr(q + 1, close - q - 1);
          p = close + 1;
        } else {
          const std::size_t v = q;
          while (q < n && !Space(html[q]) && html[q] != '>') ++q;
          attribute.value = html.substr(v, q - v);
          p = q;
        }
      }
      tag.attributes.push_back(std::move(attribute));
    }
    // Steps past '>' so that `written` includes it.
    ++p;
    tag.written = html.substr(lt, p - lt);
    read.tags.push_back(std::move(tag));
  }
  return read;
}

std::string LiveMarkupIn(std::string_view posts) {
  const ReadMarkup read = ReadTags(posts);
  if (!read.error.empty()) return read.error;
  for (const ReadTag& tag : read.tags) {
    const std::string where = " in [" + std::string(tag.written) + "]";
    // End tags are judged by name alone; their attributes are not checked.
    if (tag.end) {
      bool known = false;
      for (const char* name : {"a", "b", "font", "span", "div"}) known = known || tag.name == name;
      if (!known) return "end tag outside the posts' tags" + where;
      continue;
    }
    if (IsOwn(tag) || IsKept(tag)) continue;
    // Only the first offending tag is reported. An event or style attribute is named first;
    // otherwise the message is general.
    for (const ReadAttribute& a : tag.attributes) {
      if (Starts(a.name, "on")) return "event attribute" + where;
      if (a.name == "style") return "style attribute" + where;
    }
    return "tag or attribute outside the posts' forms" + where;
  }
  return std::string();
}

std::string_view PostsOfPage(std::string_view page) {
  // The template texts are read once, on the first call. The closing text is searched only after
  // the opening one, so the first closing text that follows the opening one ends the posts.
  static const std::string before = TemplateText(3), after = TemplateText(4);
  const std::size_t begin = page.find(before);
  if (begin == kNone) return {};
  const std::size_t from = begin + before.size();
  const std::size_t end = page.find(after, from);
  if (end == kNone) return {};
  return page.substr(from, end - from);
}

}  // namespace pio::test
