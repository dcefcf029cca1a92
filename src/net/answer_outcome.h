// What an answer's status means, for each kind of request the program makes to the BBS: the
// status decides before the content is looked at. One table for all of them, so a size check,
// a dat download and a picture never disagree about what a 404 or a 503 is.
#pragma once

namespace pio {

// The requests whose answers the table judges.
enum class RequestKind {
  SizeCheck,      // HEAD of a dat: its length
  Dat,            // GET of a whole dat
  RangedDat,      // GET of the part of a dat after the local copy ("Range: bytes=N-")
  FirstPostPage,  // GET of a thread's first-post page, for its title
  SubjectList,    // conditional GET of a board's subject.txt
  LinkedFile,     // GET of an image or archive a post links to
};

enum class AnswerOutcome {
  Content,      // the resource as asked: its length, its text, its bytes
  NotModified,  // unchanged since the date sent: what is kept stays
  AskWhole,     // the part asked for is not there: ask for the whole resource
  Gone,         // not there any more: a fallen thread, a link that will not come
  Failed,       // no use now; asked again at the next turn
};

// The outcome of an answer with `status` to a request of `kind`. Redirects are followed by
// the transfer, so a 3xx that reaches here (too many, no Location) is no answer of use.
AnswerOutcome OutcomeOf(RequestKind kind, int status);

// For logs and test names.
const char* OutcomeName(AnswerOutcome outcome);

}  // namespace pio
