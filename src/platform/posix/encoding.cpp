#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace pio::platform {
namespace {

// Converts with iconv; bytes the target cannot hold become `replacement` and the
// conversion goes on after them.
std::string Convert(const char* to, const char* from, const std::string& in, const char* replacement,
                    std::size_t skip_on_error) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  while (src_left > 0) {
    char* dst = buf.data();
    std::size_t dst_left = buf.size();
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf.data(), buf.size() - dst_left);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace the offending unit and carry on.
      out += replacement;
      std::size_t step = skip_on_error < src_left ? skip_on_error : src_left;
      if (errno == EILSEQ && skip_on_error > 1) {
        // A UTF-8 sequence: skip the lead byte and its continuation bytes.
        step = 1;
        while (step < src_left && (static_cast<unsigned char>(src[step]) & 0xC0) == 0x80) ++step;
      }
      src += step;
      src_left -= step;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8FromSjis(const std::string& sjis) { return Convert("UTF-8", "CP932", sjis, "?", 1); }

std::string SjisFromUtf8(const std::string& utf8) { return Convert("CP932", "UTF-8", utf8, "?", 4); }

}  // namespace pio::platform
