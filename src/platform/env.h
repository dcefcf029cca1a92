// Service endpoints and knobs read from the environment, with the product's defaults.
#pragma once
#include <string>
#include <vector>

namespace pio::platform {

std::string EnvOr(const char* name, const std::string& fallback);
std::string MenuUrl();                    // PIO_MENU_URL
std::vector<std::string> BoardDomains();  // PIO_BOARD_DOMAINS, comma-separated
std::string UpdateUrl();                  // PIO_UPDATE_URL, ends in "/"

}  // namespace pio::platform
