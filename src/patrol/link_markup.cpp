#include "patrol/link_markup.h"

#include <algorithm>
#include <array>

#include "patrol/tag_reader.h"
#include "store/text.h"

namespace pio {
namespace {

enum LinkOutcome { NO_SAVED_TYPE = 1, NG_FILE = 2, DOWNLOAD_FAILED = 3 };

// What each byte is to the address scan, looked up once per byte.
enum : unsigned char { kAddressByte = 1, kAddressStart = 2, kLeadByte = 4 };
constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = kAddressByte;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kAddressByte;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kAddressByte;
  for (const char* c = "!#$%&()*+,-./:;=?@[]_|~"; *c != '\0'; ++c)
    classes[static_cast<unsigned char>(*c)] = kAddressByte;
  // "http://", "ttp://" and "tp://" begin with one of these.
  classes['h'] |= kAddressStart;
  classes['t'] |= kAddressStart;
  // Shift_JIS lead bytes: the byte after one is the character's second byte.
  for (int c = 0x81; c <= 0x9F; ++c) classes[c] = kLeadByte;
  for (int c = 0xE0; c <= 0xFC; ++c) classes[c] = kLeadByte;
  return classes;
}
constexpr std::array<unsigned char, 256> kByteClasses = MakeByteClasses();

bool StartsAddressAt(std::string_view text, std::size_t p) {
  std::string_view rest = text.substr(p);
  return rest.starts_with("http://") || rest.starts_with("ttp://") || rest.starts_with("tp://");
}

// The first address start at or after `p` (a character boundary), or npos. Every start lies
// at most 4 bytes before its "://" ("http://"), so the scan begins shortly before the next
// one, at a character boundary: no byte below 0x40 belongs to a double-byte character, so
// the byte after one starts a character.
std::size_t NextAddressStart(std::string_view text, std::size_t p) {
  for (;;) {
    const std::size_t mark = text.find("://", p);
    if (mark == std::string_view::npos) return mark;
    std::size_t q = mark - std::min<std::size_t>(mark - p, 4);
    while (q > p && static_cast<unsigned char>(text[q - 1]) >= 0x40) --q;
    while (q <= mark) {
      const unsigned char classes = kByteClasses[static_cast<unsigned char>(text[q])];
      if ((classes & kAddressStart) != 0 && StartsAddressAt(text, q)) return q;
      // No address starts inside a double-byte character.
      q += (classes & kLeadByte) ? 2 : 1;
    }
    p = q;
  }
}

std::string PlainLinkStart(const std::string& full, int outcome) {
  return "<a href=\"" + full + "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1," + NumberText(outcome) +
         ");\" onMouseout=\"javascript:url_tip(2,1);\">";
}

std::string ArchiveLinkStart(const std::string& name) {
  return "<a href=\"img/" + name +
         "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1,5);\" onMouseout=\"javascript:url_tip(2,0);\">";
}

// The address as a quoted script argument inside an attribute. The browser decodes character
// references there before the script runs, so one that stands for a quote, a backslash or a
// line end would end the argument and run the rest of the address as script. The "&" of such a
// reference (every numeric one, and the named ones for those characters) is written "&amp;";
// any other address is written as it is.
std::string ScriptArgument(const std::string& full) {
  static constexpr std::string_view kRiskyNames[] = {"apos;", "bsol;", "NewLine;"};
  std::string out;
  out.reserve(full.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    out += full[i];
    if (full[i] != '&') continue;
    const std::string_view rest = std::string_view(full).substr(i + 1);
    bool risky = !rest.empty() && rest[0] == '#';
    for (std::string_view name : kRiskyNames) risky = risky || rest.substr(0, name.size()) == name;
    if (risky) out += "amp;";
  }
  return out;
}

std::string ImageLinkStart(const std::string& full, const std::string& name) {
  const std::string argument = ScriptArgument(full);
  return "<a href=\"\" onMouseover=\"javascript:i_vier('<b','" + argument + "','" + name +
         "');\" onMouseout=\"javascript:ivclose('<b');\" onClick=\"javascript:i_menu('" + argument + "','" + name +
         "'); return false\">";
}

}  // namespace

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsAddressChar(unsigned char c) { return (kByteClasses[c] & kAddressByte) != 0; }

// The missing letters are prepended by appending to them: GCC 12 warns (-Wrestrict, falsely)
// on "literal" + temporary string.
std::string FullAddress(std::string_view text) {
  if (text.size() > 2 && text[2] == 't') return std::string(text);
  std::string full = text.size() > 2 && text[2] == 'p' ? "h" : "ht";
  full.append(text);
  return full;
}

std::string ExtensionOf(const std::string& full) {
  if (full.empty() || full.back() == '/') return std::string();
  std::size_t dot = full.rfind('.');
  if (dot == std::string::npos || full.size() - dot > 7) return std::string();
  return full.substr(dot);
}

FileKind KindOfAddress(const std::string& full) {
  std::string ext = LowerAscii(ExtensionOf(full));
  if (ext == ".zip") return FileKind::Archive;
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".gif" || ext == ".png" || ext == ".lzh")
    return FileKind::Image;
  return FileKind::None;
}

std::string LinkHost(const std::string& written) {
  std::string full = FullAddress(written);
  std::string_view rest = full;
  rest.remove_prefix(std::min<std::size_t>(rest.size(), 7));  // "http://"
  return LowerAscii(rest.substr(0, rest.find('/')));
}

std::string FileLinkStart(const std::string& written, const LinkResult& result) {
  const std::string full = FullAddress(written);
  switch (result.fate) {
    case LinkFate::Failed:
    case LinkFate::Waiting: return PlainLinkStart(full, DOWNLOAD_FAILED);
    case LinkFate::NgFile: return PlainLinkStart(full, NG_FILE);
    case LinkFate::Saved: break;
  }
  return KindOfAddress(full) == FileKind::Archive ? ArchiveLinkStart(result.name) : ImageLinkStart(full, result.name);
}

void AppendLinkedPiece(std::string& out, std::string_view piece, std::vector<FoundLink>& links,
                       std::vector<int>& stops) {
  const std::size_t length = piece.size();
  std::size_t copied = 0;  // piece bytes already in `out`
  std::size_t p = 0;
  // Only text between tags is linked: a link written into a tag's attribute value would close
  // that value with its quote and turn the rest of the address into attributes of the tag. The
  // markup before each address is passed whole, read as a browser reads it.
  std::size_t markup_at = piece.find('<');
  while ((p = NextAddressStart(piece, p)) != std::string_view::npos) {
    std::size_t markup_end = 0;
    for (; markup_at < p; markup_at = piece.find('<', markup_end)) markup_end = MarkupEnd(piece, markup_at);
    if (markup_end > p) {  // inside a tag or a comment: stays as written
      p = markup_end;
      continue;
    }
    const std::size_t start = p;
    // The address runs to the first byte that is no address character; the end of the body
    // (its terminating NUL) closes one too.
    for (++p; p < length && IsAddressChar(static_cast<unsigned char>(piece[p])); ++p) {
    }
    stops.push_back(static_cast<int>(p));
    const std::string_view written = piece.substr(start, p - start);
    out.append(piece, copied, start - copied);
    const std::string full = FullAddress(written);
    if (KindOfAddress(full) == FileKind::None) out += PlainLinkStart(full, NO_SAVED_TYPE);
    else links.push_back(FoundLink{out.size(), stops.size() - 1, std::string(written)});
    out += written;  // the poster's text stays as written
    out += "</a>";
    copied = p;
    // The character that closed the address starts none.
    if (p < length) p += (kByteClasses[static_cast<unsigned char>(piece[p])] & kLeadByte) ? 2 : 1;
  }
  out.append(piece, copied, std::string_view::npos);
}

}  // namespace pio
