// The layout tables name their styles like the <windows.h> macros, so they come first.
#include "ui/windows.h"

#include "win_ui.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "platform/clock.h"
#include "platform/encoding.h"
#include "runtime/messages.h"

namespace pio::win {
namespace {

// One window handle per UI slot, indexed by the slot's number. It is atomic because other threads
// read it through the port (ShowWindow, PostMain, SetTimer) while the main thread sets and clears
// it on create and destroy.
std::atomic<HWND> g_slots[ui::kSlotCount];
// One font per slot, made by CreateSharedResources and deleted by DeleteSharedResources; null
// outside that span.
HFONT g_fonts[ui::kSlotCount];
HBRUSH g_brush;
// Set at static initialisation and again in CreateSharedResources, so OnMainThread compares
// against the thread that made the resources.
DWORD g_main_thread = ::GetCurrentThreadId();
// The window whose procedure is running, as set by BoxOwnerScope; MessageBox reads it only on the
// main thread.
HWND g_box_owner = nullptr;  // main thread only

// Null when the slot has no window or the id names no child, so every caller below turns a missing
// control into a no-op or a default result.
HWND ControlOf(ui::Slot slot, int id) {
  HWND w = SlotWindow(slot);
  return w ? ::GetDlgItem(w, id) : nullptr;
}

// Returns 0 for a missing control, which callers read as unchecked or nothing.
LRESULT SendTo(ui::Slot slot, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = ControlOf(slot, id);
  return c ? ::SendMessageW(c, msg, wp, lp) : 0;
}

// The length query sizes the buffer with room for the terminator, then the string is cut to the
// count actually copied. For example, a length of 5 gives a 6-character buffer trimmed back to 5.
// A null handle or a negative count gives an empty string.
std::wstring TextOf(HWND h) {
  if (!h) return std::wstring();
  int len = static_cast<int>(::SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
  std::wstring buf(static_cast<std::size_t>(len) + 1, L'\0');
  int got = static_cast<int>(::SendMessageW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data())));
  buf.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return buf;
}

// Lets each List method pick the LB_ or CB_ form of its message; the class compare ignores case.
bool IsListBox(HWND h) {
  wchar_t cls[32] = {};
  ::GetClassNameW(h, cls, 31);
  return ::lstrcmpiW(cls, L"ListBox") == 0;
}

// Two passes: the first call measures, the second fills exactly n characters. Empty input returns
// early because a zero length makes the measuring call fail.
std::wstring WideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The same two passes as WideFromUtf8, in the other direction.
std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The file address of a store path ("#anchor" allowed): the full path with forward slashes,
// the characters an address gives a meaning of its own (a title may hold "#", "%" or a space)
// escaped, other characters as they are. Empty when the path cannot be made whole.
std::wstring PageUrl(const std::string& page) {
  // npos when there is no anchor; substr(0, npos) then keeps the whole path.
  const std::size_t hash = page.find('#');
  const std::wstring path = Wide(page.substr(0, hash));
  std::wstring full(MAX_PATH * 4, L'\0');
  const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A failure (0), or a result too long for the buffer (n is then the size needed), both give an
  // empty address.
  if (n == 0 || n >= full.size()) return std::wstring();
  full.resize(n);
  std::wstring url = L"file:///";
  for (wchar_t c : full) {
    if (c == L'\\') c = L'/';
    if (c < 0x80 && !::iswalnum(c) && !std::wcschr(L"/:-._~!$&'()*+,;=@", c)) {
      // "%", two hex digits and the terminator.
      wchar_t escaped[4];
      ::wsprintfW(escaped, L"%%%02X", static_cast<unsigned>(c));
      url += escaped;
    } else {
      url += c;
    }
  }
  // The anchor is added after escaping, so its "#" stays a fragment marker.
  return url + (hash == std::string::npos ? L"" : Wide(page.substr(hash)));
}

// The command line that opens `url` in the user's browser: the command registered for web
// addresses with the address in place of its "%1". Empty when none is registered.
std::wstring BrowserCommandLine(const std::wstring& url) {
  // The command for http addresses is tried first, then the one for .html files; the first
  // registered command wins.
  for (const wchar_t* kind : {L"http", L".html"}) {
    wchar_t command[2048] = {};
    DWORD size = ARRAYSIZE(command);
    // Any result other than S_OK, including a command too long for the buffer, moves on to the
    // next kind.
    if (::AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_COMMAND, kind, L"open", command, &size) != S_OK) continue;
    std::wstring line = command;
    bool placed = false;
    for (const wchar_t* mark : {L"%1", L"%L", L"%l"}) {
      // The search resumes after the inserted address, so a placeholder inside the address itself
      // is not replaced again.
      for (std::size_t at = line.find(mark); at != std::wstring::npos; at = line.find(mark, at + url.size())) {
        line.replace(at, 2, url);
        placed = true;
      }
    }
    // Only the first "%*" is removed.
    if (const std::size_t rest = line.find(L"%*"); rest != std::wstring::npos) line.erase(rest, 2);
    if (!placed) line += L" \"" + url + L"\"";
    return line;
  }
  return std::wstring();
}

// A kind outside the switch falls back to a static control.
const wchar_t* ClassOfKind(ui::ControlKind kind) {
  switch (kind) {
    case ui::ControlKind::Button: return L"BUTTON";
    case ui::ControlKind::Static: return L"STATIC";
    case ui::ControlKind::Edit: return L"EDIT";
    case ui::ControlKind::ListBox: return L"LISTBOX";
    case ui::ControlKind::ProgressBar: return PROGRESS_CLASSW;
    case ui::ControlKind::ComboBox: return L"COMBOBOX";
  }
  return L"STATIC";
}

}  // namespace

// Handle of the executable module itself.
HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }
// The port methods use this to choose direct calls over posted ones.
bool OnMainThread() { return ::GetCurrentThreadId() == g_main_thread; }
// The program's text is Shift_JIS, converted here at the boundary to the W functions.
std::wstring Wide(const std::string& sjis) { return platform::WideFromSjis(sjis); }
std::string Sjis(const std::wstring& wide) { return platform::SjisFromWide(wide); }

// There is no range check: the slot must be below ui::kSlotCount.
HWND SlotWindow(ui::Slot slot) { return g_slots[static_cast<int>(slot)].load(); }
void SetSlotWindow(ui::Slot slot, HWND hwnd) { g_slots[static_cast<int>(slot)].store(hwnd); }
HFONT SlotFont(ui::Slot slot) { return g_fonts[static_cast<int>(slot)]; }
HBRUSH FaceBrush() { return g_brush; }

// Must run on the main thread before any window is built, since BuildControls reads these fonts
// and FaceBrush hands out the brush.
void CreateSharedResources() {
  g_main_thread = ::GetCurrentThreadId();
  // One font per window slot, all the same: the Japanese UI font at 12 pixels.
  for (HFONT& f : g_fonts)
    f = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, Wide("ＭＳ Ｐゴシック").c_str());
  g_brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

// Each object is deleted and its handle nulled, so a second call does nothing.
void DeleteSharedResources() {
  for (HFONT& f : g_fonts) {
    if (f) ::DeleteObject(f);
    f = nullptr;
  }
  if (g_brush) ::DeleteObject(g_brush);
  g_brush = nullptr;
}

HWND CreateTopWindow(const ui::WindowSpec& spec, HWND owner, int x, int y, WNDPROC proc) {
  // Visibility is the caller's: on a bare X server a window made visible at creation can
  // stay unmapped until ShowWindow is called.
  DWORD style = spec.style & ~WS_VISIBLE;
  HWND h = ::CreateWindowExW(spec.ex_style, Wide(spec.class_name).c_str(), Wide(spec.caption).c_str(), style, x, y,
                             spec.width, spec.height, owner, nullptr, Instance(), nullptr);
  // The procedure is replaced only after creation, so messages sent during CreateWindowExW,
  // WM_CREATE among them, reach the class's procedure and not proc. This is why CreateDebugWindow
  // sends WM_INITDIALOG itself. A null proc keeps the class's procedure.
  if (h && proc) ::SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  return h;
}

// Each control's table id becomes its child id, which is how ControlOf finds it later. A control
// that fails to create is skipped, and lookups of its id then return null.
void BuildControls(HWND parent, const ui::WindowSpec& spec, ui::Slot slot) {
  for (const ui::ControlSpec& c : spec.controls) {
    // A null caption becomes an empty one.
    HWND h = ::CreateWindowExW(c.ex_style, ClassOfKind(c.kind), Wide(c.caption ? c.caption : "").c_str(),
                               WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.w, c.h, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), Instance(), nullptr);
    // The slot's font is shared, not owned by the control, and stays valid until
    // DeleteSharedResources.
    if (h) ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(SlotFont(slot)), TRUE);
  }
}

// --- the port ---------------------------------------------------------------------------

bool WinUi::WindowExists(ui::Slot slot) { return ::IsWindow(SlotWindow(slot)) != FALSE; }

// ShowWindow from another thread would wait on the main thread's message loop; the async form
// posts the request and returns.
void WinUi::ShowWindow(ui::Slot slot, bool show) {
  HWND w = SlotWindow(slot);
  if (!w) return;
  if (OnMainThread()) ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
  else ::ShowWindowAsync(w, show ? SW_SHOW : SW_HIDE);
}

// GetTextUtf8 reads the same text without passing through Shift_JIS.
std::string WinUi::GetText(ui::Slot slot, int id) { return Sjis(TextOf(ControlOf(slot, id))); }

std::string WinUi::GetTextUtf8(ui::Slot slot, int id) { return Utf8FromWide(TextOf(ControlOf(slot, id))); }

// Sent synchronously, so w outlives the call.
void WinUi::SetText(ui::Slot slot, int id, const std::string& text) {
  std::wstring w = Wide(text);
  SendTo(slot, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()));
}

// Moves the caret to the end, replaces the empty selection there with the text, then moves to the
// new end and scrolls to it so the last line shows. For example, 10 characters plus "ab\r\n"
// leaves the caret at 14.
void WinUi::AppendText(ui::Slot slot, int id, const std::string& text) {
  HWND c = ControlOf(slot, id);
  if (!c) return;
  std::wstring w = Wide(text);
  LRESULT end = ::SendMessageW(c, WM_GETTEXTLENGTH, 0, 0);
  ::SendMessageW(c, EM_SETSEL, static_cast<WPARAM>(end), end);
  ::SendMessageW(c, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(w.c_str()));
  end = ::SendMessageW(c, WM_GETTEXTLENGTH, 0, 0);
  ::SendMessageW(c, EM_SETSEL, static_cast<WPARAM>(end), end);
  ::SendMessageW(c, EM_SCROLLCARET, 0, 0);
}

// The logs measure their limits in Shift_JIS bytes, as the program's own text.
int WinUi::TextLength(ui::Slot slot, int id) { return static_cast<int>(GetText(slot, id).size()); }

// A missing control gives 0 and reads as unchecked; the indeterminate state also reads false.
bool WinUi::IsChecked(ui::Slot slot, int id) { return SendTo(slot, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void WinUi::SetChecked(ui::Slot slot, int id, bool checked) {
  SendTo(slot, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void WinUi::EnableControl(ui::Slot slot, int id, bool enabled) {
  if (HWND c = ControlOf(slot, id)) ::EnableWindow(c, enabled ? TRUE : FALSE);
}

// PBM_SETRANGE32 takes low in wParam and high in lParam, not a packed 16-bit pair.
void WinUi::SetProgressRange(ui::Slot slot, int id, int low, int high) {
  SendTo(slot, id, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void WinUi::SetProgressPos(ui::Slot slot, int id, int pos) {
  SendTo(slot, id, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

// Each List method works on a list box or a combo box alike.
void WinUi::ListClear(ui::Slot slot, int id) {
  HWND c = ControlOf(slot, id);
  if (c) ::SendMessageW(c, IsListBox(c) ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
}

void WinUi::ListAdd(ui::Slot slot, int id, const std::string& line) {
  HWND c = ControlOf(slot, id);
  if (!c) return;
  std::wstring w = Wide(line);
  ::SendMessageW(c, IsListBox(c) ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
}

void WinUi::ListAddUtf8(ui::Slot slot, int id, const std::string& line) {
  HWND c = ControlOf(slot, id);
  if (!c) return;
  std::wstring w = WideFromUtf8(line);
  ::SendMessageW(c, IsListBox(c) ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
}

void WinUi::ListDelete(ui::Slot slot, int id, int index) {
  HWND c = ControlOf(slot, id);
  if (c) ::SendMessageW(c, IsListBox(c) ? LB_DELETESTRING : CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

// A negative error result becomes 0.
int WinUi::ListCount(ui::Slot slot, int id) {
  HWND c = ControlOf(slot, id);
  if (!c) return 0;
  LRESULT n = ::SendMessageW(c, IsListBox(c) ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

// No selection or a missing control both give -1.
int WinUi::ListSelection(ui::Slot slot, int id) {
  HWND c = ControlOf(slot, id);
  if (!c) return -1;
  LRESULT n = ::SendMessageW(c, IsListBox(c) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
  return n < 0 ? -1 : static_cast<int>(n);
}

void WinUi::ListSetSelection(ui::Slot slot, int id, int index) {
  HWND c = ControlOf(slot, id);
  if (c) ::SendMessageW(c, IsListBox(c) ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Returns at once; without a main window the message is dropped.
void WinUi::PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  if (HWND m = SlotWindow(ui::Slot::Main)) ::PostMessageW(m, msg, wparam, lparam);
}

// Blocks until the main window's procedure returns; gives 0 when there is no main window.
std::intptr_t WinUi::SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  HWND m = SlotWindow(ui::Slot::Main);
  return m ? ::SendMessageW(m, msg, wparam, lparam) : 0;
}

// The period passes through platform::ScaledPeriod first. Another thread posts kSetTimerMsg
// instead, and MainProc then calls ::SetTimer with the same id and period on the owning thread.
void WinUi::SetTimer(int id, std::uint32_t period_ms) {
  HWND m = SlotWindow(ui::Slot::Main);
  if (!m) return;
  UINT real = platform::ScaledPeriod(period_ms);
  if (OnMainThread()) ::SetTimer(m, static_cast<UINT_PTR>(id), real, nullptr);
  else ::PostMessageW(m, kSetTimerMsg, static_cast<WPARAM>(id), static_cast<LPARAM>(real));
}

// Routed like SetTimer.
void WinUi::KillTimer(int id) {
  HWND m = SlotWindow(ui::Slot::Main);
  if (!m) return;
  if (OnMainThread()) ::KillTimer(m, static_cast<UINT_PTR>(id));
  else ::PostMessageW(m, kKillTimerMsg, static_cast<WPARAM>(id), 0);
}

// Saves the previous owner and restores it on destruction, so nested procedures hand ownership
// back in order.
BoxOwnerScope::BoxOwnerScope(HWND owner) : saved_(g_box_owner) { g_box_owner = owner; }
BoxOwnerScope::~BoxOwnerScope() { g_box_owner = saved_; }

int WinUi::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  // Asked on the main thread: owned by the window being served (see BoxOwnerScope); a box of
  // another thread stands alone.
  HWND owner = nullptr;
  // On the main thread the owner is the scoped window if it still exists, else the main window; on
  // other threads it stays null.
  if (OnMainThread()) owner = g_box_owner && ::IsWindow(g_box_owner) ? g_box_owner : SlotWindow(ui::Slot::Main);
  // The main window may already be gone.
  if (owner && !::IsWindow(owner)) owner = nullptr;
  return ::MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), type);
}

void WinUi::Beep() { ::MessageBeep(MB_ICONASTERISK); }

// window is an HWND carried as an integer, like the one SignalOtherInstance sends in wParam.
void WinUi::PostToWindow(std::uintptr_t window, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
  ::PostMessageW(reinterpret_cast<HWND>(window), msg, wparam, lparam);
}

// Each window's title, up to 127 characters, is compared with the main caption. The first match
// that is not this window gets AM_ANOTHER_INSTANCE with this window's handle.
bool WinUi::SignalOtherInstance() {
  HWND self = SlotWindow(ui::Slot::Main);
  std::wstring caption = Wide(ui::kMainCaption);
  // Downward in Z-order from the window below the foreground window: a copy above it, or
  // the foreground window itself, is not found.
  HWND fg = ::GetForegroundWindow();
  for (HWND h = fg ? ::GetWindow(fg, GW_HWNDNEXT) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    wchar_t title[128] = {};
    ::GetWindowTextW(h, title, 127);
    if (h != self && caption == title) {
      ::PostMessageW(h, AM_ANOTHER_INSTANCE, reinterpret_cast<WPARAM>(self), 0);
      return true;
    }
  }
  return false;
}

// This runs MainProc's WM_DESTROY, which frees the shared resources and posts the quit message.
void WinUi::DestroyMainWindow() {
  if (HWND m = SlotWindow(ui::Slot::Main)) ::DestroyWindow(m);
}

// "Save" is a relative path, resolved against the current directory.
void WinUi::OpenSaveFolder() {
  ::ShellExecuteW(SlotWindow(ui::Slot::Main), L"open", L"Save", nullptr, nullptr, SW_SHOWNORMAL);
}

// The balloon's ownership travels with the message: OnBalloon wraps it in a unique_ptr, and if
// posting fails it is deleted here, so it is freed exactly once.
void WinUi::ShowBalloon(const std::string& headline, const std::string& text, const std::string& page) {
  auto* balloon = new TrayBalloon{Wide(headline), Wide(text), page};
  if (!::PostMessageW(SlotWindow(ui::Slot::Main), kBalloonMsg, 0, reinterpret_cast<LPARAM>(balloon))) delete balloon;
}

// A browser is started with the address itself: the shell's own open of a file address drops
// its anchor (or fails on it), and the page would open at its top.
void WinUi::OpenPage(const std::string& page) {
  const std::wstring url = PageUrl(page);
  // An empty address or no registered command falls through to ShellExecuteW.
  std::wstring line = url.empty() ? std::wstring() : BrowserCommandLine(url);
  if (!line.empty()) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, hence the non-const buffer. Both handles are
    // closed at once because the browser is not waited on.
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ::CloseHandle(pi.hThread);
      ::CloseHandle(pi.hProcess);
      return;
    }
  }
  // No browser to start: the page itself, at its top.
  ::ShellExecuteW(SlotWindow(ui::Slot::Main), L"open", Wide(page.substr(0, page.find('#'))).c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

// Built on first call, so every caller shares the one instance.
WinUi& TheWinUi() {
  static WinUi ui;
  return ui;
}

}  // namespace pio::win
