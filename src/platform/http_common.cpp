// The parts of the HTTP seam both adapters share.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/http.h"
#include "platform/http_adapter.h"

namespace pio::platform {
namespace {
thread_local std::string t_last_reason;
}  // namespace

bool HttpGetAnswer(const std::string& url, const std::string& header_line, HttpAnswer& answer, std::uint64_t max_bytes,
                   std::uint32_t deadline_ms, bool gzip) {
  TransferProgress(0, false);
  const bool ok = TransferAnswer(url, header_line, answer, max_bytes, deadline_ms, gzip);
  TransferProgress(answer.wire_bytes, true);
  t_last_reason = answer.reason;
  return ok;
}

bool HttpGet(const std::string& url, std::string& body, std::uint64_t max_bytes, std::uint32_t deadline_ms) {
  HttpAnswer answer;
  const bool ok = HttpGetAnswer(url, std::string(), answer, max_bytes, deadline_ms);
  body = std::move(answer.body);
  return ok;
}

bool FailedHead(HttpHeadAnswer& answer, HttpFailure failure, std::string reason) {
  answer.failure = failure;
  answer.reason = std::move(reason);
  return false;
}

bool HttpHead(const std::string& url, HttpHeadAnswer& answer, std::uint32_t deadline_ms) {
  answer = HttpHeadAnswer();
  const bool ok = TransferStopRequested() ? FailedHead(answer, HttpFailure::Stopped, "stopped")
                                          : TransferHead(url, deadline_ms, answer);
  if (!ok) {
    answer.status = 0;
    answer.length = -1;
  }
  t_last_reason = answer.reason;
  return ok;
}

const std::string& LastTransferReason() { return t_last_reason; }

// What a size check's answer says when it gives no length.
std::string HeadReason(int status, std::int64_t length) {
  std::string reason = "HTTP " + std::to_string(status);
  if (length < 0) reason += ", no Content-Length";
  else if (length == 0) reason += ", Content-Length 0";
  return reason;
}

bool TransferStopRequested() {
  const TransferHooks* hooks = TransferHooksScope::Current();
  return hooks && hooks->stop && hooks->stop->load();
}

void TransferReceived(std::uint32_t bytes) {
  const TransferHooks* hooks = TransferHooksScope::Current();
  if (hooks && hooks->received) hooks->received(bytes);
}

void TransferProgress(std::uint64_t so_far, bool ended) {
  const TransferHooks* hooks = TransferHooksScope::Current();
  if (hooks && hooks->progress) hooks->progress(so_far, ended);
}

std::uint32_t RealDeadlineMs(std::uint32_t program_ms) {
  // Half a minute at least: a scaled clock (demos, the Wine suite) must not make a local
  // answer on a busy machine, or a reply a test holds back on purpose, look like a hung one.
  constexpr std::uint32_t kShortest = 30000;
  return std::max(kShortest, ScaledPeriod(program_ms));
}

namespace {
// A run of decimal digits at `pos` as a number, advancing `pos`; -1 when there is none or it
// does not fit.
std::int64_t ReadNumber(const std::string& text, std::size_t& pos) {
  const std::size_t begin = pos;
  std::int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value > (INT64_MAX - 9) / 10) return -1;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos == begin ? -1 : value;
}

void SkipSpaces(const std::string& text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}
}  // namespace

void ReadContentRange(const std::string& value, HttpAnswer& answer) {
  answer.range_first = answer.range_last = answer.range_total = -1;
  std::size_t pos = 0;
  SkipSpaces(value, pos);
  if (value.compare(pos, 6, "bytes ") != 0) return;
  pos += 6;
  SkipSpaces(value, pos);
  std::int64_t first = -1, last = -1;
  if (pos < value.size() && value[pos] == '*') {
    ++pos;
  } else {
    first = ReadNumber(value, pos);
    if (first < 0 || pos >= value.size() || value[pos] != '-') return;
    ++pos;
    last = ReadNumber(value, pos);
    if (last < first) return;
  }
  if (pos >= value.size() || value[pos] != '/') return;
  ++pos;
  std::int64_t total = -1;
  if (pos < value.size() && value[pos] == '*') {
    ++pos;
  } else {
    total = ReadNumber(value, pos);
    if (total < 0) return;
  }
  SkipSpaces(value, pos);
  if (pos != value.size()) return;
  // A range that ends past the total is no range of that file.
  if (total >= 0 && last >= total) return;
  answer.range_first = first;
  answer.range_last = last;
  answer.range_total = total;
}

bool AppendWithinLimit(std::string& body, const char* piece, std::size_t n, std::uint64_t limit) {
  const std::uint64_t wanted = body.size() + static_cast<std::uint64_t>(n);
  if (wanted > limit) return false;
  if (wanted > body.capacity()) {
    const std::uint64_t doubled = std::max<std::uint64_t>(wanted, 2 * static_cast<std::uint64_t>(body.capacity()));
    body.reserve(static_cast<std::size_t>(std::min(limit, doubled)));
  }
  body.append(piece, n);
  return true;
}

}  // namespace pio::platform
