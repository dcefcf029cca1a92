/*
 * Builds the demo board's content on a FakeBbs. Start lays out the board table, the threads, their
 * subject lists, generated pictures, a zip and the version reply. Grow and DropFallingThread then
 * change that content while the server runs. Every post goes through AddPost, which appends one
 * dat line and draws its body and ID from the shared generator seed_, so the run of posts repeats
 * from start to start apart from the timestamps. PublishSubjects rebuilds a board's subject list
 * from threads_ after each change, so the listed counts follow the dats. MakePng and MakeZip
 * assemble uncompressed files by hand with the helpers at the top of the namespace.
 */
#include "demo_content.h"

#include <ctime>

namespace pio::demo {
namespace {

// Bitwise CRC, one bit per inner step. The mask 0u - (crc & 1) is all ones when the low bit is set
// and zero otherwise, so the polynomial is XORed in without a branch. It is used for the PNG
// chunks and the zip entry.
std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Big-endian, for the PNG lengths and CRCs; the zip fields below use PutLe16 and PutLe32, which
// write the low byte first.
void PutBe32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
void PutLe16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutLe32(std::string& out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// A chunk is length, type, data and CRC. The length counts only the data, while the CRC covers
// type and data together, hence body.
void PngChunk(std::string& png, const char* type, const std::string& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  PutBe32(png, Crc32(body));
}

// Rotating choice of lines for the demo posts (the board's regulars chatting with ピオ).
const char* const kBodies[] = {
    "ピオちゃん見てる？",
    "今日も巡回おつかれさま",
    "画像貼っとく",
    "&gt;&gt;1 乙",
    "このスレ伸びるの早いな",
    "保存しといてくれ",
    "ピオはマスター思いだなあ",
    "まとめて見られるのは便利",
    "アーカイブも置いとく",
    "そろそろ次スレの季節",
};

// The timestamp is the clock time when the post is made, not one derived from its number. With an
// ID it advances the caller's seed once more and picks one of six IDs by (seed >> 16) % 6, so
// AddPost's next body choice depends on whether an ID was drawn.
std::string DateText(std::uint32_t& seed, bool with_id) {
  static const char* const kWeek[] = {"日", "月", "火", "水", "木", "金", "土"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d(%s) %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                kWeek[tm.tm_wday], tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;
  if (with_id) {
    static const char kIds[][9] = {"PioPio0a", "Mstr+8xQ", "Ritsu7Hz", "Konata3k", "Yuki0x1F", "Kyon9Kyo"};
    seed = seed * 1103515245u + 12345u;
    out += " ID:";
    out += kIds[(seed >> 16) % 6];
  }
  return out;
}

}  // namespace

// Each row is a filter byte followed by width RGB triples, height*(1+3*width) bytes in all: 64x64
// gives 64*193 = 12352. The test ((x + y) / 8) % 2 gives rgb2 at (0,0) and rgb1 from x+y = 8 on,
// so the stripes run diagonally and are eight pixels wide.
std::string MakePng(int width, int height, std::uint32_t rgb1, std::uint32_t rgb2) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = ((x + y) / 8) % 2 ? rgb1 : rgb2;
      raw += static_cast<char>((c >> 16) & 0xFF);
      raw += static_cast<char>((c >> 8) & 0xFF);
      raw += static_cast<char>(c & 0xFF);
    }
  }
  // zlib stream of stored blocks.
  std::string z = "\x78\x01";
  // Stored blocks hold at most 65535 bytes, so 12352 raw bytes make a single block flagged last.
  // The pos == 0 test still emits one empty final block when width or height is zero.
  for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    PutLe16(z, static_cast<std::uint32_t>(n));
    // Each block's length is followed by its one's complement: n = 12352 (0x3040) gives 0xCFBF.
    PutLe16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
    z += raw.substr(pos, n);
    pos += n;
    if (last) break;
  }
  // The trailing checksum of the zlib stream: two running sums modulo 65521 over the raw bytes,
  // written big-endian as b << 16 | a after the last block.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  PutBe32(ihdr, static_cast<std::uint32_t>(width));
  PutBe32(ihdr, static_cast<std::uint32_t>(height));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  PngChunk(png, "IHDR", ihdr);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", std::string());
  return png;
}

// A single entry stored without compression, so both size fields equal contents.size(). It is
// followed by one central-directory record and the end record. central is the offset where the
// central record starts and central_size is its length; the end record carries both.
std::string MakeZip(const std::string& file_name, const std::string& contents) {
  std::uint32_t crc = Crc32(contents);
  std::string zip;
  PutLe32(zip, 0x04034b50);
  PutLe16(zip, 10);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe32(zip, crc);
  PutLe32(zip, static_cast<std::uint32_t>(contents.size()));
  PutLe32(zip, static_cast<std::uint32_t>(contents.size()));
  PutLe16(zip, static_cast<std::uint32_t>(file_name.size()));
  PutLe16(zip, 0);
  zip += file_name + contents;
  std::uint32_t central = static_cast<std::uint32_t>(zip.size());
  PutLe32(zip, 0x02014b50);
  PutLe16(zip, 20);
  PutLe16(zip, 10);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe32(zip, crc);
  PutLe32(zip, static_cast<std::uint32_t>(contents.size()));
  PutLe32(zip, static_cast<std::uint32_t>(contents.size()));
  PutLe16(zip, static_cast<std::uint32_t>(file_name.size()));
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe32(zip, 0);
  PutLe32(zip, 0);
  zip += file_name;
  std::uint32_t central_size = static_cast<std::uint32_t>(zip.size()) - central;
  PutLe32(zip, 0x06054b50);
  PutLe16(zip, 0);
  PutLe16(zip, 0);
  PutLe16(zip, 1);
  PutLe16(zip, 1);
  PutLe32(zip, central_size);
  PutLe32(zip, central);
  PutLe16(zip, 0);
  return zip;
}

DemoBbs::DemoBbs(test::FakeBbs& server) : server_(server) {}

std::string DemoBbs::Host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void DemoBbs::Start() {
  const std::string host = Host();
  // The board table: links before the category marker are not boards.
  std::string table =
      "<HTML><HEAD><TITLE>BBS MENU</TITLE></HEAD><BODY>\n"
      "<A HREF=http://" +
      host +
      "/guide/>ご案内</A><BR>\n"
      "<BR><B>【<B>地震</B>】</B><BR>\n"
      "<A HREF=http://" +
      host +
      "/demo/>デモ板</A><BR>\n"
      "<A HREF=http://" +
      host +
      "/news/>ニュース速報</A><BR>\n"
      "<A HREF=http://" +
      host +
      "/pic/>画像うｐ板</A><BR>\n"
      "<A HREF=http://example.invalid/other/>よその板</A><BR>\n"
      "</BODY></HTML>\n";
  server_.SetBody("/bbstable.html", table, "text/html");

  // Fields follow DemoThread's order: board, key, title, posts, growing, fallen, plain_posts.
  // Posts start at 0, and OpenThread fills them.
  const DemoThread threads[] = {
      {"demo", "1700000001", "ピオのデモスレ　画像もあるよ", 0, true, false, 0},
      {"demo", "1700000002", "【新着】ピオが見つけるスレ その1", 0, true, false, 0},
      {"demo", "1700000003", "もうすぐ落ちるピオのスレ", 0, true, false, 0},
      {"demo", "1700000004", "関係ない雑談スレ", 0, true, false, 0},
      // Without the board's keyword, so only following the series tracks its next part.
      {"demo", kSeriesKey, "デモ観察スレ Part7", 0, true, false, kSeriesStartPosts - 4},
      {"news", "1700000101", "【速報】ピオ、巡回を始める", 0, true, false, 0},
      {"pic", "1700000201", "ピオの画像を貼るスレ", 0, true, false, 0},
  };
  // Emptied first, so the pushes made by OpenThread are the only entries.
  threads_.clear();
  for (const DemoThread& t : threads) OpenThread(t);
  // Published after every thread is open, so each list counts the opening posts.
  for (const char* board : {"demo", "news", "pic"}) PublishSubjects(board);

  // Linked files: pictures and one archive.
  server_.SetBody("/img/pio1.png", MakePng(64, 64, 0xF4A6C8, 0xFFFFFF), "image/png");
  server_.SetBody("/img/pio2.png", MakePng(48, 48, 0x7FB2F0, 0xFFF5D0), "image/png");
  server_.SetBody("/img/pio3.PNG", MakePng(32, 32, 0x88D8A0, 0x303030), "image/png");
  server_.SetBody("/files/pio_pack.zip", MakeZip("readme.txt", "Pio demo archive\r\n"), "application/zip");

  // The version reply: this is the newest version.
  std::string reply(208, '\0');
  // The reply is 208 zero bytes with fields written at fixed offsets: "PIO" at 0 (byte 3 stays
  // zero), version 16 at byte 4, the message from byte 6 and the link from byte 107.
  reply.replace(0, 3, "PIO");
  reply[4] = 16;
  std::string message = "最新版はバージョン16です";
  std::string link = "http://" + host + "/pio/";
  reply.replace(6, message.size(), message);
  reply.replace(107, link.size(), link);
  server_.SetBody("/pio/pio.up", reply, "application/octet-stream");
}

// Takes the thread by value so it can fill its posts before moving it into threads_. The loop
// stops at plain_posts + 4: a thread with plain_posts 0 gets four posts, and the series gets 994,
// of which the first 990 are plain.
void DemoBbs::OpenThread(DemoThread t) {
  while (t.posts < t.plain_posts + 4) AddPost(t);
  // The thread's page as a browser reads it; registration takes the title from it.
  std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
      "<title>" +
      t.title + "</title></head><body><h1>" + t.title + "</h1></body></html>";
  // The same page is served under three read.cgi forms: the bare key, /1 and /l50.
  for (const char* tail : {"", "1", "l50"})
    server_.SetBody("/test/read.cgi/" + t.board + "/" + t.key + "/" + tail, page, "text/html");
  threads_.push_back(std::move(t));
}

void DemoBbs::AddPost(DemoThread& t) {
  const std::string host = Host();
  int n = ++t.posts;
  // Advances the shared seed; the body is picked from its upper bits, (pick >> 16) % 10.
  std::uint32_t pick = seed_ = seed_ * 1103515245u + 12345u;
  bool with_ids = t.board != "news";
  std::string name = "名無しさん";
  // Every third post gets the trip name, and every fifth post gets ピオ ★ over it, so post 15 is ピオ
  // ★. Mail is empty on every fourth post and sage otherwise.
  if (n % 3 == 0) name = "マスター </b>◆PioMstr.x <b>";
  if (n % 5 == 0) name = "ピオ ★";
  std::string mail = (n % 4 == 0) ? "" : "sage";
  std::string body = kBodies[(pick >> 16) % (sizeof kBodies / sizeof kBodies[0])];
  if (n <= t.plain_posts) {
    // Posts of long ago: plain chat, so the thread's first visit fetches no files.
  } else {
    // Posts after the plain ones anchor the previous post and add links by number. An image goes
    // on n % 4 == 2, choosing pio1, pio2 or pio3 as n/4 runs 0, 1, 2 (n = 2, 6, 10). The
    // ttp-prefixed pio3.PNG goes on n % 7 == 3, the zip on n % 9 == 5, and the guide page on n % 6
    // == 1.
    if (n > 1)
      body += " <br> <a href=\"../test/read.cgi/" + t.board + "/" + t.key + "/" + std::to_string(n - 1) +
              "\" target=\"_blank\">&gt;&gt;" + std::to_string(n - 1) + "</a> それな";
    if (n % 4 == 2) body += " <br> http://" + host + "/img/pio" + std::to_string(1 + (n / 4) % 3) + ".png";
    if (n % 7 == 3) body += " <br> ttp://" + host + "/img/pio3.PNG";
    if (n % 9 == 5) body += " <br> http://" + host + "/files/pio_pack.zip";
    if (n % 6 == 1) body += " <br> 公式はこちら http://" + host + "/guide/";
  }
  // Checked apart from plain_posts, so the link to the next part lands in post 998 whichever
  // branch ran above.
  if (t.key == kSeriesKey && n == kNextPartLinkPost)
    body += " <br> 次スレ立てたよ <br> http://" + host + "/test/read.cgi/demo/" + kNextPartKey + "/";
  // A dat line has the form name<>mail<>date<> body <>, with the title only after post 1.
  std::string line = name + "<>" + mail + "<>" + DateText(seed_, with_ids) + "<> " + body + " <>" +
                     (n == 1 ? t.title : std::string()) + "\n";
  // Appends, so each call grows the dat by one line.
  server_.AppendBody("/" + t.board + "/dat/" + t.key + ".dat", line);
}

void DemoBbs::PublishSubjects(const std::string& board) {
  std::string subject;
  for (const DemoThread& t : threads_)
    if (t.board == board && !t.fallen) subject += t.key + ".dat<>" + t.title + " (" + std::to_string(t.posts) + ")\n";
  server_.SetBody("/" + board + "/subject.txt", subject, "text/plain");
}

// The next part opens in the Grow call where the series holds 997 posts, so it exists before the
// series' post 998 links to it. Because it is pushed onto threads_ before the posting loop, it
// also gets its fifth post in that same call.
void DemoBbs::Grow() {
  // The next part opens just before the post that links to it.
  bool next_part_open = false, next_part_due = false;
  for (const DemoThread& t : threads_) {
    next_part_open = next_part_open || t.key == kNextPartKey;
    next_part_due = next_part_due || (t.key == kSeriesKey && t.posts + 1 >= kNextPartLinkPost);
  }
  if (next_part_due && !next_part_open) OpenThread({"demo", kNextPartKey, "デモ観察スレ Part8", 0, true, false, 0});
  for (DemoThread& t : threads_)
    if (t.growing && !t.fallen && t.posts < 1000) AddPost(t);
  for (const char* board : {"demo", "news", "pic"}) PublishSubjects(board);
}

// Only thread 1700000003 falls, and the fallen flag makes a second call do nothing. Its dat then
// answers 404 with an HTML page, and PublishSubjects takes it off its board's list.
void DemoBbs::DropFallingThread() {
  for (DemoThread& t : threads_) {
    if (t.key != "1700000003" || t.fallen) continue;
    t.fallen = true;
    server_.SetBody(
        "/" + t.board + "/dat/" + t.key + ".dat",
        "<html><head><title>404 Not Found</title></head><body>このスレッドは過去ログ倉庫に格納されています</body></html>",
        "text/html", 404);
    PublishSubjects(t.board);
  }
}

}  // namespace pio::demo
