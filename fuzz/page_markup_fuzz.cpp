// Arbitrary dat bytes converted and written as a page: what the page holds of the server's
// text never makes markup that runs. The posts are read back the way a browser splits tags
// (quoted values run past '>'), independently of the filter, and must hold only the tags the
// BBS writes plus the page's own span and div, no event handler but the viewer's own calls,
// and no address with a script scheme. The thread's title (the first line's last field)
// reaches the page as text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "patrol/convert.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/records.h"

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool Alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
bool Starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

[[noreturn]] void Fail(const char* what, std::string_view where) {
  std::fprintf(stderr, "live markup from server text: %s in [%.*s]\n", what, static_cast<int>(where.size()),
               where.data());
  std::abort();
}

// The viewer's handler calls the conversion writes: a known function, arguments of digits,
// commas and quoted texts without quotes or entities, then ";" and perhaps "return false".
void CheckHandler(std::string_view value, std::string_view tag) {
  static const char* const kCalls[] = {"g_res(",   "no_menu(", "w_res(",   "ID_menu(", "s_res(",
                                       "url_tip(", "i_vier(",  "ivclose(", "i_menu("};
  if (!Starts(value, "javascript:")) Fail("event handler", tag);
  std::string_view call = value.substr(11);
  bool known = false;
  for (const char* c : kCalls) known = known || Starts(call, c);
  if (!known) Fail("unknown handler call", tag);
  const std::size_t open = call.find('('), close = call.find(')');
  if (close == std::string_view::npos) Fail("handler call not closed", tag);
  const std::string_view args = call.substr(open + 1, close - open - 1);
  if (args.find_first_of("&\"()") != std::string_view::npos) Fail("handler arguments", tag);
  const std::string_view rest = call.substr(close + 1);
  if (rest != ";" && rest != "; return false;" && rest != "; return false") Fail("text after the handler", tag);
}

void CheckAddress(std::string_view value, std::string_view tag) {
  const std::string v = Lower(value);
  for (const char* safe : {"http://", "https://", "../", "#", "img/"})
    if (Starts(v, safe)) return;
  // Without a ':' and without entities no scheme can be spelt: a relative address.
  if (v.find_first_of(":&") != std::string::npos) Fail("address with a scheme", tag);
}

void CheckTag(std::string_view name, std::string_view attr, std::string_view value, std::string_view tag) {
  const std::string a = Lower(attr);
  if (Starts(a, "on")) CheckHandler(value, tag);
  if (a == "href" || a == "src" || a == "action" || a == "formaction" || a == "data" || a == "background" ||
      a == "srcset" || a == "poster" || a == "xlink:href")
    CheckAddress(value, tag);
  if (a == "style") Fail("style attribute", tag);
  (void)name;
}

// Reads `html` as a browser splits it into text and tags and checks every tag.
void CheckPosts(std::string_view html) {
  static const char* const kTags[] = {"a", "b", "br", "font", "hr", "img", "span", "div"};
  const std::size_t n = html.size();
  std::size_t p = 0;
  while ((p = html.find('<', p)) != std::string_view::npos) {
    const std::size_t lt = p++;
    if (p < n && (html[p] == '!' || html[p] == '?')) Fail("comment or declaration", html.substr(lt, 40));
    const bool end = p < n && html[p] == '/';
    if (end) ++p;
    if (p >= n || !Alpha(html[p])) continue;  // text
    const std::size_t name_begin = p;
    while (p < n && !Space(html[p]) && html[p] != '/' && html[p] != '>') ++p;
    const std::string name = Lower(html.substr(name_begin, p - name_begin));
    bool allowed = false;
    for (const char* t : kTags) allowed = allowed || name == t;
    if (!allowed) Fail("tag outside the allowed list", html.substr(lt, 60));
    for (;;) {
      while (p < n && (Space(html[p]) || html[p] == '/')) ++p;
      if (p >= n) Fail("tag open at the end of the posts", html.substr(lt, 60));
      if (html[p] == '>') break;
      const std::size_t a = p++;
      while (p < n && !Space(html[p]) && html[p] != '/' && html[p] != '>' && html[p] != '=') ++p;
      const std::string_view attr = html.substr(a, p - a);
      std::size_t q = p;
      while (q < n && Space(html[q])) ++q;
      std::string_view value;
      if (q < n && html[q] == '=') {
        ++q;
        while (q < n && Space(html[q])) ++q;
        if (q < n && (html[q] == '"' || html[q] == '\'')) {
          const std::size_t close = html.find(html[q], q + 1);
          if (close == std::string_view::npos) Fail("quote open at the end of the posts", html.substr(lt, 60));
          value = html.substr(q + 1, close - q - 1);
          p = close + 1;
        } else {
          const std::size_t v = q;
          while (q < n && !Space(html[q]) && html[q] != '>') ++q;
          value = html.substr(v, q - v);
          p = q;
        }
      }
      if (!end) CheckTag(name, attr, value, html.substr(lt, p - lt));
    }
    ++p;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pio::fuzz::Prepare();
  const std::string dat = pio::fuzz::Text(data, size);
  namespace tr = pio::tracked_record;
  pio::TrackedThreadRecord record;
  record.header.SetText(tr::thread_url, "http://127.0.0.1/test/read.cgi/fuzz/1234567890/");
  record.header.SetText(tr::folder, "fuzz");
  // The title as the first line carries it, cut to the record's field.
  std::string_view first = std::string_view(dat).substr(0, dat.find('\n'));
  std::size_t title_at = 0;
  for (int field = 0; field < 4 && title_at != std::string_view::npos; ++field) {
    title_at = first.find("<>", title_at);
    if (title_at != std::string_view::npos) title_at += 2;
  }
  std::string title = title_at == std::string_view::npos ? std::string() : std::string(first.substr(title_at));
  title = title.substr(0, std::min(title.size(), tr::title.size - 1)).c_str();
  record.header.SetText(tr::title, title);
  const pio::ConvertResult r = pio::ConvertNewPosts(dat, record, pio::platform::TickCount());
  if (r.outcome == pio::ConvertOutcome::Converted) {
    CheckPosts(record.body);
    const std::string page = pio::BuildThreadPage(record.header, record.body, pio::PAGE_BE, pio::platform::LocalTime{});
    const std::size_t at = page.find("<title>") + 7;
    const std::string written = record.header.Text(tr::title);
    // Every '<' of the title became "&lt;": the title's text holds none.
    std::size_t lts = 0;
    for (char c : written) lts += c == '<';
    const std::size_t end = at + written.size() + 3 * lts;
    if (page.substr(at, end - at).find('<') != std::string::npos) Fail("title markup", page.substr(at, end - at));
  }
  std::error_code ec;
  std::filesystem::remove_all("Save", ec);
  std::filesystem::create_directory("Save", ec);
  return 0;
}
