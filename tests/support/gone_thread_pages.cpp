// The board software's read pages for a thread no longer in its board. Kept apart from the
// fake BBS, which is built with a UTF-8 execution character set: these pages are Shift_JIS.
#include "support/fake_bbs.h"

namespace pio::test {

std::string GoneThreadPageText(GoneThreadPage which) {
  const std::string head = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">";
  if (which == GoneThreadPage::WaitingForPastLog)
    return head +
           "<title>html化待ちです…</title></head><body><h1>html化待ちです…</h1>"
           "<p>このスレッドは過去ログ倉庫に格納されるのを待っています。</p></body></html>";
  return head +
         "<title>隊長！過去ログ倉庫に…</title></head><body><h1>隊長！過去ログ倉庫に…</h1>"
         "<p>このスレッドは過去ログ倉庫に格納されています。</p></body></html>";
}

}  // namespace pio::test
