// The dialog host: each dialog is a NORMALDLG window with its own procedure, run modally by a
// nested message loop while its owner is disabled. The procedures only dispatch to the
// dialogs' portable logic.
#include "win_ui.h"

#include <commctrl.h>
#include <shlobj.h>

#include <map>
#include <string>

#include "app/archive_dialog.h"
#include "app/board_dialog.h"
#include "app/options_dialog.h"
#include "app/search_window.h"
#include "app/thread_dialog.h"
#include "maint/version_up_dialog.h"
#include "runtime/messages.h"
#include "store/records.h"
#include "ui/control_ids.h"
#include "ui/dialog_layouts.h"

namespace pio::win {
namespace {

// Set by CloseDialog so a nested loop can tell its own quit message from the one that ends
// the program (the main window destroyed while a dialog is open).
bool g_dialog_quit = false;

bool Clicked(WPARAM wp, int id) { return LOWORD(wp) == id && HIWORD(wp) == BN_CLICKED; }

void RequestClose(HWND hwnd) { ::SendMessageW(hwnd, WM_CLOSE, 0, 0); }

HWND Item(HWND hwnd, int id) { return ::GetDlgItem(hwnd, id); }

std::size_t SjisBytes(const std::wstring& text) { return Sjis(text).size(); }

std::wstring EditText(HWND edit) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The longest start of `text` that takes at most `limit` bytes in Shift_JIS.
std::wstring FitSjis(const std::wstring& text, std::size_t limit) {
  std::size_t n = 0;
  while (n < text.size() && SjisBytes(text.substr(0, n + 1)) <= limit) ++n;
  return text.substr(0, n);
}

// The keyword edits' limit counts Shift_JIS bytes, as the record fields do; a wide edit
// counts characters, so a Japanese word would pass its limit at twice the bytes and then be
// cut in the record. What was typed or pasted beyond the limit is dropped, as the edit's own
// limit does with a single-byte text.
class ByteLimitedEdits {
 public:
  void Reset() { last_.clear(); }
  void OnChange(HWND edit, std::size_t limit) {
    std::wstring now = EditText(edit);
    std::wstring& before = last_[edit];
    if (SjisBytes(now) <= limit) {
      before = now;
      return;
    }
    // The change replaced the middle of the old text: keep what it left of both ends.
    std::size_t head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
      ++tail;
    std::wstring kept = now.substr(0, head) + now.substr(now.size() - tail);
    std::wstring fitted;
    std::size_t caret = 0;
    if (SjisBytes(kept) <= limit) {
      std::wstring inserted = FitSjis(now.substr(head, now.size() - head - tail), limit - SjisBytes(kept));
      fitted = now.substr(0, head) + inserted + now.substr(now.size() - tail);
      caret = head + inserted.size();
    } else {
      fitted = FitSjis(now, limit);
      caret = fitted.size();
    }
    before = fitted;
    ::SetWindowTextW(edit, fitted.c_str());  // its change notice finds the text within the limit
    ::SendMessageW(edit, EM_SETSEL, caret, static_cast<LPARAM>(caret));
  }

 private:
  std::map<HWND, std::wstring> last_;
};

ByteLimitedEdits g_word_edits;

bool IsWordEdit(int id) {
  for (int k : ita_dialog::kKeywords)
    if (k == id) return true;
  for (int k : ita_dialog::kNgWords)
    if (k == id) return true;
  return false;
}

// What every dialog shares: it owns the message boxes shown while it handles a message, its
// slot holds it from WM_INITDIALOG (controls built from its layout) to WM_DESTROY, WM_CLOSE
// ends it, and a click on its close button asks to close. A dialog adds only its own handlers;
// a null one adds nothing.
struct DialogFrame {
  ui::Slot slot;
  const ui::WindowSpec& (*layout)();
  void (*init)(HWND hwnd) = nullptr;                           // once the controls exist
  void (*command)(HWND hwnd, WPARAM wp, LPARAM lp) = nullptr;  // before the close button's check
  int close_button = 0;           // 0: none; without it and without `command`, WM_COMMAND is left alone
  bool (*may_close)() = nullptr;  // WM_CLOSE ends the dialog unless this says no
  bool (*message)(HWND hwnd, UINT msg) = nullptr;  // the dialog's own messages; true when handled
  void (*destroy)(HWND hwnd) = nullptr;            // before the slot is cleared
};

LRESULT RunFrame(const DialogFrame& f, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(f.slot, hwnd);
      BuildControls(hwnd, f.layout(), f.slot);
      if (f.init) f.init(hwnd);
      return 0;
    case WM_COMMAND:
      if (!f.command && !f.close_button) break;
      if (f.command) f.command(hwnd, wp, lp);
      if (f.close_button && Clicked(wp, f.close_button)) RequestClose(hwnd);
      return 0;
    case WM_CLOSE:
      if (!f.may_close || f.may_close()) CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY:
      if (f.destroy) f.destroy(hwnd);
      SetSlotWindow(f.slot, nullptr);
      return 0;
    default:
      if (f.message && f.message(hwnd, msg)) return 0;
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

template <const DialogFrame& F>
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return RunFrame(F, hwnd, msg, wp, lp);
}

const DialogFrame kItaFrame{
    .slot = ui::Slot::Ita,
    .layout = ui::ItaDialogSpec,
    .init =
        [](HWND hwnd) {
          for (int id : ita_dialog::kKeywords) ::SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, ita_dialog::kWordLimit, 0);
          for (int id : ita_dialog::kNgWords) ::SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, ita_dialog::kWordLimit, 0);
          g_word_edits.Reset();
          OnBoardDialogOpened();
          ::SetFocus(Item(hwnd, ita_dialog::kAddress));
        },
    .command =
        [](HWND hwnd, WPARAM wp, LPARAM lp) {
          if (LOWORD(wp) == ita_dialog::kAddress && HIWORD(wp) == EN_CHANGE) OnBoardAddressChanged();
          if (IsWordEdit(LOWORD(wp)) && HIWORD(wp) == EN_CHANGE)
            g_word_edits.OnChange(reinterpret_cast<HWND>(lp), ita_dialog::kWordLimit);
          if (Clicked(wp, ita_dialog::kReload)) ReloadBoardList();
          if (Clicked(wp, ita_dialog::kRegister) && OnBoardRegisterClicked()) RequestClose(hwnd);
        },
    .close_button = ita_dialog::kCancel,
    .may_close =
        [] {
          OnBoardDialogClosing();
          return true;
        },
};

const DialogFrame kSureFrame{
    .slot = ui::Slot::Sure,
    .layout = ui::SureDialogSpec,
    .init =
        [](HWND hwnd) {
          ::ShowWindow(Item(hwnd, sure_dialog::kBoardTitle), SW_HIDE);
          OnThreadDialogOpened();
          ::SetFocus(Item(hwnd, sure_dialog::kAddress));
        },
    .command =
        [](HWND hwnd, WPARAM wp, LPARAM) {
          if (LOWORD(wp) == sure_dialog::kAddress && HIWORD(wp) == EN_CHANGE) OnThreadAddressChanged();
          if (Clicked(wp, sure_dialog::kRegister) && OnThreadRegisterClicked()) RequestClose(hwnd);
        },
    .close_button = sure_dialog::kCancel,
};

const DialogFrame kOptionFrame{
    .slot = ui::Slot::Option,
    .layout = ui::OptionDialogSpec,
    .init = [](HWND) { InitOptionsDialog(); },
    .command =
        [](HWND hwnd, WPARAM wp, LPARAM) {
          if (Clicked(wp, options_dialog::kLoveCall)) {
            OnLoveCallClicked();
            if (::IsDlgButtonChecked(hwnd, options_dialog::kLoveCall) == BST_CHECKED)
              ::SetFocus(Item(hwnd, options_dialog::kHandle));
          }
          if (Clicked(wp, options_dialog::kDone) && OptionsDialogDone()) CloseDialog(hwnd, 0);
        },
    .close_button = options_dialog::kCancel,
};

const DialogFrame kVupFrame{
    .slot = ui::Slot::Vup,
    .layout = ui::VupDialogSpec,
    .init = [](HWND hwnd) { ::PostMessageW(hwnd, VM_CONVERT_SETTINGS, 0, 0); },
    .message =
        [](HWND hwnd, UINT msg) {
          if (msg != VM_CONVERT_SETTINGS) return false;
          RunVersionUp();
          CloseDialog(hwnd, 0);
          return true;
        },
};

// The folder picker of the archive dialog; empty when nothing was chosen.
std::string PickFolder(HWND owner) {
  std::wstring title = Wide("フォルダの選択");
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE pidl = ::SHBrowseForFolderW(&bi);
  if (!pidl) return std::string();
  wchar_t path[MAX_PATH] = {};
  bool ok = ::SHGetPathFromIDListW(pidl, path) != FALSE;
  ::CoTaskMemFree(pidl);
  return ok ? Sjis(path) : std::string();
}

const DialogFrame kDatDownFrame{
    .slot = ui::Slot::DatDown,
    .layout = ui::DatDownDialogSpec,
    .init = [](HWND) { InitArchiveDialog(); },
    .command =
        [](HWND hwnd, WPARAM wp, LPARAM) {
          if (HIWORD(wp) != BN_CLICKED) return;
          switch (LOWORD(wp)) {
            case archive_dialog::kPicker: {
              std::string picked = PickFolder(hwnd);
              if (!picked.empty()) SetPickedArchiveFolder(picked);
              break;
            }
            case archive_dialog::kClose: break;           // the frame's close button
            default: OnArchiveButton(LOWORD(wp)); break;  // ignores ids that are not run buttons
          }
        },
    .close_button = archive_dialog::kClose,
    .may_close = ArchiveDialogMayClose,
};

const DialogFrame kAboutFrame{
    .slot = ui::Slot::Pio,
    .layout = ui::AboutDialogSpec,
    .init =
        [](HWND hwnd) {
          HBITMAP picture = static_cast<HBITMAP>(
              ::LoadImageW(Instance(), MAKEINTRESOURCEW(101), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
          ::SendDlgItemMessageW(hwnd, about_dialog::kPicture, STM_SETIMAGE, IMAGE_BITMAP,
                                reinterpret_cast<LPARAM>(picture));
          ::SetDlgItemInt(hwnd, about_dialog::kVersion, kPioVersion, FALSE);
        },
    .close_button = about_dialog::kClose,
    .destroy =
        [](HWND hwnd) {
          HBITMAP picture = reinterpret_cast<HBITMAP>(
              ::SendDlgItemMessageW(hwnd, about_dialog::kPicture, STM_SETIMAGE, IMAGE_BITMAP, 0));
          if (picture) ::DeleteObject(picture);
        },
};

// Enter runs the search from a field and opens the selected hit from the list (the dialog
// keys send it as IDOK); a double-click on a hit opens it too, and Escape closes the window.
const DialogFrame kSearchFrame{
    .slot = ui::Slot::Search,
    .layout = ui::SearchWindowSpec,
    .init =
        [](HWND hwnd) {
          InitSearchWindow();
          ::SetFocus(Item(hwnd, search_window::kQuery));
        },
    .command =
        [](HWND hwnd, WPARAM wp, LPARAM) {
          const int id = LOWORD(wp);
          if (id == search_window::kResults) {
            if (HIWORD(wp) == LBN_DBLCLK) OnSearchHitChosen();
            return;
          }
          if (id == IDOK && ::GetFocus() == Item(hwnd, search_window::kResults)) OnSearchHitChosen();
          else if (id == IDOK || Clicked(wp, search_window::kRun)) OnSearchAsked();
          else if (id == IDCANCEL) RequestClose(hwnd);  // Escape
        },
};

struct DialogKind {
  const char* name;
  const DialogFrame& frame;
  WNDPROC proc;
};

const DialogKind kDialogs[] = {
    {"Ita", kItaFrame, FrameProc<kItaFrame>},
    {"Sure", kSureFrame, FrameProc<kSureFrame>},
    {"Option", kOptionFrame, FrameProc<kOptionFrame>},
    {"Vup", kVupFrame, FrameProc<kVupFrame>},
    {"DatDown", kDatDownFrame, FrameProc<kDatDownFrame>},
    {"Pio", kAboutFrame, FrameProc<kAboutFrame>},
    {"Search", kSearchFrame, FrameProc<kSearchFrame>},
};

// Where a dialog opens: as its table says, over the main window on that window's screen; the
// system's default place while the main window is hidden in the tray or minimised.
ui::ScreenPoint PlaceOver(const ui::WindowSpec& layout, HWND owner) {
  RECT r{};
  MONITORINFO screen{};
  screen.cbSize = sizeof screen;
  const bool shown = owner && ::IsWindowVisible(owner) && !::IsIconic(owner) && ::GetWindowRect(owner, &r) &&
                     ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &screen);
  if (!shown && !layout.place) return {CW_USEDEFAULT, CW_USEDEFAULT};
  const RECT& w = screen.rcWork;
  return ui::DialogPlace(layout, {r.left, r.top, r.right, r.bottom}, {w.left, w.top, w.right, w.bottom});
}

}  // namespace

void CloseDialog(HWND dialog, int code) {
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  if (owner) ::EnableWindow(owner, TRUE);
  ::DestroyWindow(dialog);
  g_dialog_quit = true;
  ::PostQuitMessage(code);
}

int WinUi::ShowDialog(const std::string& name) {
  const DialogKind* kind = nullptr;
  for (const DialogKind& k : kDialogs)
    if (name == k.name) kind = &k;
  if (!kind) return 0;

  HWND owner = SlotWindow(ui::Slot::Main);
  const ui::WindowSpec& layout = kind->frame.layout();
  const ui::ScreenPoint place = PlaceOver(layout, owner);
  HWND dialog = CreateTopWindow(layout, owner, place.x, place.y, kind->proc);
  if (!dialog) return 0;
  ::SendMessageW(dialog, WM_INITDIALOG, 0, 0);
  if (kind->frame.slot == ui::Slot::Pio)
    ::SendMessageW(dialog, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(::LoadIconW(Instance(), MAKEINTRESOURCEW(102))));
  ::ShowWindow(dialog, SW_SHOW);
  if (owner) ::EnableWindow(owner, FALSE);

  // The main window, its timers and the workers' sends keep being served meanwhile.
  MSG m{};
  int result = 0;
  for (;;) {
    BOOL got = ::GetMessageW(&m, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      result = static_cast<int>(m.wParam);
      // A quit that no CloseDialog posted belongs to the main loop: pass it on.
      if (!g_dialog_quit) ::PostQuitMessage(result);
      break;
    }
    if (::IsWindow(dialog) && ::IsDialogMessageW(dialog, &m)) continue;
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
  g_dialog_quit = false;
  return result;
}

}  // namespace pio::win
