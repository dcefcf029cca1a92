// The fake BBS as a stand-alone server for the Wine checks: a board table with one board, a
// subject list with one matching thread, two threads (one to register by hand, one for the
// search to find), and a version reply held back so that the commander stays busy until the
// checks let it go: it trickles out a byte every half second until the file PORT_FILE.release
// appears, then the rest goes at once.
// It also serves the misbehaving-answer table (tests/net/misbehaving_answers.h) and the
// size-check table (tests/net/head_answers.h).
// Usage: wine_bbs PORT_FILE [REQUEST_LOG GROW_FILE]. Writes the port number to PORT_FILE,
// then serves until killed. With REQUEST_LOG it keeps there one line per request received
// ("METHOD PATH range=RANGE status=N body=BYTES"); when GROW_FILE appears, the registered
// thread gets one more post, a line "grow" is logged and the file is removed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/head_answers.h"
#include "net/misbehaving_answers.h"
#include "support/fake_bbs.h"

namespace {

std::string Post(const std::string& title, int i) {
  return "名無しさん<>sage<>2009/01/05(月) 07:0" + std::to_string(i) + ":00 ID:Wine000" + std::to_string(i) +
         "<> ピオの様子を見に来ました。その" + std::to_string(i) + " <>" + (i == 1 ? title : std::string()) + "\n";
}

std::string Dat(const std::string& title, int posts) {
  std::string dat;
  for (int i = 1; i <= posts; ++i) dat += Post(title, i);
  return dat;
}

// Replaces `path` with `text` in one rename, so a reader never sees half of it.
void WriteWhole(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::rename(temp.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wine_bbs PORT_FILE\n");
    return 2;
  }
  pio::test::FakeBbs bbs;
  const std::string base = bbs.BaseUrl();

  bbs.SetBody("/bbstable.html",
              "<HTML><BODY><A HREF=http://menu.example/guide/>案内</A><br>\n【<B>地震</B>】<BR>\n"
              "<A HREF=" +
                  base + "/news/>ニュース速報</A><br>\n<A HREF=" + base +
                  "/pc/>パソコン</A><br>\n"
                  "</BODY></HTML>",
              "text/html");
  bbs.SetBody("/news/subject.txt", "2222222222.dat<>ピオテスト新着スレ (3)\n3333333333.dat<>関係ないスレ (5)\n");
  bbs.SetBody("/pc/subject.txt", "");

  // The thread registered through the dialog, and the one the board search finds.
  bbs.SetBody("/test/read.cgi/news/1111111111/1", "<html><head><title>ピオ観察スレ</title></head><body></body></html>",
              "text/html");
  bbs.SetBody("/news/dat/1111111111.dat", Dat("ピオ観察スレ", 3));
  bbs.SetBody("/test/read.cgi/news/2222222222/1",
              "<html><head><title>ピオテスト新着スレ</title></head><body></body></html>", "text/html");
  bbs.SetBody("/news/dat/2222222222.dat", Dat("ピオテスト新着スレ", 3));

  // Version reply: "PIO\0", version 16, a message; held back (see above).
  std::string reply("PIO\0", 4);
  reply += static_cast<char>(16);
  reply += '\0';
  reply += "最新版です";
  reply.resize(208, '\0');
  bbs.SetBody("/pio/pio.up", reply, "application/octet-stream");
  bbs.SetSlow("/pio/pio.up", 1, 500);
  bbs.SetHeld("/pio/pio.up", true);

  // The answers the WinINet adapter must refuse or take as libcurl does (http_answers.exe).
  for (const pio::test::MisbehavingAnswer& c : pio::test::kMisbehavingAnswers) {
    bbs.SetBody(c.path, pio::test::MisbehavingBody(c), "application/octet-stream", c.status);
    bbs.SetChunked(c.path, c.chunked);
    if (c.cut_at < c.size) bbs.SetTruncated(c.path, c.cut_at);
  }

  // The size checks WinINet must report as libcurl does.
  for (const pio::test::HeadAnswer& c : pio::test::kHeadAnswers) {
    bbs.SetBody(c.path, std::string(c.size, 'h'), "text/html", c.status);
    bbs.SetChunked(c.path, c.chunked);
    if (c.redirect_to) bbs.SetHeader(c.path, "Location", bbs.Url(c.redirect_to));
  }

  FILE* f = std::fopen(argv[1], "w");
  if (!f) return 1;
  std::fprintf(f, "%d\n", bbs.port());
  std::fclose(f);
  const std::string release = std::string(argv[1]) + ".release";
  const bool logging = argc >= 4;
  const std::string log_path = logging ? argv[2] : "", grow_path = logging ? argv[3] : "";
  std::string log;
  std::size_t logged = 0;
  int posts = 3;
  for (bool held = true;; ::usleep(100 * 1000)) {
    if (held && ::access(release.c_str(), F_OK) == 0) {
      bbs.SetHeld("/pio/pio.up", false);
      held = false;
    }
    if (!logging) continue;
    // "grow" goes exactly between the requests answered before the new post and those after.
    std::size_t grown_at = SIZE_MAX;
    if (::access(grow_path.c_str(), F_OK) == 0) {
      grown_at = bbs.AppendBody("/news/dat/1111111111.dat", Post("ピオ観察スレ", ++posts));
      std::remove(grow_path.c_str());
    }
    std::vector<pio::test::RecordedRequest> requests = bbs.Requests();
    for (; logged <= requests.size(); ++logged) {
      if (logged == grown_at) log += "grow\n";
      if (logged == requests.size()) break;
      const pio::test::RecordedRequest& r = requests[logged];
      // Only Pio's requests: the suite's own curl fetches of the dat (to compare with what Pio
      // kept) would otherwise read as a whole download by Pio once the log is written first.
      if (r.Header("User-Agent").rfind("Monazilla(", 0) != 0) continue;
      const std::string range = r.HasHeader("Range") ? r.Header("Range") : "-";
      log += r.method + " " + r.path + " range=" + range + " status=" + std::to_string(r.status) +
             " body=" + std::to_string(r.body_size) + "\n";
    }
    WriteWhole(log_path, log);
  }
}
