#include "patrol/linkify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "maint/maint_jobs.h"
#include "net/answer_outcome.h"
#include "net/http.h"
#include "patrol/tag_reader.h"
#include "patrol/visit_budget.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "store/pending_links.h"
#include "store/text.h"

namespace pio {
namespace {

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

// Per-post naming state: the image counter and the archive names already given out.
struct PostFiles {
  std::string number;  // the post number in four digits
  int counter = 0;
  std::set<std::string> used;  // lower-case, as Windows compares file names

  std::string Name(int n, const std::string& extension) const { return number + "_" + NumberText(n) + extension; }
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

// What a download of a linked file came to.
enum class Fetched {
  Content,  // a 200 answer, whole, within its bounds
  Passing,  // would likely come later: no answer in time, a dropped connection, 408, 429, 5xx, a cut body
  Final,    // will not come: 404, 410, any other status, a file over its bound
  Stopped,  // the program is closing
};

// By the answer table: a failed answer may come whole later, a gone one will not.
Fetched ClassifyStatus(int status) {
  switch (OutcomeOf(RequestKind::LinkedFile, status)) {
    case AnswerOutcome::Content: return Fetched::Content;
    case AnswerOutcome::Failed: return Fetched::Passing;
    default: return Fetched::Final;
  }
}

// Downloads a linked file within the visit's time and disk budget. A visit that may save or
// wait no more asks nothing: the link waits for a later visit as after a passing failure.
Fetched FetchLinked(const std::string& full, std::string& data) {
  VisitBudget* budget = VisitBudget::Current();
  std::uint32_t deadline_ms = LimitsOf(FetchKind::LinkedFile).deadline_ms;
  if (budget) {
    if (budget->EndNote()) return Fetched::Passing;
    deadline_ms = std::min(deadline_ms, budget->RemainingMs());
    if (deadline_ms == 0) return Fetched::Passing;
  }
  Shown().FetchingFile(true);
  HttpAnswer answer;
  const bool answered = HttpFetchAnswerLimited(full, answer, kMaxLinkedFileBytes, deadline_ms);
  Shown().FetchingFile(false);
  if (!answered) {
    // A file over its bound stays over it; a cut or late answer may come whole later.
    if (answer.failure == HttpFailure::Stopped || platform::TransferStopRequested()) return Fetched::Stopped;
    return answer.failure == HttpFailure::TooLarge ? Fetched::Final : Fetched::Passing;
  }
  const Fetched fetched = ClassifyStatus(answer.status);
  if (fetched == Fetched::Content) data = std::move(answer.body);
  return fetched;
}

// What became of a file that came.
enum class Kept { Saved, NgFile, NoRoom };

// True when img\<name> holds other bytes than `data`.
bool HoldsOtherFile(const std::string& folder, const std::string& name, const std::string& data) {
  const std::string path = DataPath(FOLDER_SAVE, folder + "\\img\\" + name);
  std::optional<std::int64_t> size = platform::FileSize(path);
  if (!size) return false;
  if (*size != static_cast<std::int64_t>(data.size())) return true;
  std::optional<std::string> held = ReadDataFile(FOLDER_SAVE, folder + "\\img\\" + name);
  return !held || *held != data;
}

// The name a file is saved under: `name`, unless img\ holds another file of that name (a post
// the server renumbered keeps the pictures its number once named); then the first free
// "<stem>_<k><extension>", k from 2. The same file again (a post converted again after a
// killed visit) keeps its name.
std::string FreeNameFor(const std::string& folder, const std::string& name, const std::string& data) {
  if (!HoldsOtherFile(folder, name, data)) return name;
  const std::size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int k = 2;; ++k) {
    std::string other = stem + "_" + NumberText(k) + extension;
    if (!HoldsOtherFile(folder, other, data)) return other;
  }
}

// The NG test (images only), the visit's disk bounds, then the file under `name` in img\, or
// under a free name when that one holds another file (`name` is then changed).
Kept KeepLinked(FileKind kind, const std::string& data, const std::string& folder, std::string& name) {
  if (kind == FileKind::Image && IsNgSize(static_cast<std::uint32_t>(data.size()))) return Kept::NgFile;
  // Checked before each file, not only every few minutes: one post can link gigabytes.
  VisitBudget* budget = VisitBudget::Current();
  if (!(budget ? budget->MaySave(data.size()) : DiskHasRoomFor(data.size()))) return Kept::NoRoom;
  name = FreeNameFor(folder, name, data);
  if (!ReplaceDataFile(FOLDER_SAVE, folder + "\\img\\" + name, data)) LogFileFailure("ファイル書き込み失敗");
  if (budget) budget->Saved(data.size());
  return Kept::Saved;
}

std::string KeptLinkStart(FileKind kind, Kept kept, const std::string& full, const std::string& name) {
  if (kept == Kept::NgFile) return PlainLinkStart(full, NG_FILE);
  if (kept == Kept::NoRoom) return PlainLinkStart(full, DOWNLOAD_FAILED);
  return kind == FileKind::Archive ? ArchiveLinkStart(name) : ImageLinkStart(full, name);
}

// A real image or archive always holds NUL bytes; an answer without one is an error page.
bool IsFileAnswer(const std::string& data) { return data.find('\0') != std::string::npos; }

// Saves what one address points to and returns the opening tag of its link. A passing
// failure keeps the file name the link would have had (an image uses up its number as when
// it comes), so a later try that succeeds saves what a smooth run saves; `pending` is then
// given that name.
std::string LinkFor(const std::string& written, PostFiles& files, const std::string& folder, std::string* pending) {
  std::string full = FullAddress(written);
  std::string extension = ExtensionOf(full);
  FileKind kind = KindOf(extension);
  if (kind == FileKind::None) return PlainLinkStart(full, NO_SAVED_TYPE);

  std::string data;
  const Fetched fetched = FetchLinked(full, data);
  // Without a list to keep it on, a passing failure is the end of the link too.
  if (fetched == Fetched::Final || fetched == Fetched::Stopped || (fetched == Fetched::Passing && !pending))
    return PlainLinkStart(full, DOWNLOAD_FAILED);
  if (fetched == Fetched::Content && !IsFileAnswer(data)) return PlainLinkStart(full, DOWNLOAD_FAILED);
  if (kind == FileKind::Image) ++files.counter;
  std::string name = kind == FileKind::Archive ? files.ArchiveName(extension) : files.ImageName(extension);
  const Kept kept = fetched == Fetched::Content ? KeepLinked(kind, data, folder, name) : Kept::NoRoom;
  if (kept == Kept::NoRoom && pending) *pending = name;
  return KeptLinkStart(kind, kept, full, name);
}

}  // namespace

bool IsAddressChar(unsigned char c) { return (kByteClasses[c] & kAddressByte) != 0; }

int CountLinkedFiles(std::string_view text) {
  int count = 0;
  std::size_t p = 0;
  while ((p = NextAddressStart(text, p)) != std::string_view::npos) {
    const std::size_t start = p;
    for (++p; p < text.size() && IsAddressChar(static_cast<unsigned char>(text[p])); ++p) {
    }
    if (KindOf(ExtensionOf(FullAddress(text.substr(start, p - start)))) != FileKind::None) ++count;
  }
  return count;
}

void LinkifyBody(std::string& body, int post_number, const std::string& folder) {
  LinkifyBody(body, post_number, folder, nullptr);
}

void LinkifyBody(std::string& body, int post_number, const std::string& folder, std::vector<PendingLink>* pending) {
  // Positions below are positions in the body as it came; `out` is built only once an
  // address is found, so a body without one is left untouched.
  const std::string_view entry = body;
  const std::size_t length = entry.size();
  ShowPort& shown = Shown();
  const bool use_bar = length > kBarThreshold;
  if (use_bar) shown.LinkScan(static_cast<int>(length));

  PostFiles files;
  std::string out;
  bool linked = false;
  std::size_t copied = 0;  // entry bytes already in `out`
  std::size_t p = 0;
  // Only text between tags is linked: a link written into a tag's attribute value would close
  // that value with its quote and turn the rest of the address into attributes of the tag. The
  // markup before each address is passed whole, read as a browser reads it.
  std::size_t markup_at = entry.find('<');
  while ((p = NextAddressStart(entry, p)) != std::string_view::npos) {
    std::size_t markup_end = 0;
    for (; markup_at < p; markup_at = entry.find('<', markup_end)) markup_end = MarkupEnd(entry, markup_at);
    if (markup_end > p) {  // inside a tag or a comment: stays as written
      p = markup_end;
      continue;
    }
    const std::size_t start = p;
    // The address runs to the first byte that is no address character; the end of the body
    // (its terminating NUL) closes one too.
    for (++p; p < length && IsAddressChar(static_cast<unsigned char>(entry[p])); ++p) {
    }
    // The bar moves where the time goes: at each address, before its download.
    if (use_bar) shown.LinkAt(static_cast<int>(p));
    if (!linked) {
      linked = true;
      out.reserve(length + 256);
      files.number = PostNumberText(post_number);
    }
    const std::string written(entry.substr(start, p - start));
    out.append(entry, copied, start - copied);
    std::string kept_name;
    const std::size_t link_at = out.size();
    out += LinkFor(written, files, folder, pending ? &kept_name : nullptr);
    if (!kept_name.empty()) {
      PendingLink link;
      link.post = post_number;
      link.offset = static_cast<std::uint32_t>(link_at);
      link.name = std::move(kept_name);
      link.written = written;
      pending->push_back(std::move(link));
    }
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
  if (use_bar) shown.LinkAt(0);
}

std::string FailedLinkMarkup(const std::string& written) {
  return PlainLinkStart(FullAddress(written), DOWNLOAD_FAILED) + written + "</a>";
}

std::string LinkHost(const std::string& written) {
  std::string full = FullAddress(written);
  std::string_view rest = full;
  rest.remove_prefix(std::min<std::size_t>(rest.size(), 7));  // "http://"
  return LowerAscii(rest.substr(0, rest.find('/')));
}

std::vector<std::string> CameLinkMarkups(const PendingLink& link) {
  const std::string full = FullAddress(link.written);
  const FileKind kind = KindOf(ExtensionOf(full));
  std::vector<std::string> markups;
  for (Kept kept : {Kept::Saved, Kept::NgFile}) {
    if (kept == Kept::NgFile && kind != FileKind::Image) continue;
    markups.push_back(KeptLinkStart(kind, kept, full, link.name) + link.written + "</a>");
  }
  return markups;
}

RetryResult RetryPendingLink(const PendingLink& link, const std::string& folder) {
  RetryResult result;
  const std::string full = FullAddress(link.written);
  const FileKind kind = KindOf(ExtensionOf(full));
  if (kind == FileKind::None) {
    result.reason = "no file type that is saved";
    return result;
  }
  // A visit out of time or room asks nothing: the reason is then the visit's, not a server's.
  const VisitBudget* budget = VisitBudget::Current();
  const bool asks = !budget || (!budget->EndNote() && budget->RemainingMs() > 0);
  std::string data;
  const Fetched fetched = FetchLinked(full, data);
  result.reason = asks ? LastFetchReason() : std::string("the visit's limits");
  switch (fetched) {
    case Fetched::Passing: result.outcome = RetryOutcome::Passing; return result;
    case Fetched::Stopped: result.outcome = RetryOutcome::Stopped; return result;
    case Fetched::Final: return result;
    case Fetched::Content: break;
  }
  if (!IsFileAnswer(data)) {
    result.reason += ", a text answer";
    return result;
  }
  std::string name = link.name;
  const Kept kept = KeepLinked(kind, data, folder, name);
  if (kept == Kept::NoRoom) {
    result.outcome = RetryOutcome::NoRoom;
    return result;
  }
  result.outcome = kept == Kept::Saved ? RetryOutcome::Saved : RetryOutcome::NgFile;
  result.markup = KeptLinkStart(kind, kept, full, name) + link.written + "</a>";
  return result;
}

}  // namespace pio
