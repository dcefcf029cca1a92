// Tags are read as browsers read them (tag_reader.h), so what the filter lets pass is what a
// browser sees as that tag, and what it rejects a browser shows as text.
#include "patrol/markup_filter.h"

#include <array>
#include <cstddef>

#include "patrol/link_markup.h"
#include "patrol/tag_reader.h"

namespace pio {
namespace {

// Shared sentinel: `find` returns it when no '<' is left, AppendAllowedTag returns it for a
// rejected tag, and as an `append` count it means "up to the end".
constexpr std::size_t kNone = std::string_view::npos;

// Each kind chooses which character or scheme check HarmlessValue applies to an attribute's value.
enum class Value { Color, Size, Target, Link, Image };

struct Attribute {
  std::string_view name;
  Value value;
};

// Only the first `attribute_count` entries of `attributes` are filled. When `has_end_tag` is
// false, an end tag of that name such as "</br>" is rejected and shown as text.
struct Tag {
  std::string_view name;
  bool has_end_tag;
  std::array<Attribute, 2> attributes;
  std::size_t attribute_count;
};

// Names are lower-case because SameWord lowers only the text side before comparing.
constexpr Tag kTags[] = {
    {"a", true, {{{"href", Value::Link}, {"target", Value::Target}}}, 2},
    {"b", true, {}, 0},
    {"br", false, {}, 0},
    {"font", true, {{{"color", Value::Color}, {"size", Value::Size}}}, 2},
    {"hr", false, {}, 0},
    {"img", false, {{{"src", Value::Image}}}, 1},
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` equals the lower-case ASCII `lower`, ignoring ASCII case.
bool SameWord(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != lower[i]) return false;
  return true;
}
bool StartsWithWord(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() && SameWord(text.substr(0, lower.size()), lower);
}

// Empty text yields false, so an empty value such as color="" is treated as harmful and dropped.
template <typename Pred>
bool AllOf(std::string_view text, Pred pred) {
  for (char c : text)
    if (!pred(c)) return false;
  return !text.empty();
}

bool IsAddress(std::string_view v) {
  return AllOf(v, [](char c) { return IsAddressChar(static_cast<unsigned char>(c)); });
}
bool IsWebAddress(std::string_view v) { return StartsWithWord(v, "http://") || StartsWithWord(v, "https://"); }

bool HarmlessValue(Value kind, std::string_view v) {
  switch (kind) {
    case Value::Color: return AllOf(v, [](char c) { return IsAlpha(c) || IsDigit(c) || c == '#'; });
    case Value::Size: return AllOf(v, [](char c) { return IsDigit(c) || c == '+' || c == '-'; });
    case Value::Target: return AllOf(v, [](char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; });
    case Value::Link: return IsAddress(v) && (IsWebAddress(v) || v.starts_with("../") || v.starts_with('#'));
    case Value::Image: return IsAddress(v) && IsWebAddress(v);
  }
  return false;
}

const Tag* AllowedTag(std::string_view name) {
  for (const Tag& tag : kTags)
    if (SameWord(name, tag.name)) return &tag;
  return nullptr;
}

// A bare attribute with no value, as in "<a href>", is never kept.
bool HarmlessAttribute(const Tag& tag, std::string_view name, std::string_view value, bool has_value) {
  if (!has_value) return false;
  for (std::size_t i = 0; i < tag.attribute_count; ++i)
    if (SameWord(name, tag.attributes[i].name)) return HarmlessValue(tag.attributes[i].value, value);
  return false;
}

// The tag starting at text[lt] == '<', when it is one that may pass: appended (without its
// harmful attributes) and the position after its '>' returned. kNone otherwise, with nothing
// appended.
std::size_t AppendAllowedTag(std::string& out, std::string_view text, std::size_t lt) {
  const TagStart start = ReadTagStart(text, lt);
  if (!start.is_tag) return kNone;
  const Tag* tag = AllowedTag(start.name);
  if (tag == nullptr) return kNone;
  std::size_t p = start.after_name;

  // An end tag may hold only spaces before '>'. For example, "</b x>" is rejected, so the filter
  // writes "&lt;/b x>".
  if (start.end_tag) {
    const std::size_t n = text.size();
    while (p < n && IsSpace(text[p])) ++p;
    if (p >= n || text[p] != '>' || !tag->has_end_tag) return kNone;
    out.append(text, lt, p + 1 - lt);
    return p + 1;
  }

  // The kept attributes as [begin, end) of their written text; a tag with more than this
  // many harmless ones keeps the first.
  std::array<std::pair<std::size_t, std::size_t>, 4> kept{};
  std::size_t kept_count = 0;
  bool dropped = false;
  TagAttribute attribute;
  while (NextAttribute(text, p, attribute)) {
    // A harmless attribute that does not fit into `kept` sets `dropped`, which forces the rebuilt
    // form.
    if (HarmlessAttribute(*tag, attribute.name, attribute.value, attribute.has_value) && kept_count < kept.size()) {
      kept[kept_count++] = {attribute.begin, attribute.end};
    } else {
      dropped = true;
    }
  }
  if (p == kNone) return kNone;  // left open at the field's end
  // With nothing dropped, the tag's bytes up to and including '>' are copied exactly as written.
  // Otherwise the tag is rebuilt from its name as written, a single space and each kept
  // attribute's text.
  if (!dropped) {
    out.append(text, lt, p - lt);
  } else {
    out += '<';
    out += start.name;
    for (std::size_t i = 0; i < kept_count; ++i) {
      out += ' ';
      out.append(text, kept[i].first, kept[i].second - kept[i].first);
    }
    out += '>';
  }
  return p;
}

}  // namespace

// After a rejected '<', scanning resumes one byte later, so any tag inside the rejected text is
// still tried. For example, "<<b>" becomes "&lt;<b>".
void AppendFilteredMarkup(std::string& out, std::string_view field) {
  std::size_t copied = 0, lt = 0;
  while ((lt = field.find('<', lt)) != kNone) {
    out.append(field, copied, lt - copied);
    const std::size_t after = AppendAllowedTag(out, field, lt);
    if (after == kNone) {
      out += "&lt;";
      lt += 1;
    } else {
      lt = after;
    }
    copied = lt;
  }
  out.append(field, copied, kNone);
}

// Only '<' is escaped; '>' and '&' pass unchanged, which is enough to keep the text from starting
// a tag.
void AppendAsText(std::string& out, std::string_view text) {
  std::size_t copied = 0, lt = 0;
  while ((lt = text.find('<', copied)) != kNone) {
    out.append(text, copied, lt - copied);
    out += "&lt;";
    copied = lt + 1;
  }
  out.append(text, copied, kNone);
}

// A non-web address appends nothing, leaving the quoted value empty. The character '&' is copied
// unchanged.
void AppendAddressAttribute(std::string& out, std::string_view address) {
  if (!IsWebAddress(address)) return;
  for (char c : address) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

}  // namespace pio
