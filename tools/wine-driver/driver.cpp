// A small remote control for the end-to-end checks: finds top-level windows by caption,
// reads and writes their controls by id, clicks buttons, picks list entries and waits for
// conditions. One command per run; arguments and output are UTF-8 (the Unix side of Wine).
//
//   driver wait-window CAPTION [MS]        wait until the window exists; prints its handle
//   driver wait-visible CAPTION [MS]       ... and is visible
//   driver wait-hidden CAPTION [MS]        wait until it is hidden or gone
//   driver wait-gone CAPTION [MS]          wait until no window has the caption
//   driver count CAPTION                   number of windows with the caption
//   driver visible CAPTION                 exit 0 when visible
//   driver rect CAPTION                    "X Y W H" of the window on screen
//   driver get CAPTION ID                  the control's text (ID 0 = the window itself)
//   driver set CAPTION ID TEXT             set the control's text
//   driver type CAPTION ID TEXT            type TEXT into the control a character at a time
//   driver wait-text CAPTION ID TEXT [MS]  wait until the control's text contains TEXT
//   driver click CAPTION ID                press a button (posted, so a modal reply never blocks)
//   driver check CAPTION ID 0|1            set a check box or radio button by clicking it
//   driver checked CAPTION ID              exit 0 when checked
//   driver enabled CAPTION ID              exit 0 when enabled (ID 0 = the window)
//   driver list CAPTION ID                 the entries of a list or combo box, one a line
//   driver select CAPTION ID INDEX         select an entry and tell the owner as a user would
//   driver click-item CAPTION ID INDEX [2] click a list entry with the mouse (2: double-click),
//                                          which also gives the list the keyboard focus
//   driver command CAPTION ID              post WM_COMMAND with this id (menu items)
//   driver watch-text CAPTION ID [MS]      follow the control's text until the window is gone;
//                                          prints the last text seen (fails if it stays)
//   driver open-menu CAPTION               open the first popup of the menu bar (for a screenshot)
//   driver wait-menu open|closed [MS]     wait until a popup menu is on screen, or none is
//   driver key CAPTION VK                  post a key press (virtual-key code) to the window
//   driver close CAPTION [ID]              send WM_CLOSE (waits at most 3 s); with ID, print that
//                                          control's text as the close handler left it
//   driver menu CAPTION                    the menu bar and its popups, one item a line
//   driver msgbox [MS]                     wait for a message box; prints caption, then text
//   driver focus CAPTION                   the id of the control that has the keyboard focus
//                                          in the window's thread (0: the window itself)
//   driver minimize CAPTION                minimise the window as its title-bar button does
//   driver post CAPTION MSG WPARAM LPARAM  post a message (decimal numbers) to the window
//   driver catch-window CAPTION [MS]       prints "watching" once ready, then waits until a
//                                          window with the caption has existed, however briefly
//   driver record-open FILE ARG...         a stand-in browser: appends its arguments (space-
//                                          separated) as one line to FILE
//   driver wait-balloon TEXT [MS]          wait until a balloon of the notification area (the
//                                          shell's tooltip window) shows a text holding TEXT;
//                                          prints that text
//
// Exit status: 0 done, 1 condition not met (or timed out), 2 usage error.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void Print(const std::wstring& w) {
  std::string s = Utf8(w) + "\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void Fail(const std::wstring& what) {
  std::string s = "driver: " + Utf8(what) + "\n";
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

std::wstring WindowText(HWND h) {
  // WM_GETTEXT through SendMessageTimeout: a window whose thread is busy cannot hang us.
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return std::wstring();
  std::wstring buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 5000, &got))
    return std::wstring();
  buf.resize(got);
  return buf;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[128] = {};
  GetClassNameW(h, buf, 127);
  return buf;
}

struct Search {
  std::wstring caption;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t buf[512] = {};
  // GetWindowText of another process's top-level window reads the caption without a
  // message, so a busy program does not stall the search.
  GetWindowTextW(h, buf, 511);
  if (s->caption == buf) s->found.push_back(h);
  return TRUE;
}

std::vector<HWND> FindAll(const std::wstring& caption) {
  Search s{caption, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND Find(const std::wstring& caption) {
  std::vector<HWND> all = FindAll(caption);
  return all.empty() ? nullptr : all.front();
}

// Polls `cond` every 50 ms until it holds or `ms` have passed.
template <typename Cond>
bool WaitFor(DWORD ms, Cond cond) {
  DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(50);
  }
}

HWND Control(HWND top, int id) { return id == 0 ? top : GetDlgItem(top, id); }

struct Args {
  std::vector<std::wstring> v;
  std::wstring At(std::size_t i) const { return i < v.size() ? v[i] : std::wstring(); }
  int Int(std::size_t i, int fallback) const { return i < v.size() ? _wtoi(v[i].c_str()) : fallback; }
};

// Resolves CAPTION ID into a control handle, reporting what is missing.
HWND NeedControl(const Args& a) {
  HWND top = Find(a.At(2));
  if (!top) {
    Fail(L"no window \"" + a.At(2) + L"\"");
    return nullptr;
  }
  HWND c = Control(top, a.Int(3, 0));
  if (!c) Fail(L"window \"" + a.At(2) + L"\" has no control " + a.At(3));
  return c;
}

bool IsList(HWND h) { return _wcsicmp(ClassOf(h).c_str(), L"ListBox") == 0; }

void DumpMenu(HMENU menu, const std::wstring& indent) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    if (info.fType & MFT_SEPARATOR) {
      Print(indent + L"-");
      continue;
    }
    std::wstring line = indent + std::to_wstring(info.wID) + L" " + text;
    if (info.fState & MFS_GRAYED) line += L" [grayed]";
    Print(line);
    if (info.hSubMenu) DumpMenu(info.hSubMenu, indent + L"  ");
  }
}

// The message box of a program: a dialog-class window with a static text (id 65535).
BOOL CALLBACK MatchMessageBox(HWND h, LPARAM lp) {
  if (ClassOf(h) == L"#32770" && IsWindowVisible(h) && GetDlgItem(h, 0xFFFF)) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

// catch-window: a window that lives for a few milliseconds is missed by polling alone, so
// the creation and show events of every process are watched as well.
std::wstring g_catch_caption;
bool g_caught = false;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD, HWND h, LONG object, LONG, DWORD, DWORD) {
  if (object != OBJID_WINDOW || !h) return;
  wchar_t buf[512] = {};
  GetWindowTextW(h, buf, 511);
  if (g_catch_caption == buf) g_caught = true;
}

// The texts of the tooltip windows on screen: the shell shows a notification icon's balloon
// in one, and its text (the balloon's body) answers WM_GETTEXT.
BOOL CALLBACK CollectTooltip(HWND h, LPARAM lp) {
  if (IsWindowVisible(h) && _wcsicmp(ClassOf(h).c_str(), L"tooltips_class32") == 0)
    reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(WindowText(h));
  return TRUE;
}

std::vector<std::wstring> TooltipTexts() {
  std::vector<std::wstring> texts;
  EnumWindows(CollectTooltip, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

int WaitBalloon(const std::wstring& want, DWORD ms) {
  std::wstring seen;
  const bool found = WaitFor(ms, [&] {
    for (const std::wstring& text : TooltipTexts())
      if (text.find(want) != std::wstring::npos) {
        seen = text;
        return true;
      }
    return false;
  });
  if (!found) {
    Fail(L"no balloon holding \"" + want + L"\"; tooltips on screen now:");
    for (const std::wstring& text : TooltipTexts()) Fail(L"  \"" + text + L"\"");
    return 1;
  }
  Print(seen);
  return 0;
}

HWND FindMessageBox() {
  HWND found = nullptr;
  EnumWindows(MatchMessageBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

int Run(const Args& a) {
  const std::wstring cmd = a.At(1);
  const DWORD default_wait = 20000;

  if (cmd == L"wait-window" || cmd == L"wait-visible") {
    bool need_visible = cmd == L"wait-visible";
    HWND h = nullptr;
    bool ok = WaitFor(static_cast<DWORD>(a.Int(3, default_wait)), [&] {
      h = Find(a.At(2));
      return h && (!need_visible || IsWindowVisible(h));
    });
    if (!ok) {
      Fail(L"timed out waiting for window \"" + a.At(2) + L"\"" + (need_visible ? L" to be visible" : L""));
      return 1;
    }
    Print(std::to_wstring(reinterpret_cast<std::uintptr_t>(h)));
    return 0;
  }
  if (cmd == L"wait-hidden" || cmd == L"wait-gone") {
    bool gone = cmd == L"wait-gone";
    bool ok = WaitFor(static_cast<DWORD>(a.Int(3, default_wait)), [&] {
      HWND h = Find(a.At(2));
      return !h || (!gone && !IsWindowVisible(h));
    });
    if (!ok) Fail(L"timed out: window \"" + a.At(2) + L"\" is still " + (gone ? L"there" : L"visible"));
    return ok ? 0 : 1;
  }
  if (cmd == L"count") {
    Print(std::to_wstring(FindAll(a.At(2)).size()));
    return 0;
  }
  if (cmd == L"visible") {
    HWND h = Find(a.At(2));
    return h && IsWindowVisible(h) ? 0 : 1;
  }
  if (cmd == L"rect") {
    HWND h = Find(a.At(2));
    RECT r;
    if (!h || !GetWindowRect(h, &r)) return 1;
    Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
          std::to_wstring(r.bottom - r.top));
    return 0;
  }
  if (cmd == L"get") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    Print(WindowText(c));
    return 0;
  }
  if (cmd == L"type") {
    // Posted in one burst, as fast typing or a paste by keys arrives: each character changes
    // the control's text on its own.
    HWND c = NeedControl(a);
    if (!c) return 1;
    for (wchar_t ch : a.At(4)) PostMessageW(c, WM_CHAR, static_cast<WPARAM>(ch), 1);
    return 0;
  }
  if (cmd == L"set") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    std::wstring text = a.At(4);
    DWORD_PTR r = 0;
    SendMessageTimeoutW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &r);
    return 0;
  }
  if (cmd == L"wait-text") {
    std::wstring last;
    bool ok = WaitFor(static_cast<DWORD>(a.Int(5, default_wait)), [&] {
      HWND top = Find(a.At(2));
      HWND c = top ? Control(top, a.Int(3, 0)) : nullptr;
      if (!c) return false;
      last = WindowText(c);
      return last.find(a.At(4)) != std::wstring::npos;
    });
    if (!ok) {
      Fail(L"timed out waiting for \"" + a.At(4) + L"\" in control " + a.At(3) + L" of \"" + a.At(2) +
           L"\"; it holds:\n" + last);
      return 1;
    }
    return 0;
  }
  if (cmd == L"watch-text") {
    std::wstring last;
    bool gone = WaitFor(static_cast<DWORD>(a.Int(4, default_wait)), [&] {
      HWND top = Find(a.At(2));
      if (!top) return true;
      // Polled tightly: the last lines of a closing window live only for a few milliseconds.
      for (int i = 0; i < 20; ++i) {
        HWND c = Control(top, a.Int(3, 0));
        if (!c || !IsWindow(c)) return true;
        DWORD_PTR len = 0;
        if (!SendMessageTimeoutW(c, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &len)) return !IsWindow(top);
        std::wstring buf(len + 1, L'\0');
        DWORD_PTR got = 0;
        if (SendMessageTimeoutW(c, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 1000,
                                &got) &&
            got > 0) {
          buf.resize(got);
          last = buf;
        }
        Sleep(2);
      }
      return false;
    });
    Print(last);
    if (!gone) Fail(L"window \"" + a.At(2) + L"\" is still there");
    return gone ? 0 : 1;
  }
  if (cmd == L"open-menu") {
    HWND h = Find(a.At(2));
    if (!h) return 1;
    SetForegroundWindow(h);
    // As a user would from the keyboard: F10 selects the menu bar, Down opens its popup.
    PostMessageW(h, WM_SYSCOMMAND, SC_KEYMENU, 0);
    Sleep(300);
    PostMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
    return 0;
  }
  if (cmd == L"wait-menu") {
    const bool open = a.At(2) == L"open";
    bool ok = WaitFor(static_cast<DWORD>(a.Int(3, default_wait)), [&] {
      HWND m = FindWindowW(L"#32768", nullptr);  // the popup menu window class
      return (m && IsWindowVisible(m)) == open;
    });
    if (!ok) Fail(open ? L"no popup menu appeared" : L"a popup menu stays open");
    return ok ? 0 : 1;
  }
  if (cmd == L"key") {
    HWND h = Find(a.At(2));
    if (!h) return 1;
    PostMessageW(h, WM_KEYDOWN, static_cast<WPARAM>(a.Int(3, 0)), 0);
    PostMessageW(h, WM_KEYUP, static_cast<WPARAM>(a.Int(3, 0)), 0xC0000000);
    return 0;
  }
  if (cmd == L"click") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    PostMessageW(c, BM_CLICK, 0, 0);
    return 0;
  }
  if (cmd == L"check") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    bool want = a.Int(4, 1) != 0;
    DWORD_PTR state = 0;
    SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    if ((state == BST_CHECKED) != want) PostMessageW(c, BM_CLICK, 0, 0);
    bool ok = WaitFor(5000, [&] {
      DWORD_PTR s = 0;
      SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &s);
      return (s == BST_CHECKED) == want;
    });
    if (!ok) Fail(L"control " + a.At(3) + L" did not change its check state");
    return ok ? 0 : 1;
  }
  if (cmd == L"checked") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    DWORD_PTR state = 0;
    SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED ? 0 : 1;
  }
  if (cmd == L"enabled") {
    HWND c = NeedControl(a);
    return c && IsWindowEnabled(c) ? 0 : 1;
  }
  if (cmd == L"list") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    bool list = IsList(c);
    UINT count_msg = list ? LB_GETCOUNT : CB_GETCOUNT;
    UINT len_msg = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN;
    UINT text_msg = list ? LB_GETTEXT : CB_GETLBTEXT;
    DWORD_PTR n = 0;
    SendMessageTimeoutW(c, count_msg, 0, 0, SMTO_ABORTIFHUNG, 5000, &n);
    for (DWORD_PTR i = 0; i < n; ++i) {
      DWORD_PTR len = 0;
      SendMessageTimeoutW(c, len_msg, i, 0, SMTO_ABORTIFHUNG, 5000, &len);
      std::wstring buf(len + 1, L'\0');
      DWORD_PTR got = 0;
      SendMessageTimeoutW(c, text_msg, i, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 5000, &got);
      buf.resize(got == static_cast<DWORD_PTR>(LB_ERR) ? 0 : got);
      Print(buf);
    }
    return 0;
  }
  if (cmd == L"select") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    bool list = IsList(c);
    DWORD_PTR r = 0;
    SendMessageTimeoutW(c, list ? LB_SETCURSEL : CB_SETCURSEL, a.Int(4, 0), 0, SMTO_ABORTIFHUNG, 5000, &r);
    // Setting the selection by message sends no notification; a user's click does.
    WORD code = list ? LBN_SELCHANGE : CBN_SELCHANGE;
    PostMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), code), reinterpret_cast<LPARAM>(c));
    return 0;
  }
  if (cmd == L"click-item") {
    HWND c = NeedControl(a);
    if (!c) return 1;
    const int index = a.Int(4, 0);
    DWORD_PTR top = 0, height = 0;
    SendMessageTimeoutW(c, LB_GETTOPINDEX, 0, 0, SMTO_ABORTIFHUNG, 5000, &top);
    SendMessageTimeoutW(c, LB_GETITEMHEIGHT, index, 0, SMTO_ABORTIFHUNG, 5000, &height);
    const int y = (index - static_cast<int>(top)) * static_cast<int>(height) + static_cast<int>(height) / 2;
    const LPARAM at = MAKELPARAM(5, y);
    PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(c, WM_LBUTTONUP, 0, at);
    if (a.Int(5, 1) == 2) {
      PostMessageW(c, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      PostMessageW(c, WM_LBUTTONUP, 0, at);
    }
    return 0;
  }
  if (cmd == L"record-open") {
    FILE* f = _wfopen(a.At(2).c_str(), L"ab");
    if (!f) return 1;
    std::wstring line;
    for (std::size_t i = 3; i < a.v.size(); ++i) line += (i > 3 ? L" " : L"") + a.v[i];
    std::string bytes = Utf8(line) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return 0;
  }
  if (cmd == L"command") {
    HWND h = Find(a.At(2));
    if (!h) {
      Fail(L"no window \"" + a.At(2) + L"\"");
      return 1;
    }
    PostMessageW(h, WM_COMMAND, MAKEWPARAM(a.Int(3, 0), 0), 0);
    return 0;
  }
  if (cmd == L"close") {
    HWND h = Find(a.At(2));
    if (!h) return 1;
    // Sent, so the window has decided by the time we return; a close that opens a modal box
    // does not hold us beyond the time-out.
    HWND control = a.v.size() > 3 ? Control(h, a.Int(3, 0)) : nullptr;
    DWORD_PTR r = 0;
    SendMessageTimeoutW(h, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 3000, &r);
    // Read at once: a sent message is handled before the timer that takes the window down, so
    // what the close handler wrote is still there however fast the shutdown runs.
    if (control) Print(WindowText(control));
    return 0;
  }
  if (cmd == L"menu") {
    HWND h = Find(a.At(2));
    HMENU m = h ? GetMenu(h) : nullptr;
    if (!m) {
      Fail(L"no menu on \"" + a.At(2) + L"\"");
      return 1;
    }
    DumpMenu(m, L"");
    return 0;
  }
  if (cmd == L"msgbox") {
    HWND box = nullptr;
    if (!WaitFor(static_cast<DWORD>(a.Int(2, default_wait)), [&] { return (box = FindMessageBox()) != nullptr; })) {
      Fail(L"timed out waiting for a message box");
      return 1;
    }
    Print(WindowText(box));
    Print(WindowText(GetDlgItem(box, 0xFFFF)));
    return 0;
  }
  if (cmd == L"focus") {
    HWND h = Find(a.At(2));
    if (!h) return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &info) || !info.hwndFocus) {
      Fail(L"no focus in the thread of \"" + a.At(2) + L"\"");
      return 1;
    }
    Print(std::to_wstring(info.hwndFocus == h ? 0 : GetDlgCtrlID(info.hwndFocus)));
    return 0;
  }
  if (cmd == L"minimize") {
    HWND h = Find(a.At(2));
    if (!h) return 1;
    PostMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return 0;
  }
  if (cmd == L"catch-window") {
    g_catch_caption = a.At(2);
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_NAMECHANGE, nullptr, OnWinEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
    Print(L"watching");
    DWORD start = GetTickCount();
    const DWORD ms = static_cast<DWORD>(a.Int(3, default_wait));
    while (!g_caught && GetTickCount() - start < ms) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      if (Find(g_catch_caption)) g_caught = true;
    }
    if (hook) UnhookWinEvent(hook);
    if (!g_caught) Fail(L"no window \"" + g_catch_caption + L"\" appeared");
    return g_caught ? 0 : 1;
  }
  if (cmd == L"post") {
    HWND h = Find(a.At(2));
    if (!h) return 1;
    PostMessageW(h, static_cast<UINT>(a.Int(3, 0)), static_cast<WPARAM>(a.Int(4, 0)), static_cast<LPARAM>(a.Int(5, 0)));
    return 0;
  }
  if (cmd == L"wait-balloon") return WaitBalloon(a.At(2), static_cast<DWORD>(a.Int(3, default_wait)));
  Fail(L"unknown command \"" + cmd + L"\"");
  return 2;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  Args a;
  for (int i = 0; i < argc; ++i) a.v.push_back(argv[i]);
  LocalFree(argv);
  if (argc < 2) {
    Fail(L"usage: driver COMMAND [ARGS]");
    return 2;
  }
  return Run(a);
}
