// The small text helpers whose exact behaviour the record formats, the board-table parser
// and the searches rely on. Everything counts bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace pio {

// 1-based position of the first occurrence of `pattern` at or after `start`, or 0.
// An empty pattern gives `start`; a start below 1 gives 0.
int InStr(int start, std::string_view text, std::string_view pattern);
// Bytes of `text` equal to the first byte of `pattern`.
int CountChar(std::string_view text, std::string_view pattern);
std::string NumberText(std::int32_t value);
// 17-digit local-time name of a record file; never the same text twice in one process.
std::string RecordStamp();
// The stamp text of one local time: yyyymmddhhmmss and 3 digits of milliseconds.
std::string RecordStampOf(const platform::LocalTime& t);

}  // namespace pio
