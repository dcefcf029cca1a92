// The fake BBS: a real HTTP server on 127.0.0.1 (port chosen by the OS) that serves whatever
// a test puts on it. It answers GET and HEAD; a path with no route gets a 404 HTML page.
// Like the service's web server, a route answering 200 sends Last-Modified (the time its body
// last changed, a later second at every change), answers If-Modified-Since with 304 when the
// body did not change since, and "Range: bytes=N-" with 206 (416 past the end); HEAD gets
// the headers with Content-Length and no body. SetIgnoreConditions(true) makes it ignore
// Range and If-Modified-Since, as some servers do.
//
//   pio::test::FakeBbs bbs;                                   // listening once constructed
//   bbs.SetBody("/test/dat/123.dat", dat, "text/plain");      // status 200 by default
//   bbs.AppendBody("/test/dat/123.dat", more);                // a growing dat
//   bbs.SetBody("/gone.dat", "<html>...</html>", "text/html", 404);
//   bbs.SetChunked("/x", true);                               // no Content-Length header
//   bbs.SetGoneThreadPage("/test/read.cgi/news/123/1", GoneThreadPage::WaitingForPastLog);
//   bbs.SetSlow("/big", 1024, 20);                            // 1 KiB every 20 ms
//   bbs.SetEndless("/x.dat");  bbs.SetHugeLength("/x.dat", 1ull << 31);  bbs.SetSilent("/x");
//   bbs.SetGzipBomb("/news/subject.txt", 1ull << 30);  bbs.SetModified("/x", 4102444800);
//   bbs.SetHeld("/big", true); ... bbs.SetHeld("/big", false);  // slow until released
//   std::string url = bbs.Url("/test/dat/123.dat");           // "http://127.0.0.1:PORT/test/..."
//   bbs.RequestCount("/test/dat/123.dat"); bbs.Requests()[0].Header("User-Agent");
//   bbs.BodyBytesSent();                                      // body bytes handed to sockets
//
// Bodies are raw bytes (Shift_JIS text, images with NUL bytes, anything). All methods may be
// called from any thread while the server runs; a change applies to the next request.
// Connections are kept open between requests (keep-alive) as a real server does; the
// destructor cuts every connection still open, also one in the middle of a slow or endless
// answer, so it returns at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pio::test {

struct RecordedRequest {
  std::string method;                               // "GET" or "HEAD"
  std::string path;                                 // without the query
  std::string query;                                // the text after "?", empty when none
  std::multimap<std::string, std::string> headers;  // as received (names as the client sent them)
  int remote_port = 0;        // the client's port: requests with the same one came on one connection
  int status = 0;             // the status answered
  std::size_t body_size = 0;  // bytes of the body answered (0 for HEAD and 304)

  // The first value of a header, compared case-insensitively by name; empty when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

// How one GET of a route fails instead of answering as set: the passing failures a busy
// uploader shows.
enum class Fault {
  Busy,        // 503 with an HTML page
  TooMany,     // 429 with an HTML page
  Drop,        // the connection closed in the middle of the answer's headers
  CutBody,     // 200 announcing the whole length, half the body, then the connection closed
  CutChunked,  // 200 chunked, half the body, then the connection closed without the last chunk
};

// How a route answers "Range: bytes=N-" (a 200 route; see SetRangeAnswer).
enum class RangeAnswer {
  AsAsked,         // 206 from N, with a true Content-Range
  Shifted,         // 206 from N + shift, with a true Content-Range (a start the client did not ask)
  NoContentRange,  // 206 from N without a Content-Range header
  MultiPart,       // 206 as multipart/byteranges holding the one range
  PartAs200,       // 200 holding only the bytes from N (no Content-Range)
};

// The read pages board software answers with status 200, in Shift_JIS, for a thread that has
// left its board: first while it waits to be stored in the past-log, then once it is there.
enum class GoneThreadPage { WaitingForPastLog, InPastLog };
std::string GoneThreadPageText(GoneThreadPage which);

class FakeBbs {
 public:
  FakeBbs();   // starts listening; aborts the test program if no port can be bound
  ~FakeBbs();  // stops the server (slow bodies in progress are cut off)
  FakeBbs(const FakeBbs&) = delete;
  FakeBbs& operator=(const FakeBbs&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT" (no trailing slash) and that plus a path beginning with "/".
  std::string BaseUrl() const;
  std::string Url(const std::string& path) const;

  // Route contents. SetBody creates or replaces the route (and clears chunked/slow).
  void SetBody(const std::string& path, const std::string& body, const std::string& content_type = "text/plain",
               int status = 200);
  // Creates when missing. Returns how many requests were recorded before the change: those
  // were answered from the old body, every later one from the new.
  std::size_t AppendBody(const std::string& path, const std::string& more);
  void SetStatus(const std::string& path, int status);
  // The route answers 200 with the page of a thread that has left its board (a read page).
  void SetGoneThreadPage(const std::string& path, GoneThreadPage which);
  // HEAD answered with `status` (and the body's length) while GET answers as set: a server
  // whose state changed between a size check and the download. SetBody clears it.
  void SetHeadStatus(const std::string& path, int status);
  // The next GETs of `path` fail as listed, one each, before it answers as set again.
  void SetFaults(const std::string& path, const std::vector<Fault>& faults);
  // Each GET of a path beginning with `prefix` fails with a chance of `percent` in 100, with a
  // fault drawn from the passing ones (reproducible from `seed`); percent 0 turns it off.
  void SetRandomFaults(const std::string& prefix, int percent, unsigned seed);
  // GETs answered with a fault so far, for this path.
  std::size_t FaultCount(const std::string& path) const;
  // Serve the body with chunked transfer encoding: no Content-Length header.
  void SetChunked(const std::string& path, bool chunked);
  // Send the body `chunk_bytes` at a time with `delay_ms` between pieces (for stop tests).
  void SetSlow(const std::string& path, std::size_t chunk_bytes, int delay_ms);
  // Hostile answers, for the client's limits. Each applies to GET; HEAD is answered with the
  // Content-Length the GET announces (none for the endless body). SetBody clears them.
  // The body, then filler without end (chunked, no Content-Length), until the client gives up.
  void SetEndless(const std::string& path);
  // Announces `length` bytes and sends filler until the client gives up or all are sent.
  void SetHugeLength(const std::string& path, std::uint64_t length);
  // Announces the whole body (Content-Length, or chunked after SetChunked) and cuts the
  // connection after its first `sent` bytes. HEAD gets the whole length.
  void SetTruncated(const std::string& path, std::size_t sent);
  // Ranged requests of a 200 route answered otherwise than asked (no real server does).
  void SetRangeAnswer(const std::string& path, RangeAnswer how, std::int64_t shift = 0);
  // Accepts the request and says nothing at all until the server stops.
  void SetSilent(const std::string& path);
  // Body bytes handed to the network for this path so far (HEAD answers add none).
  std::uint64_t BodyBytesSent(const std::string& path) const;
  // Distinct client connections that carried requests so far.
  std::size_t ConnectionCount() const;
  // Cuts every open connection, as a server that drops idle clients does; it keeps serving.
  void DropConnections();

  // A slow body held back: SetHeld(path, true) keeps the slow pace; SetHeld(path, false) lets
  // the rest of every transfer in progress, and every later one, go at once (a reply the
  // test releases when it is ready for what follows it).
  void SetHeld(const std::string& path, bool held);
  // The route's body dated `seconds` since 1970, in its Last-Modified and against
  // If-Modified-Since, as a server whose clock is wrong or a file dated in the future; a later
  // change is dated a second after it at least.
  void SetModified(const std::string& path, std::int64_t seconds);
  // A gzip bomb: a small body sent with "Content-Encoding: gzip" (asked for or not) that
  // inflates to `inflated` zero bytes.
  void SetGzipBomb(const std::string& path, std::uint64_t inflated);
  // Extra response headers (e.g. "Last-Modified"); replaces those set before.
  void SetHeader(const std::string& path, const std::string& name, const std::string& value);
  void Remove(const std::string& path);  // back to the default 404 page
  // Ignore Range and If-Modified-Since on every route (whole body, status as set).
  void SetIgnoreConditions(bool ignore);
  std::string Body(const std::string& path) const;

  // Every request received, oldest first.
  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  std::size_t RequestCount(const std::string& path) const;
  void ClearRequests();  // also restarts the byte count
  // Body bytes the server handed to its sockets since the start or the last ClearRequests
  // (HEAD answers and 304s send none; a client that hangs up stops the count of a paced body).
  std::size_t BodyBytesSent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pio::test
