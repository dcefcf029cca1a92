// What the demo BBS serves: a board table, three boards with their subject lists, threads
// that grow while it runs (IDs, trips, anchors, linked images and an archive), one thread
// that falls out of its board after a while, a thread of a series that reaches its end with a
// link to its next part, and the version reply.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_bbs.h"

namespace pio::demo {

struct DemoThread {
  std::string board;  // "demo"
  std::string key;    // "1700000001"
  std::string title;  // Shift_JIS
  int posts = 0;
  bool growing = true;
  bool fallen = false;
  int plain_posts = 0;  // posts from the first up to this one hold only a line of chat
};

class DemoBbs {
 public:
  explicit DemoBbs(test::FakeBbs& server);

  // Lays out every route; threads start with a few posts each.
  void Start();
  // One more post in each growing thread (called every few seconds).
  void Grow();
  // The doomed thread leaves its board: its dat answers with an HTML page.
  void DropFallingThread();

 private:
  // Adds the thread with its first posts and the page a browser reads of it.
  void OpenThread(DemoThread t);
  void AddPost(DemoThread& t);
  void PublishSubjects(const std::string& board);
  std::string Host() const;  // "127.0.0.1:PORT"

  test::FakeBbs& server_;
  std::vector<DemoThread> threads_;
  std::uint32_t seed_ = 12345;
};

// The series' part that the demo starts near its end, and the next part, opened a few posts
// before the end and linked from a post.
inline constexpr char kSeriesKey[] = "1700000005";
inline constexpr char kNextPartKey[] = "1700000006";
inline constexpr int kSeriesStartPosts = 994;
inline constexpr int kNextPartLinkPost = 998;

// A small PNG picture (solid colours in stripes) and a stored zip archive, made on the fly.
std::string MakePng(int width, int height, std::uint32_t rgb1, std::uint32_t rgb2);
std::string MakeZip(const std::string& file_name, const std::string& contents);

}  // namespace pio::demo
