// The address forms of boards and threads and the conversions between them. Pure text
// operations on Shift_JIS bytes; nothing here touches the network. Slashes are counted from
// the start: the two of "http://" are the 1st and 2nd, the one after the host the 3rd.
//
//   board address   http://host/board/
//   thread address  http://host/test/read.cgi/board/key/   (exactly 7 slashes)
//   dat address     http://host/board/dat/key.dat
//
// The conversions do not validate: an address of the wrong shape gives a wrong or short
// result. Addresses are checked where they enter the program (LooksLikeThreadUrl).
#pragma once
#include <optional>
#include <string>

namespace pio {

// The board's short name: between the 5th and 6th slash of a read.cgi address, otherwise
// between the 3rd and 4th; none when a delimiting slash is missing.
std::optional<std::string> BoardNameOf(const std::string& url);
// http://host/test/read.cgi/board/key/ -> http://host/board/
std::string BoardUrlOf(const std::string& thread_url);
// http://host/test/read.cgi/board/key/ -> http://host/board/dat/key.dat (no ".dat" when the
// trailing slash is missing).
std::string DatUrlOf(const std::string& thread_url);
// As typed by the user: any scheme, trailing slash optional.
std::string DatUrlOfTyped(const std::string& typed_url);
// http://host/board/ + key -> http://host/test/read.cgi/board/key/
std::string ThreadUrlOf(const std::string& board_url, const std::string& key);
// Text after the 6th slash up to the 7th (or the end).
std::string KeyOf(const std::string& thread_url);

// A thread's addresses once its board is at `new_board_url`: the key part of `thread_url`
// (after its 6th slash) on the new board. None when either rebuilt address would be 100
// characters or longer, or when the thread address or the board address lacks the slashes to
// rebuild from.
struct ThreadAddresses {
  std::string thread_url;
  std::string dat_url;
};
std::optional<ThreadAddresses> ThreadAddressesOnBoard(const std::string& thread_url, const std::string& new_board_url);

// The shape a thread address must have to be accepted from outside: contains "/read.cgi/"
// and has exactly 7 slashes.
bool LooksLikeThreadUrl(const std::string& url);

// The thread address behind the forms a browser shows of it: the address itself, without its
// final slash, or followed by a view of some posts ("l50", "1-100", "50", "-100", "n", "50n"),
// each also with a query or a fragment after it ("?v=pc", "#50"). None when the text is no read.cgi address of a board
// and a numeric key, or when its view is none of those.
std::optional<std::string> ThreadUrlOfBrowserForm(const std::string& typed);

}  // namespace pio
