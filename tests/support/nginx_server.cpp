/*
 * Runs the system nginx binary as a child process on a loopback port picked by the kernel. Its
 * generated configuration, document root, pid file and logs all sit in a fresh temporary folder,
 * and the destructor stops the process and deletes the folder. The constructor retries the port
 * pick and launch up to five times, polling with connects until nginx accepts or exits. Put,
 * Remove and SetModified change files under the root between requests. Log parses the access log
 * back into NginxRequest records, so the field order of the format written by Config and the
 * indexes read by Log must stay in step.
 */
#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/spawn.h"

namespace pio::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kNginx = "/usr/sbin/nginx";

// A port nothing listens on right now (the kernel's choice).
int FreePort() {
  // Binding to port 0 lets the kernel assign a free port, which getsockname then reads back. The
  // socket is closed at once, so the port is only known to be free at that moment. Returns 0 on
  // any failure, which the constructor treats as a reason to try again.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// A successful connect means something is listening on that loopback port; the constructor uses
// this as its sign that nginx is ready.
bool Accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  ::close(fd);
  return ok;
}

// The pio format writes seven space-separated fields in the order Log reads them: method, uri,
// status, body bytes, then three quoted headers, which nginx writes as "-" when absent. daemon off
// keeps the spawned process as the master, so its pid can be polled, signalled and reaped.
// gzip_min_length 1 lets even one-byte text bodies be compressed.
std::string Config(const std::string& prefix, int port) {
  std::ostringstream c;
  c << "worker_processes 1;\n"
    << "pid " << prefix << "/nginx.pid;\n"
    << "error_log " << prefix << "/error.log;\n"
    << "daemon off;\n"
    << "events { worker_connections 64; }\n"
    << "http {\n"
    << "  log_format pio '$request_method $uri $status $body_bytes_sent \"$http_range\" \"$http_accept_encoding\" "
       "\"$sent_http_content_encoding\"';\n"
    << "  access_log " << prefix << "/access.log pio;\n"
    << "  client_body_temp_path " << prefix << "/tmp/body;\n"
    << "  proxy_temp_path " << prefix << "/tmp/proxy;\n"
    << "  fastcgi_temp_path " << prefix << "/tmp/fastcgi;\n"
    << "  uwsgi_temp_path " << prefix << "/tmp/uwsgi;\n"
    << "  scgi_temp_path " << prefix << "/tmp/scgi;\n"
    << "  types { text/plain dat txt; text/html html; image/jpeg jpg; }\n"
    << "  default_type application/octet-stream;\n"
    << "  gzip on;\n"
    << "  gzip_min_length 1;\n"
    << "  gzip_types text/plain;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port << ";\n"
    << "    root " << prefix << "/root;\n"
    << "  }\n"
    << "}\n";
  return c.str();
}

// The quoted or bare fields of one log line.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

}  // namespace

NginxServer::NginxServer() {
  if (::access(kNginx, X_OK) != 0) {
    why_ = "nginx is not installed (scripts/setup.sh installs it)";
    return;
  }
  // mkdtemp fills in the XXXXXX in place, so templ holds the created folder's name afterwards.
  char templ[] = "/tmp/pio-nginx-XXXXXX";
  if (!::mkdtemp(templ)) {
    why_ = "no scratch folder";
    return;
  }
  prefix_ = templ;
  // The worker runs as an unprivileged user when the tests run as root: it must read the tree.
  ::chmod(prefix_.c_str(), 0755);
  std::error_code ec;
  fs::create_directories(prefix_ + "/root", ec);
  fs::create_directories(prefix_ + "/tmp", ec);
  ::chmod((prefix_ + "/root").c_str(), 0755);
  // A port chosen free can be taken before nginx binds it: a few tries.
  for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
    port_ = FreePort();
    if (port_ == 0) continue;
    { std::ofstream(prefix_ + "/nginx.conf") << Config(prefix_, port_); }
    // -p sets nginx's prefix and -c points at the config just written for this attempt's port.
    // stdout and stderr go to files in the folder, so a failed start can be reported from
    // stderr.log.
    pid_t pid = SpawnProgram(kNginx, {"-p", prefix_, "-c", prefix_ + "/nginx.conf"}, prefix_ + "/stdout.log",
                             prefix_ + "/stderr.log");
    if (pid <= 0) continue;
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {  // at most 30 s on a loaded machine
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) break;  // it ended: the port was taken
      up = Accepts(port_);
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child that never accepted is killed and reaped before the next attempt. pid_ is set only
    // on success, which is also what ends the loop early.
    if (up) {
      pid_ = pid;
    } else {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Reached when every attempt failed or no port could be found; why_ then carries the stderr text
  // of the last launch.
  if (pid_ <= 0) {
    std::ifstream err(prefix_ + "/stderr.log");
    std::stringstream text;
    text << err.rdbuf();
    why_ = "nginx did not start: " + text.str();
  }
}

// The blocking waitpid after SIGTERM makes sure nginx has exited before the folder it writes into
// is removed.
NginxServer::~NginxServer() {
  if (pid_ > 0) {
    // A quick stop: the master ends its worker and then itself.
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!prefix_.empty()) {
    std::error_code ec;
    fs::remove_all(prefix_, ec);
  }
}

std::string NginxServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// path must begin with '/', since it is appended to prefix_ + "/root".
void NginxServer::Put(const std::string& path, const std::string& bytes) {
  const fs::path file = prefix_ + "/root" + path;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // The loop stops once p is prefix_/root itself (prefix length plus the five characters of
  // "/root"). So it opens up each directory strictly below the root, which the constructor already
  // opened.
  for (fs::path p = file.parent_path(); p.string().size() > prefix_.size() + 5; p = p.parent_path())
    ::chmod(p.c_str(), 0755);
  // The bytes go to a ".part" sibling that is then renamed over the target, so a request made
  // meanwhile reads either the old file or the whole new one.
  const std::string temp = file.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ::chmod(temp.c_str(), 0644);
  fs::rename(temp, file, ec);
}

void NginxServer::Remove(const std::string& path) {
  std::error_code ec;
  fs::remove(prefix_ + "/root" + path, ec);
}

// Sets both the access and modification times to `seconds` with zero nanoseconds; a failure is
// ignored.
void NginxServer::SetModified(const std::string& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ::utimensat(AT_FDCWD, (prefix_ + "/root" + path).c_str(), times, 0);
}

// Lines with fewer than seven fields are skipped. atoi and atoll turn a non-numeric field into 0.
std::vector<NginxRequest> NginxServer::Log() const {
  std::vector<NginxRequest> out;
  std::ifstream in(prefix_ + "/access.log");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = Fields(line);
    if (f.size() < 7) continue;
    NginxRequest r;
    r.method = f[0];
    r.path = f[1];
    r.status = std::atoi(f[2].c_str());
    r.bytes = std::atoll(f[3].c_str());
    r.range = f[4];
    r.accept_encoding = f[5];
    r.content_encoding = f[6];
    out.push_back(r);
  }
  return out;
}

}  // namespace pio::test
