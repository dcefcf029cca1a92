#include "net/url_forms.h"

#include <cstddef>
#include <vector>

#include "store/text.h"
#include "store/tracked_thread.h"

namespace pio {
namespace {

constexpr std::size_t kWorkLimit = 100;  // rebuilt addresses stay under this many characters

// Position of the n-th slash (1-based count), or npos.
std::size_t NthSlash(const std::string& s, int n) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) {
    at = s.find('/', at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return at;
  }
  return at;
}

// Text between the n-th and (n+1)-th slash; none when either is missing.
std::optional<std::string> BetweenSlashes(const std::string& s, int n) {
  std::size_t from = NthSlash(s, n);
  if (from == std::string::npos) return std::nullopt;
  std::size_t to = s.find('/', from + 1);
  if (to == std::string::npos) return std::nullopt;
  return s.substr(from + 1, to - from - 1);
}

// Walks a read.cgi address dropping "/test" and "/read.cgi" (the characters seen while the
// slash count is 3 or 4) and stops before the 6th slash; `rest` is what follows it.
std::string BoardPartOf(const std::string& thread_url, std::size_t* rest) {
  std::string out;
  int slashes = 0;
  std::size_t i = 0;
  for (; i < thread_url.size(); ++i) {
    char c = thread_url[i];
    if (c == '/') ++slashes;
    if (slashes == 6) break;
    if (slashes == 3 || slashes == 4) continue;
    out += c;
  }
  if (rest) *rest = i;
  return out;
}

}  // namespace

std::optional<std::string> BoardNameOf(const std::string& url) {
  return BetweenSlashes(url, InStr(1, url, "read.cgi") > 0 ? 5 : 3);
}

std::string BoardUrlOf(const std::string& thread_url) { return BoardPartOf(thread_url, nullptr) + "/"; }

std::string DatUrlOf(const std::string& thread_url) {
  std::size_t at;
  std::string out = BoardPartOf(thread_url, &at);
  if (at >= thread_url.size()) return out;  // no 6th slash
  out += "/dat/";
  std::size_t end = thread_url.find('/', at + 1);
  if (end == std::string::npos) return out + thread_url.substr(at + 1);
  return out + thread_url.substr(at + 1, end - at - 1) + ".dat";
}

std::string DatUrlOfTyped(const std::string& typed_url) {
  // Segments between slashes, counted from 1; "http:" is the 1st and the empty text between
  // the two slashes of the scheme the 2nd.
  auto segment = [&](int n) { return BetweenSlashes(typed_url + "/", n - 1).value_or(""); };
  return "http://" + segment(3) + "/" + segment(6) + "/dat/" + segment(7) + ".dat";
}

std::string ThreadUrlOf(const std::string& board_url, const std::string& key) {
  std::size_t third = NthSlash(board_url, 3);
  if (third == std::string::npos) return board_url + "/test/read.cgi" + key + "/";
  return board_url.substr(0, third) + "/test/read.cgi" + board_url.substr(third) + key + "/";
}

std::string KeyOf(const std::string& thread_url) {
  std::size_t sixth = NthSlash(thread_url, 6);
  if (sixth == std::string::npos) return std::string();
  std::size_t seventh = thread_url.find('/', sixth + 1);
  return thread_url.substr(sixth + 1, seventh == std::string::npos ? std::string::npos : seventh - sixth - 1);
}

std::optional<ThreadAddresses> ThreadAddressesOnBoard(const std::string& thread_url, const std::string& new_board_url) {
  std::size_t sixth = NthSlash(thread_url, 6);
  std::size_t third = NthSlash(new_board_url, 3);
  if (sixth == std::string::npos || third == std::string::npos) return std::nullopt;
  std::string tail = thread_url.substr(sixth + 1);  // "key/"
  if (tail.empty()) return std::nullopt;
  std::string new_thread =
      new_board_url.substr(0, third + 1) + "test/read.cgi/" + new_board_url.substr(third + 1) + tail;
  std::string new_dat = new_board_url + "dat/" + tail.substr(0, tail.size() - 1) + ".dat";
  if (new_thread.size() >= kWorkLimit || new_dat.size() >= kWorkLimit) return std::nullopt;
  return ThreadAddresses{new_thread, new_dat};
}

bool LooksLikeThreadUrl(const std::string& url) { return InStr(1, url, "/read.cgi/") > 0 && CountChar(url, "/") == 7; }

std::optional<std::string> ThreadUrlOfBrowserForm(const std::string& shown) {
  // A query ("?v=pc") or a fragment ("#50") chooses how the page shows; the thread is the same.
  const std::string typed = shown.substr(0, shown.find_first_of("?#"));
  const std::string marker = "/read.cgi/";
  const std::size_t at = typed.find(marker);
  // "http://host/test": the three slashes before read.cgi.
  if (at == std::string::npos || CountChar(typed.substr(0, at), "/") != 3 || typed.rfind("http", 0) != 0) return {};
  std::vector<std::string> parts;  // board, key, then the view and an empty part after a final slash
  std::size_t from = at + marker.size();
  for (;;) {
    std::size_t slash = typed.find('/', from);
    parts.push_back(typed.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  auto all_of = [](const std::string& text, const char* allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
  };
  if (parts.size() < 2 || parts.size() > 4) return {};
  const std::string& board = parts[0];
  const std::string& key = parts[1];
  if (!all_of(board, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") || board == "." ||
      board == ".." || !all_of(key, "0123456789"))
    return {};
  // After the key: nothing, a final slash, or a view of posts with or without its own slash.
  if (parts.size() >= 3 && !parts[2].empty()) {
    const std::string& view = parts[2];
    bool last = view[0] == 'l' ? all_of(view.substr(1), "0123456789") : false;
    bool range = all_of(view, "0123456789-n") && view.find_first_of("0123456789") != std::string::npos;
    if (!last && !range && view != "n") return {};
  }
  if (parts.size() == 4 && (parts[2].empty() || !parts[3].empty())) return {};
  return typed.substr(0, at) + marker + board + "/" + key + "/";
}

}  // namespace pio
