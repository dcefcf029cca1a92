// The fake BBS as a stand-alone server for the Wine checks: a board table with one board, a
// subject list with one matching thread, two threads (one to register by hand, one for the
// search to find), and a version reply held back so that the commander stays busy until the
// checks let it go: it trickles out a byte every half second until the file PORT_FILE.release
// appears, then the rest goes at once.
// Usage: wine_bbs PORT_FILE. Writes the port number to PORT_FILE, then serves until killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/fake_bbs.h"

namespace {

std::string Dat(const std::string& title, int posts) {
  std::string dat;
  for (int i = 1; i <= posts; ++i) {
    dat += "名無しさん<>sage<>2009/01/05(月) 07:0" + std::to_string(i) + ":00 ID:Wine000" + std::to_string(i) +
           "<> ピオの様子を見に来ました。その" + std::to_string(i) + " <>";
    if (i == 1) dat += title;
    dat += "\n";
  }
  return dat;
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
              "<A HREF=" + base + "/news/>ニュース速報</A><br>\n<A HREF=" + base + "/pc/>パソコン</A><br>\n"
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

  FILE* f = std::fopen(argv[1], "w");
  if (!f) return 1;
  std::fprintf(f, "%d\n", bbs.port());
  std::fclose(f);
  const std::string release = std::string(argv[1]) + ".release";
  for (bool held = true;; ::usleep(100 * 1000)) {
    if (held && ::access(release.c_str(), F_OK) == 0) {
      bbs.SetHeld("/pio/pio.up", false);
      held = false;
    }
  }
}
