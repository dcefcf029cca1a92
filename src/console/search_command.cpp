// `pio search WORDS…`: the search of the archive. Hits go to standard output one a line (or as
// JSON), the results page is written to Save/, and the exit status says whether anything was
// found: 0 hits, 1 none, 2 a query that cannot be asked.
#include <optional>
#include <utility>

#include "archive/catalogue_page.h"
#include "command_steps.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "search/search_jobs.h"
#include "store/data_file.h"

namespace pio {
namespace {

const char* const kUsage =
    "pio search WORDS... [--board B] [--title T] [--name N] [--id ID] [--since DATE] [--until DATE] "
    "[--state live|fallen|skipped] [--limit N] [--json]";

const char* StateWord(search::ThreadState s) {
  return s == search::ThreadState::Fallen ? "fallen" : s == search::ThreadState::Skipped ? "skipped" : "live";
}

// The page of the post, as a path a browser opens at the post (its anchor is named "#rN").
std::string PostPath(const search::Hit& h) {
  return platform::NativePathText(DataPath(FOLDER_SAVE, h.folder + "\\index.html")) + "##r" + std::to_string(h.number);
}

std::string HitLine(const search::Hit& h) {
  return h.title + "\t>>" + std::to_string(h.number) + "\t" + h.date + "\t" + HitAuthor(h) + "\t" +
         SnippetLine(h.snippet) + "\t" + PostPath(h) + "\n";
}

// The hits as a JSON array of objects (UTF-8; the string escapes are valid JSON too).
std::string HitsJson(const std::vector<search::Hit>& hits) {
  std::string out = "[";
  for (const search::Hit& h : hits) {
    if (out.size() > 1) out += ",";
    out += "\n{\"number\":" + std::to_string(h.number) + ",\"state\":\"" + StateWord(h.state) + "\"";
    const std::pair<const char*, std::string> kFields[] = {
        {"title", h.title},   {"board", h.board}, {"key", h.key},
        {"name", h.name},     {"trip", h.trip},   {"mail", h.mail},
        {"date", h.date},     {"id", h.id},       {"snippet", SnippetLine(h.snippet)},
        {"path", PostPath(h)}};
    for (const auto& [field, value] : kFields) {
      out += ",\"" + std::string(field) + "\":";
      AppendJsString(out, value);
    }
    out += "}";
  }
  out += "\n]\n";
  return out;
}

// Takes "--option VALUE" out of `args`; false (refused, status in `refused`) when the value is
// missing.
bool TakeValue(std::vector<std::string>& args, const char* option, std::optional<std::string>& value, int& refused) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    if (i + 1 >= args.size()) {
      refused = RefuseInput(std::string("マスター、") + option + " の後ろに値を書いてね。", kUsage);
      return false;
    }
    value = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

// The request from the command line; none when it is refused (status in `refused`).
std::optional<SearchRequest> RequestOf(std::vector<std::string> args, bool& json, int& refused) {
  json = TakeFlag(args, "--json");
  std::optional<std::string> board, title, name, id, since, until, state, limit;
  const struct {
    const char* option;
    std::optional<std::string>* value;
  } kOptions[] = {{"--board", &board}, {"--title", &title}, {"--name", &name},   {"--id", &id},
                  {"--since", &since}, {"--until", &until}, {"--state", &state}, {"--limit", &limit}};
  for (const auto& o : kOptions)
    if (!TakeValue(args, o.option, *o.value, refused)) return std::nullopt;
  if ((refused = RefuseUnknownOption(args, kUsage))) return std::nullopt;
  SearchRequest request;
  for (const std::string& word : args) request.text += (request.text.empty() ? "" : " ") + word;
  std::string why;
  if (!SetSearchFilters({board, title, name, id, since, until, state}, request.filters, why)) {
    refused = RefuseInput(why, kUsage);
    return std::nullopt;
  }
  if (limit) {
    int n = 0;
    for (char c : *limit) n = (c >= '0' && c <= '9' && n < 100000) ? n * 10 + (c - '0') : -1;
    if (n <= 0 || limit->empty()) {
      refused = RefuseInput("マスター、--limit には1以上の数を書いてね。", kUsage);
      return std::nullopt;
    }
    request.limit = n;
  }
  search::Query check = request.filters;
  if (!search::ParseQuery(request.text, check, why) || !search::CheckQuery(check, why)) {
    refused = RefuseInput(why, kUsage);
    return std::nullopt;
  }
  return request;
}

}  // namespace

int SearchStep(CommandContext& c) {
  bool json = false;
  int refused = 0;
  std::optional<SearchRequest> request = RequestOf(c.args, json, refused);
  if (!request) return refused;
  // Without a resident nothing keeps the index: this run brings it up to date first.
  if (!c.resident) SyncSearchIndexNow();
  SearchOutcome outcome = RunSearch(*request);
  if (!c.resident) StopSearchIndex();
  c.finish = [&c, outcome = std::move(outcome), json] {
    using Kind = SearchOutcome::Kind;
    if (outcome.kind == Kind::Unavailable) {
      ReplyFailure(c, "マスター、検索の索引が開けなかったよ。データフォルダ（Cache/ のあるフォルダ）で探してね。\r\n");
      return;
    }
    if (json) c.reply.out_utf8 += HitsJson(outcome.hits);
    else
      for (const search::Hit& h : outcome.hits) c.reply.out_utf8 += HitLine(h);
    if (outcome.building) ReplyFailure(c, "索引はまだ作っている途中だから、全部は見つからないかも。\r\n");
    c.status = outcome.kind == Kind::Found ? 0 : 1;
    if (outcome.kind == Kind::NoneFound) ReplyFailure(c, "マスター、見つからなかったよ。\r\n");
  };
  return 0;
}

}  // namespace pio
