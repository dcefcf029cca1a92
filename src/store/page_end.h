// A small file beside a tracked thread's record, Cache\<stamp>.end: where the saved page's end
// begins and what the dat copy holds, so a visit that only adds posts writes them where the
// page's end began and reads only the copy's last line, never the whole body or the whole
// copy. The record's own layout stays as older versions read it; this file is only a hint,
// checked against the record, the page and the copy before use. Missing, damaged or stale, it
// leaves the visit to the whole rewrite.
#pragma once
#include <cstdint>
#include <string>

namespace pio {

struct PageEnd {
  // The page: bytes before the body, and the record's body bytes it holds after them (its end
  // follows). -1 when not known.
  std::int64_t head = -1;
  std::int64_t body = -1;
  // The head's shape (what it is apart from the fields that change from visit to visit).
  std::int64_t shape = -1;
  // The dat copy: its size as stored, and its whole lines. -1 when not known.
  std::int64_t dat_size = -1;
  std::int64_t dat_lines = -1;

  bool KnowsPage() const { return head > 0 && body >= 0 && shape >= 0; }
  bool KnowsDat() const { return dat_size >= 0 && dat_lines >= 0; }
  void ForgetPage() { head = body = shape = -1; }
  void ForgetDat() { dat_size = dat_lines = -1; }
  bool operator==(const PageEnd&) const = default;
};

std::string PageEndName(const std::string& record_name);

// The file's content; all unknown when it is missing or does not check out.
PageEnd ReadPageEnd(const std::string& record_name);
// Replaces the file (one crash-safe replace); with nothing known, deletes it.
[[nodiscard]] bool WritePageEnd(const std::string& record_name, const PageEnd& end);
// Drops what the file says about the page, keeping the copy's part: before anything rewrites
// the page or the record's body other than by adding posts at the end.
void ForgetPagePlace(const std::string& record_name);

// Deletes the .end files whose record is gone (an older version deleted the record without
// them). Returns how many.
int RemoveOrphanPageEnds();

// The text form (exposed for tests): "pio-page-end 1", the five numbers and a checksum.
std::string PageEndText(const PageEnd& end);
PageEnd ParsePageEnd(const std::string& text);

}  // namespace pio
