#include "patrol/linkify.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "maint/maint_jobs.h"
#include "net/answer_outcome.h"
#include "net/http.h"
#include "patrol/post_draft.h"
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

std::string PostNumberText(int post_number) {
  std::string digits = NumberText(post_number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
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

// A real image or archive always holds NUL bytes; an answer without one is an error page.
bool IsFileAnswer(const std::string& data) { return data.find('\0') != std::string::npos; }

// Fetches and keeps the file of one address. A passing failure keeps the file name the link
// would have had (an image uses up its number as when it comes), so a later try that succeeds
// saves what a smooth run saves.
LinkResult FetchOne(const std::string& written, PostFiles& files, const std::string& folder, LinkFailures failures) {
  const std::string full = FullAddress(written);
  const std::string extension = ExtensionOf(full);
  const FileKind kind = KindOfAddress(full);
  LinkResult result;
  std::string data;
  const Fetched fetched = FetchLinked(full, data);
  // Without a list to keep it on, a passing failure is the end of the link too.
  if (fetched == Fetched::Final || fetched == Fetched::Stopped ||
      (fetched == Fetched::Passing && failures == LinkFailures::End))
    return result;
  if (fetched == Fetched::Content && !IsFileAnswer(data)) return result;
  if (kind == FileKind::Image) ++files.counter;
  result.name = kind == FileKind::Archive ? files.ArchiveName(extension) : files.ImageName(extension);
  const Kept kept = fetched == Fetched::Content ? KeepLinked(kind, data, folder, result.name) : Kept::NoRoom;
  result.fate = kept == Kept::Saved ? LinkFate::Saved : kept == Kept::NgFile ? LinkFate::NgFile : LinkFate::Waiting;
  // A file that found no room is tried again only when the visit keeps a list.
  if (result.fate == LinkFate::Waiting && failures == LinkFailures::End) result.fate = LinkFate::Failed;
  return result;
}

}  // namespace

std::vector<LinkResult> FetchPostLinks(const PostsDraft& draft, const DraftPost& post, const std::string& folder,
                                       LinkFailures failures) {
  const bool use_bar = static_cast<std::size_t>(post.scan_length) > kBarThreshold;
  std::vector<LinkResult> results;
  // Most posts link no file and are too short for the bar.
  if (!use_bar && post.first_link == post.end_link) return results;
  ShowPort& shown = Shown();
  if (use_bar) shown.LinkScan(post.scan_length);
  results.reserve(post.end_link - post.first_link);
  PostFiles files;
  if (post.first_link != post.end_link) files.number = PostNumberText(post.number);
  std::size_t link = post.first_link;
  for (std::size_t stop = post.first_stop; stop < post.end_stop; ++stop) {
    // The bar moves where the time goes: at each address, before its download.
    if (use_bar) shown.LinkAt(draft.stops[stop]);
    if (link < post.end_link && draft.links[link].stop == stop)
      results.push_back(FetchOne(draft.links[link++].written, files, folder, failures));
  }
  if (use_bar) shown.LinkAt(0);
  return results;
}

void LinkifyBody(std::string& body, int post_number, const std::string& folder) {
  LinkifyBody(body, post_number, folder, nullptr);
}

void LinkifyBody(std::string& body, int post_number, const std::string& folder, std::vector<PendingLink>* pending) {
  PostsDraft draft = DraftBodyPiece(body, post_number);
  const std::vector<LinkResult> results =
      FetchPostLinks(draft, draft.posts.front(), folder, pending ? LinkFailures::KeepWaiting : LinkFailures::End);
  CompleteDraft(draft.markup, draft, 1, results, pending);
  body = std::move(draft.markup);
}

std::string FailedLinkMarkup(const std::string& written) {
  return FileLinkStart(written, LinkResult{}) + written + "</a>";
}

std::vector<std::string> CameLinkMarkups(const PendingLink& link) {
  const FileKind kind = KindOfAddress(FullAddress(link.written));
  std::vector<std::string> markups;
  for (LinkFate fate : {LinkFate::Saved, LinkFate::NgFile}) {
    if (fate == LinkFate::NgFile && kind != FileKind::Image) continue;
    markups.push_back(FileLinkStart(link.written, LinkResult{fate, link.name}) + link.written + "</a>");
  }
  return markups;
}

RetryResult RetryPendingLink(const PendingLink& link, const std::string& folder) {
  RetryResult result;
  const std::string full = FullAddress(link.written);
  const FileKind kind = KindOfAddress(full);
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
  const LinkFate fate = kept == Kept::Saved ? LinkFate::Saved : LinkFate::NgFile;
  result.markup = FileLinkStart(link.written, LinkResult{fate, name}) + link.written + "</a>";
  return result;
}

}  // namespace pio
