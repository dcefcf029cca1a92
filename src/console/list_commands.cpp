// `pio list VIEW` and `pio remove VIEW N`: the main window's list box, its three view
// buttons and its Delete button. The main thread presses the buttons; the commander fills
// the list and deletes, as for a click.
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/list_views.h"
#include "app/shell.h"
#include "command_steps.h"
#include "net/url_forms.h"
#include "runtime/command_args.h"
#include "store/text.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

using ui::Slot;

// The view button named by `name`; 0 for none.
int ViewButton(const std::string& name) {
  if (name == "boards") return main_ids::kBoards;
  if (name == "threads") return main_ids::kThreads;
  if (name == "cache") return main_ids::kCache;
  return 0;
}

// Clicks a view button: the three are one radio group.
void ShowView(ConsoleUi& ui, int button) {
  for (int id : {main_ids::kBoards, main_ids::kThreads, main_ids::kCache}) ui.SetChecked(Slot::Main, id, id == button);
  OnMainCommand(button);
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
  int button = ViewButton(c.args[0]);
  if (button == 0) return RefuseInput(kUnknownView, kUsage);
  ShowView(c.ui, button);
  // Read right after the commander filled it, before anything else can refill it.
  c.OnCommander([&c] {
    std::vector<std::string> items = c.ui.ListItems(Slot::Main, main_ids::kList);
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
      out += NumberText(static_cast<std::int32_t>(i + 1)) + ": " + items[i] + "\r\n";
    out += "全部で" + c.ui.GetText(Slot::Main, main_ids::kCount) + "件だよ。\r\n";
    c.ui.Reply(out);
  });
  return 0;
}

int RemoveStep(CommandContext& c) {
  static const char* const kUsage = "pio remove boards|threads|cache N | pio remove threads|cache URL";
  if (c.args.size() != 2) return RefuseInput("マスター、リストと行番号を1つずつ入れてね。", kUsage);
  int button = ViewButton(c.args[0]);
  if (button == 0) return RefuseInput(kUnknownView, kUsage);
  // A thread named by its address stays the same thread however the list moved since it was
  // shown; the line is looked up on the commander, right after the refill.
  std::optional<std::string> address;
  int line = 0;
  if (c.args[1].rfind("http", 0) == 0) {
    if (button == main_ids::kBoards)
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
  ShowView(c.ui, button);
  // Between the refill and the deletion: select the line, as a click would.
  auto removed = std::make_shared<std::string>();
  auto missing = std::make_shared<bool>(false);
  const bool registrations = button == main_ids::kThreads;
  c.OnCommander([&c, line, address, registrations, removed, missing]() mutable {
    std::vector<std::string> items = c.ui.ListItems(Slot::Main, main_ids::kList);
    if (address) line = LineOfThread(registrations, *address) + 1;
    if (items.empty()) return;  // the Delete button says there is nothing to delete
    if (line < 1 || static_cast<std::size_t>(line) > items.size()) {
      *missing = true;
      c.ui.ListSetSelection(Slot::Main, main_ids::kList, -1);  // nothing selected: nothing deleted
      return;
    }
    *removed = items[static_cast<std::size_t>(line) - 1];
    c.ui.ListSetSelection(Slot::Main, main_ids::kList, line - 1);
  });
  OnMainCommand(main_ids::kDelete);
  c.finish = [&c, line, address, removed, missing] {
    if (*missing && address) {
      c.reply.out += "マスター、そのURLのスレはこのリストに無いよ。\r\n";
      c.status = 1;
    } else if (*missing) {
      c.reply.out += "マスター、" + NumberText(line) + "番の項目は無いよ。\r\n";
      c.status = 1;
    } else if (removed->empty()) {
      c.status = 1;
    } else {
      c.reply.out += "「" + *removed + "」、リストから消したよ。\r\n";
    }
  };
  return 0;
}

}  // namespace pio
