// Alerts: what the user wants to hear of while away: a reply to one of their own posts, a
// post holding one of their alert words, a thread near its end or fallen, a next part found.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace pio {

enum class AlertKind { Reply, Word, NearEnd, Fallen, NextPart };

struct Alert {
  AlertKind kind = AlertKind::Reply;
  std::string board, title;
  int post = 0;            // the post it is about; 0 for a thread's alert
  std::string name;        // the post's name field, as plain text
  std::string text;        // the post's text, as plain text (lines end with LF)
  std::string word;        // Word: the alert word it holds
  std::string page;        // the saved page (a store path), with the post's anchor
  std::string next_title;  // NextPart: the next part's title
};

// "reply", "word", "near-end", "fallen", "next-part".
const char* AlertKindName(AlertKind kind);

// The reply and word alerts the posts of `dat` after post `from` raise; `dat`'s first line is
// post `first` + 1 (a visit may hold only the new part of the thread). `own_name` is the name
// field of the user's posts (empty: no reply alerts); a reply is a post by someone else that
// answers one of them with >>N (or a range N-M). `whole_dat` gives the thread from its first
// post, asked only when a post answers one before `dat`. Titles, boards and pages are left to
// the caller.
std::vector<Alert> PostAlerts(const std::string& dat, int first, int from, const std::string& own_name,
                              const std::vector<std::string>& words,
                              const std::function<std::string()>& whole_dat = {});

// When the alerts are on: ピオ's line in the main log (none for a next part, whose finding is
// told already), a line in the recent alerts (store/alert_log.h: time, kind, title, post, name
// or next title, text; tab-separated), and the user's command, run on a thread of its own
// (bounded in time and output) with the alert's fields in its environment. Never waits for
// the command.
void RaiseAlert(const Alert& alert);

// The user's own name field as their posts carry it: handle and trip of the options; empty
// when either is missing.
std::string OwnPostName();

}  // namespace pio
