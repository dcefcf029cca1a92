// What every fuzz target needs before its first input: the store connected to the runtime as
// at start, every fetch sent to a proxy address where nothing listens (so nothing a parser
// triggers leaves the machine, and the fetch fails at once) and a fresh data root as the
// current folder (so the paths given to libFuzzer must be absolute).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pio::fuzz {

// Once per process; later calls do nothing.
void Prepare();

// The input as text, and cut into `count` parts at its first count-1 NUL bytes (missing parts
// are empty), so one input can feed a parser several strings.
std::string Text(const std::uint8_t* data, std::size_t size);
std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size, std::size_t count);

}  // namespace pio::fuzz
