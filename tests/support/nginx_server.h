// Debian's nginx as the real web server of the tests: started on a free port of 127.0.0.1
// with a scratch configuration in a folder of its own (no root-owned pid or log paths), in
// the foreground, serving a static board tree with gzip on for text, as the service serves
// its dat files. Stopped (and its folder removed) by the destructor.
//
//   pio::test::NginxServer nginx;          // ok() false when nginx is missing or did not start
//   nginx.Put("/board/dat/1.dat", dat);    // replaced in one rename: never served half-written
//   nginx.Url("/board/dat/1.dat");  nginx.Remove("/board/dat/1.dat");
//   nginx.SetModified("/board/subject.txt", 4102444800);  // dated 2100-01-01
//   nginx.Log();                           // "METHOD PATH STATUS BYTES RANGE ENCODING" lines
#pragma once
#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

namespace pio::test {

struct NginxRequest {
  std::string method, path;
  int status = 0;
  long long bytes = 0;           // body bytes sent (compressed when gzip)
  std::string range;             // the Range header, "-" when none
  std::string accept_encoding;   // "-" when none
  std::string content_encoding;  // "-" when none
};

class NginxServer {
 public:
  NginxServer();
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& why() const { return why_; }  // why it is not running
  std::string Url(const std::string& path) const;
  void Put(const std::string& path, const std::string& bytes);
  void Remove(const std::string& path);
  // Dates the file `seconds` since 1970: nginx sends its modification time as Last-Modified.
  void SetModified(const std::string& path, std::int64_t seconds);
  // Every request logged so far, oldest first (nginx writes a line as each answer ends).
  std::vector<NginxRequest> Log() const;

 private:
  std::string prefix_;
  std::string why_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace pio::test
