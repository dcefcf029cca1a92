/*
 * Reads service endpoints from the environment. Each one falls back to its built-in default when
 * the variable is unset or empty.
 */
#include "platform/env.h"

#include <cstdlib>

namespace pio::platform {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string MenuUrl() { return EnvOr("PIO_MENU_URL", "http://menu.2ch.net/bbstable.html"); }

std::vector<std::string> BoardDomains() {
  std::string all = EnvOr("PIO_BOARD_DOMAINS", ".2ch.net/,.bbspink.com/");
  std::vector<std::string> out;
  std::string cur;
  // Splits on commas and drops empty pieces, so "a,,b," gives two domains and a value of commas
  // alone gives none.
  for (char c : all) {
    if (c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string UpdateUrl() {
  std::string u = EnvOr("PIO_UPDATE_URL", "http://mosskaper.example.jp/pio/");
  if (u.empty() || u.back() != '/') u += '/';
  return u;
}

}  // namespace pio::platform
