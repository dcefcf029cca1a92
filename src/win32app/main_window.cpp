// The main window ("NORMAL0"), its menu and tray icon, the debug window "Show", and the
// process entry. Every message with a meaning for the program goes to the shell logic.
#include "ui/windows.h"  // before <windows.h>: its style names are also macros there

#include "win_ui.h"

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "app/shell.h"
#include "app/ui_show.h"
#include "app/wiring.h"
#include "runtime/messages.h"
#include "ui/control_ids.h"

namespace pio::win {
namespace {

HMENU g_menu_bar;
HMENU g_popup;
NOTIFYICONDATAW g_tray;

constexpr int kTrayIconId = 1;

void CreateMainMenu() {
  g_menu_bar = ::CreateMenu();
  g_popup = ::CreatePopupMenu();
  // Each item goes in at the top, last one first, which leaves them in table order.
  const auto& items = ui::MainMenuSpec();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->id == 0) {
      ::InsertMenuW(g_popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    } else {
      ::InsertMenuW(g_popup, 0, MF_BYPOSITION | MF_STRING | it->state, static_cast<UINT_PTR>(it->id),
                    Wide(it->caption).c_str());
    }
  }
  ::AppendMenuW(g_menu_bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(g_popup), Wide(ui::kMenuTitle).c_str());
}

void FillTrayRecord(HWND hwnd) {
  g_tray = NOTIFYICONDATAW{};
  // The first record layout (88 bytes in its ANSI form) is all the icon needs.
  g_tray.cbSize = NOTIFYICONDATAW_V1_SIZE;
  g_tray.hWnd = hwnd;
  g_tray.uID = kTrayIconId;
  // 23; with the first layout the balloon bit has no effect.
  g_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  g_tray.uCallbackMessage = AM_TRAY;
  g_tray.hIcon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(102));
  ::lstrcpynW(g_tray.szTip, L"M Sbtr Woe", ARRAYSIZE(g_tray.szTip));
}

// Minimised: the window goes into the tray.
void OnMove(HWND hwnd) {
  if (::IsIconic(hwnd) != TRUE) return;
  FillTrayRecord(hwnd);
  if (::Shell_NotifyIconW(NIM_ADD, &g_tray)) {
    ::ShowWindow(hwnd, SW_HIDE);
  } else {
    TheWinUi().MessageBox("アイコン追加に失敗！", "ピオ", MB_OK);
  }
}

// What a click on the last balloon opens: the saved page, with its anchor.
std::string g_balloon_page;

// An alert's balloon, from the icon while the window sits in the tray (otherwise the main log
// shows it already). The icon's own record keeps its first layout; the balloon needs the second.
void OnBalloon(HWND hwnd, LPARAM lp) {
  std::unique_ptr<TrayBalloon> balloon(reinterpret_cast<TrayBalloon*>(lp));
  if (!g_tray.hWnd || ::IsIconic(hwnd) != TRUE) return;
  NOTIFYICONDATAW info{};
  info.cbSize = NOTIFYICONDATAW_V2_SIZE;
  info.hWnd = hwnd;
  info.uID = kTrayIconId;
  info.uFlags = NIF_INFO;
  info.dwInfoFlags = NIIF_INFO;
  ::lstrcpynW(info.szInfoTitle, balloon->title.c_str(), ARRAYSIZE(info.szInfoTitle));
  ::lstrcpynW(info.szInfo, balloon->text.empty() ? L" " : balloon->text.c_str(), ARRAYSIZE(info.szInfo));
  if (::Shell_NotifyIconW(NIM_MODIFY, &info)) g_balloon_page = balloon->page;
}

void OnTray(HWND hwnd, LPARAM mouse) {
  if (mouse == NIN_BALLOONUSERCLICK) {
    if (!g_balloon_page.empty()) TheWinUi().OpenPage(g_balloon_page);
    return;
  }
  if (mouse != WM_LBUTTONDOWN) return;
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd);
  ::Shell_NotifyIconW(NIM_DELETE, &g_tray);
}

bool IsMainButton(int id) {
  using namespace main_ids;
  switch (id) {
    case kRegisterBoard:
    case kDelete:
    case kRegisterThread:
    case kBoards:
    case kThreads:
    case kOptions:
    case kDebug:
    case kCache:
    case kSaveFolder: return true;
    default: return false;
  }
}

bool IsMenuCommand(int id) {
  for (const ui::MenuItemSpec& item : ui::MainMenuSpec())
    if (item.id != 0 && item.id == id) return true;
  return false;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_CREATE:
      SetSlotWindow(ui::Slot::Main, hwnd);
      ::SetMenu(hwnd, g_menu_bar);
      BuildControls(hwnd, ui::MainWindowSpec(), ui::Slot::Main);
      OnMainWindowCreated();
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      // Buttons act on a click only; menu items on any notification.
      if (IsMainButton(id) ? HIWORD(wp) == BN_CLICKED : IsMenuCommand(id)) OnMainCommand(id);
      return 0;
    }
    case WM_TIMER: OnMainTimer(static_cast<int>(wp)); return 0;
    case WM_MOVE: OnMove(hwnd); return 0;
    case AM_TRAY: OnTray(hwnd, lp); return 0;
    case kBalloonMsg: OnBalloon(hwnd, lp); return 0;
    case kSetTimerMsg: ::SetTimer(hwnd, wp, static_cast<UINT>(lp), nullptr); return 0;
    case kKillTimerMsg: ::KillTimer(hwnd, wp); return 0;
    case WM_CLOSE: HandleMainMessage(WM_CLOSE_MSG, 0, 0); return 0;
    case WM_DESTROY:
      ::SetMenu(hwnd, nullptr);
      ::DestroyMenu(g_menu_bar);  // takes the popup with it
      g_menu_bar = g_popup = nullptr;
      if (g_tray.hWnd) ::Shell_NotifyIconW(NIM_DELETE, &g_tray);
      SetSlotWindow(ui::Slot::Main, nullptr);
      SetSlotWindow(ui::Slot::Show, nullptr);
      DeleteSharedResources();
      ::PostQuitMessage(0);
      return 0;
    case AM_VERSION_REPLY:
    case AM_MESSAGE_BOX:
    case AM_START_PREPARE:
    case AM_START_THREADS:
    case AM_ANOTHER_INSTANCE:
    case AM_DUPLICATE_QUIT:
    case AM_LOW_DISK: return HandleMainMessage(msg, wp, lp);
    default: return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK DebugProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(ui::Slot::Show, hwnd);
      BuildControls(hwnd, ui::DebugWindowSpec(), ui::Slot::Show);
      ::SendDlgItemMessageW(hwnd, debug_ids::kTimerBar, PBM_SETRANGE32, 0, 6000);
      return 0;
    case WM_CLOSE: return 0;  // the debug window is hidden with the "Debug" box, never closed
    case WM_DESTROY: return 0;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) OnDebugCommand(LOWORD(wp));
      return 0;
    default: return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

void RegisterClasses() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.hInstance = Instance();
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = FaceBrush();

  wc.lpfnWndProc = ::DefWindowProcW;  // each window of this class brings its own procedure
  wc.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hIconSm = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_WINLOGO));
  wc.lpszClassName = L"NORMALDLG";
  ::RegisterClassExW(&wc);

  wc.lpfnWndProc = MainProc;
  wc.hIcon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(102));
  wc.hIconSm = wc.hIcon;
  wc.lpszClassName = L"NORMAL0";
  ::RegisterClassExW(&wc);
}

}  // namespace

void WinUi::CreateDebugWindow() {
  HWND h = CreateTopWindow(ui::DebugWindowSpec(), SlotWindow(ui::Slot::Main), CW_USEDEFAULT, CW_USEDEFAULT, DebugProc);
  if (h) ::SendMessageW(h, WM_INITDIALOG, 0, 0);
}

int RunProgram() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), 0xFF};
  ::InitCommonControlsEx(&icc);
  CreateSharedResources();
  CreateMainMenu();
  RegisterClasses();
  // The program's services, built once: the windows show the helpers' work. Never destroyed,
  // as a thread may still reach them while the process ends.
  static UiShow show;
  static Services* const services = new Services(&TheWinUi(), &show);
  WiringScope wired(services->wiring());

  HWND main = CreateTopWindow(ui::MainWindowSpec(), nullptr, CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
  if (!main) return 1;
  ::ShowWindow(main, SW_SHOW);
  ::UpdateWindow(main);

  MSG m;
  while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  return 0;
}

}  // namespace pio::win
