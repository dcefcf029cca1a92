#include "support/runtime_stand_in.h"

#include <mutex>

namespace pio {
namespace {
std::mutex g_mutex;
std::vector<test::Posted> g_posted;
std::string g_log;
}  // namespace

bool PostToWorker(Worker worker, unsigned msg, std::uintptr_t, std::intptr_t) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_posted.push_back({worker, msg});
  return true;
}

void AppendLog(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log += text;
}

void AppendPaneLog(int, const std::string&) {}

namespace test {

std::vector<Posted> TakePosted() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Posted> out;
  out.swap(g_posted);
  return out;
}

std::string TakeLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string out;
  out.swap(g_log);
  return out;
}

}  // namespace test
}  // namespace pio
