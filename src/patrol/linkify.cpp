#include "patrol/linkify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string_view>

#include "maint/maint_jobs.h"
#include "net/http.h"
#include "patrol/visit_budget.h"
#include "store/data_file.h"
#include "store/text.h"
#include "ui/ui.h"

namespace pio {
namespace {

constexpr int kBarOneRes = 1033;    // debug window: progress within one long post
constexpr int kLabelImage = 1013;   // debug window: "Img" while a linked file downloads
constexpr std::size_t kBarThreshold = 200;

enum LinkOutcome { NO_SAVED_TYPE = 1, NG_FILE = 2, DOWNLOAD_FAILED = 3 };

enum class FileKind { None, Image, Archive };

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

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "http://" + rest, whichever of the three written starts the poster used.
// The missing letters are prepended by appending to them: GCC 12 warns (-Wrestrict, falsely)
// on "literal" + temporary string.
std::string FullAddress(std::string_view text) {
  if (text.size() > 2 && text[2] == 't') return std::string(text);
  std::string full = text.size() > 2 && text[2] == 'p' ? "h" : "ht";
  full.append(text);
  return full;
}

// The text from the last "." when that dot lies among the last 7 characters and the
// address does not end with "/"; empty otherwise.
std::string ExtensionOf(const std::string& full) {
  if (full.empty() || full.back() == '/') return std::string();
  std::size_t dot = full.rfind('.');
  if (dot == std::string::npos || full.size() - dot > 7) return std::string();
  return full.substr(dot);
}

FileKind KindOf(const std::string& extension) {
  std::string ext = LowerAscii(extension);
  if (ext == ".zip") return FileKind::Archive;
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".bmp" || ext == ".gif" || ext == ".png" || ext == ".lzh")
    return FileKind::Image;
  return FileKind::None;
}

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

std::string PostNumberText(int post_number) {
  std::string digits = NumberText(post_number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::string PlainLinkStart(const std::string& full, int outcome) {
  return "<a href=\"" + full + "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1," +
         NumberText(outcome) + ");\" onMouseout=\"javascript:url_tip(2,1);\">";
}

std::string ArchiveLinkStart(const std::string& name) {
  return "<a href=\"img/" + name +
         "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1,5);\" onMouseout=\"javascript:url_tip(2,0);\">";
}

std::string ImageLinkStart(const std::string& full, const std::string& name) {
  return "<a href=\"\" onMouseover=\"javascript:i_vier('<b','" + full + "','" + name +
         "');\" onMouseout=\"javascript:ivclose('<b');\" onClick=\"javascript:i_menu('" + full + "','" + name +
         "'); return false\">";
}

// Per-post naming state: the image counter and the archive names already given out.
struct PostFiles {
  std::string number;  // the post number in four digits
  int counter = 0;
  std::set<std::string> used;  // lower-case, as Windows compares file names

  std::string Name(int n, const std::string& extension) const {
    return number + "_" + NumberText(n) + extension;
  }
  // An archive takes the counter as it stands; a second archive that would land on a name
  // already given in this post takes the next free number instead of overwriting it. The
  // image counter is left alone so image names stay as the page's readers expect.
  std::string ArchiveName(const std::string& extension) {
    int n = counter;
    while (used.count(LowerAscii(Name(n, extension)))) ++n;
    std::string name = Name(n, extension);
    used.insert(LowerAscii(name));
    return name;
  }
  std::string ImageName(const std::string& extension) {
    std::string name = Name(counter, extension);
    used.insert(LowerAscii(name));
    return name;
  }
};

// Saves what one address points to and returns the opening tag of its link.
std::string LinkFor(const std::string& written, PostFiles& files, const std::string& folder) {
  std::string full = FullAddress(written);
  std::string extension = ExtensionOf(full);
  FileKind kind = KindOf(extension);
  if (kind == FileKind::None) return PlainLinkStart(full, NO_SAVED_TYPE);

  // A download never runs past the visit's time limit, and nothing is fetched once the visit
  // may save no more.
  VisitBudget* budget = VisitBudget::Current();
  std::uint32_t deadline_ms = LimitsOf(FetchKind::LinkedFile).deadline_ms;
  if (budget) {
    if (budget->EndNote()) return PlainLinkStart(full, DOWNLOAD_FAILED);
    deadline_ms = std::min(deadline_ms, budget->RemainingMs());
    if (deadline_ms == 0) return PlainLinkStart(full, DOWNLOAD_FAILED);
  }
  ui::Ui& ui = ui::TheUi();
  ui.SetText(ui::Slot::Show, kLabelImage, "Img");
  HttpAnswer answer;
  const bool fetched = HttpFetchAnswerLimited(full, answer, kMaxLinkedFileBytes, deadline_ms);
  ui.SetText(ui::Slot::Show, kLabelImage, std::string());
  // Only a 200 answer is the file itself (a 206, a 404 page with NUL bytes are not); a real
  // image or archive always holds NUL bytes, and an answer without one is an error page.
  std::string data = std::move(answer.body);
  if (!fetched || answer.status != 200 || data.find('\0') == std::string::npos)
    return PlainLinkStart(full, DOWNLOAD_FAILED);
  // Checked before each file, not only every few minutes: one post can link gigabytes.
  auto may_save = [&] { return budget ? budget->MaySave(data.size()) : DiskHasRoomFor(data.size()); };
  auto saved = [&] {
    if (budget) budget->Saved(data.size());
  };

  const std::string img_folder = folder + "\\img\\";
  if (kind == FileKind::Archive) {
    if (!may_save()) return PlainLinkStart(full, DOWNLOAD_FAILED);
    std::string name = files.ArchiveName(extension);
    WriteDataFile(FOLDER_SAVE, img_folder + name, data, 0);
    saved();
    return ArchiveLinkStart(name);
  }
  ++files.counter;
  if (IsNgSize(static_cast<std::uint32_t>(data.size()))) return PlainLinkStart(full, NG_FILE);
  if (!may_save()) return PlainLinkStart(full, DOWNLOAD_FAILED);
  std::string name = files.ImageName(extension);
  WriteDataFile(FOLDER_SAVE, img_folder + name, data, 0);
  saved();
  return ImageLinkStart(full, name);
}

}  // namespace

bool IsAddressChar(unsigned char c) { return (kByteClasses[c] & kAddressByte) != 0; }

void LinkifyBody(std::string& body, int post_number, const std::string& folder) {
  // Positions below are positions in the body as it came; `out` is built only once an
  // address is found, so a body without one is left untouched.
  const std::string_view entry = body;
  const std::size_t length = entry.size();
  ui::Ui& ui = ui::TheUi();
  const bool use_bar = length > kBarThreshold;
  if (use_bar) {
    ui.SetProgressRange(ui::Slot::Show, kBarOneRes, 0, static_cast<int>(length));
    ui.SetProgressPos(ui::Slot::Show, kBarOneRes, 0);
  }

  PostFiles files;
  std::string out;
  bool linked = false;
  std::size_t copied = 0;  // entry bytes already in `out`
  std::size_t p = 0;
  while ((p = NextAddressStart(entry, p)) != std::string_view::npos) {
    const std::size_t start = p;
    // The address runs to the first byte that is no address character; the end of the body
    // (its terminating NUL) closes one too.
    for (++p; p < length && IsAddressChar(static_cast<unsigned char>(entry[p])); ++p) {
    }
    // The bar moves where the time goes: at each address, before its download.
    if (use_bar) ui.SetProgressPos(ui::Slot::Show, kBarOneRes, static_cast<int>(p));
    if (!linked) {
      linked = true;
      out.reserve(length + 256);
      files.number = PostNumberText(post_number);
    }
    const std::string written(entry.substr(start, p - start));
    out.append(entry, copied, start - copied);
    out += LinkFor(written, files, folder);
    out += written;  // the poster's text stays as written
    out += "</a>";
    copied = p;
    // The character that closed the address starts none.
    if (p < length) p += (kByteClasses[static_cast<unsigned char>(entry[p])] & kLeadByte) ? 2 : 1;
  }
  if (linked) {
    out.append(entry, copied, std::string_view::npos);
    body = std::move(out);
  }
  if (use_bar) ui.SetProgressPos(ui::Slot::Show, kBarOneRes, 0);
}

}  // namespace pio
