// The markup of the web addresses in a converted post body, without fetching anything: where
// the addresses are, which ones name a file that is saved, and the opening tag of each link
// once it is known what became of its file.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pio {

// A byte that may stand inside a web address as posters write them (ASCII letters, digits
// and !#$%&()*+,-./:;=?@[]_|~). Every other byte, every Shift_JIS byte included, ends one.
bool IsAddressChar(unsigned char c);

// The text with its ASCII letters in lower case, as Windows compares file and host names.
std::string LowerAscii(std::string_view text);

enum class FileKind { None, Image, Archive };

// "http://" + the rest, whichever of "http://", "ttp://" and "tp://" the poster wrote.
std::string FullAddress(std::string_view written);
// The text from the last "." when that dot lies among the last 7 characters and the address
// does not end with "/"; empty otherwise.
std::string ExtensionOf(const std::string& full);
// The kind of file a full address names, by its extension.
FileKind KindOfAddress(const std::string& full);
// The host (and port) a written address points to, in lower case.
std::string LinkHost(const std::string& written);

// What became of the file of a link to an image or archive.
enum class LinkFate {
  Failed,   // will not come (or the visit keeps no list of links to try again)
  Waiting,  // failed for a passing reason or found no room: `name` is kept for a later try
  NgFile,   // came, and its size is on the NG list
  Saved,    // saved in img\ under `name`
};
struct LinkResult {
  LinkFate fate = LinkFate::Failed;
  std::string name;  // Waiting, Saved: the file's name in img\ (Saved: as it was saved)
};
// The opening tag of the link of `written`, a file address, for what became of its file.
std::string FileLinkStart(const std::string& written, const LinkResult& result);

// An address of a body whose file is fetched, found by AppendLinkedPiece.
struct FoundLink {
  std::size_t at = 0;    // where its opening tag goes in the output, none of its post's tags counted
  std::size_t stop = 0;  // its entry in the list of link bar positions
  std::string written;   // as the poster wrote it
};
// Appends a body piece (in its "bo" div, references rewritten) with its addresses in the text
// between tags linked. An address of a file that is saved gets its text and "</a>" only: its
// opening tag is known once the file was fetched, and it goes at the FoundLink's `at`. Every
// address's end in `piece` is added to `stops`, where the link bar stands while it is handled.
// Only the text between tags is linked: an address inside a tag stays as written.
void AppendLinkedPiece(std::string& out, std::string_view piece, std::vector<FoundLink>& links,
                       std::vector<int>& stops);

}  // namespace pio
