// What the helpers show while they work, in their own terms: the log's lines, where a visit of
// a tracked thread is, the user's choice to lift a visit's time limit, and the requests the
// master's post makes. The Windows program maps these onto its main and debug windows, the
// console onto its model of them; the patrol and the log know neither. A port shows only what
// it overrides: the base class shows nothing and lifts no limit.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/thread_scope.h"

namespace pio {

// How much a helper's line matters, ranked as syslog ranks priorities: a failure's reason, a
// warning, a notice (a thread fell), work done (a thread visited, posts converted, a new thread
// found), the helpers' bookkeeping. A line holds the most important rank of its pieces.
enum class LineWeight { Failure = 3, Warning = 4, Notice = 5, Work = 6, Bookkeeping = 7 };

class ShowPort {
 public:
  virtual ~ShowPort() = default;

  // The main log: `text` added at its end.
  virtual void MainLog(const std::string&) {}
  // A helper's pane (PANE_*): `text` added at its end.
  virtual void PaneLog(int, const std::string&) {}
  // The same, ranked: `weight` applies to the lines the text writes into. A port that ranks no
  // line shows it as PaneLog does.
  virtual void PaneLogAt(int pane, const std::string& text, LineWeight) { PaneLog(pane, text); }
  // True when the pane holds nothing or ends a line, so a line of its own needs no break first.
  virtual bool PaneAtLineStart(int) { return true; }
  // A failure's reason (one line, no line break) was just added to the pane.
  virtual void FailureReasonShown(int, const std::string&) {}

  // The thread a visit works on, by its title; "-" when none.
  virtual void ThreadInHand(const std::string&) {}
  // A visit begins: no post in hand yet, nothing converted.
  virtual void VisitBegins() {}
  // A visit ended: its time and its posts start again from nothing.
  virtual void VisitEnds() {}
  // The conversion takes posts `first` to `last`; its clock starts.
  virtual void PostsFrom(int, int) {}
  // The post being converted, by its number as written.
  virtual void PostInHand(std::string_view) {}
  // Posts up to `next` are done, `elapsed_ms` of the visit's time limit gone.
  virtual void PostsDone(int, std::uint32_t) {}
  // The addresses of one post's body of `length` bytes are being linked: at `at` (0: none yet
  // or all done).
  virtual void LinkScan(int) {}
  virtual void LinkAt(int) {}
  // A linked file is being fetched (true) or no longer (false).
  virtual void FetchingFile(bool) {}
  // The visit has `count` more linked files to fetch (its new posts' links, or earlier links
  // tried again), counted before it fetches them.
  virtual void LinkedFilesAhead(int) {}
  // A download on the calling thread: begun or `so_far` body bytes in hand (`ended` false), or
  // over with `so_far` bytes taken from the network (`ended` true).
  virtual void Downloading(std::uint64_t, bool) {}
  // A long job of the calling thread (the catalogue's build, an archive operation), by its
  // name: `done` of its `total` steps are done. JobEnds: it is over.
  virtual void JobProgress(const std::string&, int, int) {}
  virtual void JobEnds() {}
  // The user lifted the visit's time limit; asked between posts.
  virtual bool VisitLimitLifted() { return false; }

  // A command's own remark that is not the character's (a usage line; UTF-8, ending in "\n"),
  // for whoever ran the command: this process's standard error unless the front end answers
  // the command elsewhere.
  virtual void CommandRemark(const std::string& utf8);

  // The master's post called for attention.
  virtual void Attention() {}
  // The master's post asked the program to close, once this visit is over.
  virtual void CloseRequested() {}
  // An alert was raised: `headline` is what ピオ said of it, `text` the post's text (may be
  // empty), `page` the saved page (a store path) with the post's anchor, to open on request.
  virtual void AlertRaised(const std::string&, const std::string&, const std::string&) {}
};

// The calling thread's port, as its wiring installed it; one that shows nothing when it has
// none.
ShowPort& Shown();
using ShowPortScope = platform::ThreadScoped<ShowPort>;

// A long job told to the calling thread's port while it lives: its steps as they are done, and
// its end however it is left.
class ShownJob {
 public:
  ShownJob(std::string name, int total) : name_(std::move(name)), total_(total) {
    Shown().JobProgress(name_, 0, total_);
  }
  ShownJob(const ShownJob&) = delete;
  ShownJob& operator=(const ShownJob&) = delete;
  ~ShownJob() { Shown().JobEnds(); }
  void Done(int done) { Shown().JobProgress(name_, done, total_); }

 private:
  const std::string name_;
  const int total_;
};

}  // namespace pio
