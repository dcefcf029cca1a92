// The conversion's own step, without I/O: the new lines of a dat and what the body's next post
// needs become the markup of the new posts, the file links still to fetch and the remote
// commands found. Nothing here reads a file, the network, the settings, the clock or the
// windows: the visit around it (ConvertNewPosts) fetches the links, acts on the commands and
// completes the markup with what the fetches came to (CompleteDraft).
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "patrol/link_markup.h"
#include "patrol/love_call.h"
#include "store/pending_links.h"

namespace pio {

// One dat line split into its fields. The views point into the line.
struct DatPost {
  std::string_view name, mail, date, id, body;
  bool has_id = false;
};
// Splits one line (without its LF). Missing fields are empty.
DatPost SplitDatLine(std::string_view line);

// Rewrites the BBS's in-thread reference links in a body to the viewer's pop-up form.
void RewriteReferences(std::string& body);

// Appends the body piece of post `number` before its addresses are linked: the filtered body
// with its references rewritten, in its "bo" div.
void AppendUnlinkedBodyPiece(std::string& out, int number, std::string_view body);

// Appends the fragment of post `number`: number, name, mail, date and ID pieces, the body
// piece and CR LF.
void AppendPostPieces(std::string& out, int number, const DatPost& post, std::string_view body_piece);

// A post's header fields as the page shows them (filtered; the name with its kt span).
struct PostMarkup {
  std::string name, mail, date, id;
  bool has_id = false;

  bool operator==(const PostMarkup&) const = default;
};
PostMarkup PostMarkupOf(const DatPost& post);
// Appends the number, name, mail, date and ID pieces of post `number` from fields already in
// page form: what AppendPostPieces writes before the body piece.
void AppendHeaderOf(std::string& out, int number, const PostMarkup& markup);

// res_count is an unsigned 16-bit field: posts beyond this are never converted.
constexpr int kMaxResCount = 65535;

// Who may command the program from a post: the option and the master's signature.
struct CommandWatch {
  bool on = false;
  std::string signature;  // an empty one commands nothing
};

// One new post as drafted.
struct DraftPost {
  int number = 0;
  std::size_t begin = 0, body_at = 0, end = 0;  // its fragment in the markup; its "bo" div
  std::size_t first_link = 0, end_link = 0;     // its links to fetch, in `links`
  std::size_t first_stop = 0, end_stop = 0;     // its link bar positions, in `stops`
  int scan_length = 0;                          // its body piece's length, which the link bar spans
  bool has_id = false;
  LoveCall command;        // LOVE_CALL_NONE unless the post is the master's
  bool last_line = false;  // the dat's last whole line
  bool at_limit = false;   // the last post a record can count (kMaxResCount), before the dat's end
};

// The new posts of a dat: their fragments one after another in a markup text, each file
// link's opening tag still to be put at its `at` (CompleteDraft).
struct PostsDraft {
  int total = 0;       // whole lines in the dat
  std::string markup;  // the markup, when it was not appended to the caller's text
  std::vector<DraftPost> posts;
  std::vector<FoundLink> links;
  std::vector<int> stops;
};

// Drafts the posts of `dat` after the first `res_count` lines, up to and including the first
// of: the dat's last whole line, post kMaxResCount, a post that commands SKIP or CLOSE. No post
// when nothing is new. The fragments are appended to `markup`; positions are in it. A `dat`
// given from its middle starts after `lines_before` whole lines (at most `res_count`).
PostsDraft DraftNewPosts(std::string_view dat, int res_count, const CommandWatch& watch, std::string& markup,
                         int lines_before = 0);
// The same into the draft's own `markup`.
PostsDraft DraftNewPosts(std::string_view dat, int res_count, const CommandWatch& watch);
// A draft of one body piece alone, as post `number`, in its own `markup` (`body_at` 0).
PostsDraft DraftBodyPiece(std::string_view piece, int number);

// Completes the first `posts` posts of `draft` in `markup` (the text it was drafted into) and
// drops those after them: each link's opening tag is put in its place, results[i] being what
// became of the i-th link's file (a link without a result counts as failed). A waiting link is
// added to `pending` (when given) with its post, its offset from its "bo" div and its kept
// name. One pass over the markup, however many links.
void CompleteDraft(std::string& markup, const PostsDraft& draft, std::size_t posts, std::span<const LinkResult> results,
                   std::vector<PendingLink>* pending);

}  // namespace pio
