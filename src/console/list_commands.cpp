// `pio list VIEW` and `pio remove VIEW N`: the main window's three lists and its Delete button,
// as the list jobs. The commander runs them under the list box's own messages, as for a click.
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/list_views.h"
#include "command_steps.h"
#include "net/url_forms.h"
#include "runtime/command_args.h"
#include "runtime/messages.h"
#include "store/text.h"

namespace pio {
namespace {

// The list named by `name`; none for a name the main window has no view button for.
std::optional<ListKind> KindOf(const std::string& name) {
  if (name == "boards") return ListKind::Boards;
  if (name == "threads") return ListKind::Threads;
  if (name == "cache") return ListKind::Cache;
  return std::nullopt;
}

// 1-based line number; 0 when `text` is not one.
int LineNumber(const std::string& text) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(text.c_str());
}

}  // namespace

int ListStep(CommandContext& c) {
  static const char* const kUsage = "pio list boards|threads|cache";
  if (c.args.size() != 1) return RefuseInput("マスター、見たいリストを1つ選んでね。", kUsage);
  const std::optional<ListKind> kind = KindOf(c.args[0]);
  if (!kind) return RefuseInput(kUnknownView, kUsage);
  const bool queued = c.OnCommander(TM_REFRESH_LIST, [&c, kind = *kind] {
    const Listing listing = ListEntries(kind);
    std::string out;
    for (std::size_t i = 0; i < listing.rows.size(); ++i)
      out += NumberText(static_cast<std::int32_t>(i + 1)) + ": " + listing.rows[i].line + "\r\n";
    out += "全部で" + NumberText(static_cast<std::int32_t>(listing.rows.size())) + "件だよ。\r\n";
    c.ui.Reply(out);
  });
  return queued ? 0 : 1;
}

int RemoveStep(CommandContext& c) {
  static const char* const kUsage = "pio remove boards|threads|cache N | pio remove threads|cache URL";
  if (c.args.size() != 2) return RefuseInput("マスター、リストと行番号を1つずつ入れてね。", kUsage);
  const std::optional<ListKind> kind = KindOf(c.args[0]);
  if (!kind) return RefuseInput(kUnknownView, kUsage);
  // A thread named by its address stays the same thread however the list moved since it was
  // shown; its row is looked up in the listing the removal is made from.
  std::optional<std::string> address;
  int line = 0;
  if (c.args[1].rfind("http", 0) == 0) {
    if (*kind == ListKind::Boards)
      return RefuseInput("マスター、板はURLじゃなくて行番号で選んでね（番号は pio list boards で見られるよ）。",
                         kUsage);
    std::vector<std::string> sjis;
    if (!SjisArgs({c.args[1]}, sjis)) return RefuseInput(kUnreadableArgs, kUsage);
    address = ThreadUrlOfBrowserForm(sjis[0]);
    if (!address)
      return RefuseInput("マスター、それはスレのURLに見えないよ。http://～/test/read.cgi/板/スレ番号/ の形で入れてね。",
                         kUsage);
  } else {
    line = LineNumber(c.args[1]);
    if (line == 0)
      return RefuseInput("マスター、行番号は1から始まる整数で書いてね（番号は pio list で見られるよ）。", kUsage);
  }
  struct Result {
    std::optional<Removal> removal;  // none: the commander left before running it
    std::string line;                // the removed row's
  };
  auto result = std::make_shared<Result>();
  const bool queued = c.OnCommander(TM_DELETE_SELECTED, [&c, kind = *kind, line, address, result] {
    const Listing listing = ListEntries(kind);
    const int index = address ? RowOfThread(listing, *address) : line - 1;
    result->removal = RemoveEntry(listing, index);
    if (result->removal == Removal::Removed) result->line = listing.rows[static_cast<std::size_t>(index)].line;
    // The Delete button says so in a box.
    if (result->removal == Removal::NothingListed) ConsoleStatus(c.ui).Refuse({kNothingToDelete});
  });
  if (!queued) return 1;
  c.finish = [&c, line, address, result] {
    if (result->removal == Removal::Removed) {
      c.reply.out += "「" + result->line + "」、リストから消したよ。\r\n";
      return;
    }
    if (result->removal == Removal::NoSuchRow)
      ReplyFailure(c, address ? std::string("マスター、そのURLのスレはこのリストに無いよ。\r\n")
                              : "マスター、" + NumberText(line) + "番の項目は無いよ。\r\n");
    c.status = 1;
  };
  return 0;
}

}  // namespace pio
