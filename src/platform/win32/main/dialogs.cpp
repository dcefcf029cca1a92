// The dialog host: each dialog is a NORMALDLG window with its own procedure, run modally by a
// nested message loop while its owner is disabled. The procedures only dispatch to the
// dialogs' portable logic.
#include "win_ui.h"

#include <commctrl.h>
#include <shlobj.h>

#include <map>
#include <string>

#include "app/messages.h"
#include "archive/archive_dialog.h"
#include "boards/board_dialog.h"
#include "boards/thread_dialog.h"
#include "maint/options_dialog.h"
#include "maint/version_up_dialog.h"
#include "store/records.h"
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

LRESULT CALLBACK ItaProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(ui::Slot::Ita, hwnd);
      BuildControls(hwnd, ui::ItaDialogSpec(), ui::Slot::Ita);
      for (int id : ita_dialog::kKeywords) ::SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, ita_dialog::kWordLimit, 0);
      for (int id : ita_dialog::kNgWords) ::SendDlgItemMessageW(hwnd, id, EM_LIMITTEXT, ita_dialog::kWordLimit, 0);
      g_word_edits.Reset();
      OnBoardDialogOpened();
      ::SetFocus(Item(hwnd, ita_dialog::kAddress));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == ita_dialog::kAddress && HIWORD(wp) == EN_CHANGE) OnBoardAddressChanged();
      if (IsWordEdit(LOWORD(wp)) && HIWORD(wp) == EN_CHANGE)
        g_word_edits.OnChange(reinterpret_cast<HWND>(lp), ita_dialog::kWordLimit);
      if (Clicked(wp, ita_dialog::kReload)) ReloadBoardList();
      if (Clicked(wp, ita_dialog::kRegister) && RegisterBoard()) RequestClose(hwnd);
      if (Clicked(wp, ita_dialog::kCancel)) RequestClose(hwnd);
      return 0;
    case WM_CLOSE:
      OnBoardDialogClosing();
      CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY:
      SetSlotWindow(ui::Slot::Ita, nullptr);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK SureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(ui::Slot::Sure, hwnd);
      BuildControls(hwnd, ui::SureDialogSpec(), ui::Slot::Sure);
      ::ShowWindow(Item(hwnd, sure_dialog::kBoardTitle), SW_HIDE);
      OnThreadDialogOpened();
      ::SetFocus(Item(hwnd, sure_dialog::kAddress));
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == sure_dialog::kAddress && HIWORD(wp) == EN_CHANGE) OnThreadAddressChanged();
      if (Clicked(wp, sure_dialog::kRegister) && RegisterThread()) RequestClose(hwnd);
      if (Clicked(wp, sure_dialog::kCancel)) RequestClose(hwnd);
      return 0;
    case WM_CLOSE:
      CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY:
      SetSlotWindow(ui::Slot::Sure, nullptr);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK OptionProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(ui::Slot::Option, hwnd);
      BuildControls(hwnd, ui::OptionDialogSpec(), ui::Slot::Option);
      InitOptionsDialog();
      return 0;
    case WM_COMMAND:
      if (Clicked(wp, options_dialog::kLoveCall)) {
        OnLoveCallClicked();
        if (::IsDlgButtonChecked(hwnd, options_dialog::kLoveCall) == BST_CHECKED)
          ::SetFocus(Item(hwnd, options_dialog::kHandle));
      }
      if (Clicked(wp, options_dialog::kDone) && SaveOptions()) CloseDialog(hwnd, 0);
      if (Clicked(wp, options_dialog::kCancel)) RequestClose(hwnd);
      return 0;
    case WM_CLOSE:
      CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY:
      SetSlotWindow(ui::Slot::Option, nullptr);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK VupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(ui::Slot::Vup, hwnd);
      BuildControls(hwnd, ui::VupDialogSpec(), ui::Slot::Vup);
      ::PostMessageW(hwnd, VM_CONVERT_SETTINGS, 0, 0);
      return 0;
    case VM_CONVERT_SETTINGS:
      RunVersionUp();
      CloseDialog(hwnd, 0);
      return 0;
    case WM_CLOSE:
      CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY:
      SetSlotWindow(ui::Slot::Vup, nullptr);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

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

LRESULT CALLBACK DatDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG:
      SetSlotWindow(ui::Slot::DatDown, hwnd);
      BuildControls(hwnd, ui::DatDownDialogSpec(), ui::Slot::DatDown);
      InitArchiveDialog();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wp) != BN_CLICKED) return 0;
      switch (LOWORD(wp)) {
        case archive_dialog::kPicker: {
          std::string picked = PickFolder(hwnd);
          if (!picked.empty()) SetPickedArchiveFolder(picked);
          break;
        }
        case archive_dialog::kClose: RequestClose(hwnd); break;
        default: OnArchiveButton(LOWORD(wp)); break;  // ignores ids that are not run buttons
      }
      return 0;
    case WM_CLOSE:
      if (ArchiveDialogMayClose()) CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY:
      SetSlotWindow(ui::Slot::DatDown, nullptr);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  BoxOwnerScope box_owner(hwnd);
  switch (msg) {
    case WM_INITDIALOG: {
      SetSlotWindow(ui::Slot::Pio, hwnd);
      BuildControls(hwnd, ui::AboutDialogSpec(), ui::Slot::Pio);
      HBITMAP picture = static_cast<HBITMAP>(
          ::LoadImageW(Instance(), MAKEINTRESOURCEW(101), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
      ::SendDlgItemMessageW(hwnd, 1040, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
      ::SetDlgItemInt(hwnd, 1011, kPioVersion, FALSE);
      return 0;
    }
    case WM_COMMAND:
      if (Clicked(wp, 1001)) RequestClose(hwnd);
      return 0;
    case WM_CLOSE:
      CloseDialog(hwnd, 0);
      return 0;
    case WM_DESTROY: {
      HBITMAP picture =
          reinterpret_cast<HBITMAP>(::SendDlgItemMessageW(hwnd, 1040, STM_SETIMAGE, IMAGE_BITMAP, 0));
      if (picture) ::DeleteObject(picture);
      SetSlotWindow(ui::Slot::Pio, nullptr);
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

struct DialogKind {
  const char* name;
  ui::Slot slot;
  const ui::WindowSpec& (*layout)();
  WNDPROC proc;
  bool top_left;  // the About window opens at the screen's corner
};

const DialogKind kDialogs[] = {
    {"Ita", ui::Slot::Ita, ui::ItaDialogSpec, ItaProc, false},
    {"Sure", ui::Slot::Sure, ui::SureDialogSpec, SureProc, false},
    {"Option", ui::Slot::Option, ui::OptionDialogSpec, OptionProc, false},
    {"Vup", ui::Slot::Vup, ui::VupDialogSpec, VupProc, false},
    {"DatDown", ui::Slot::DatDown, ui::DatDownDialogSpec, DatDownProc, false},
    {"Pio", ui::Slot::Pio, ui::AboutDialogSpec, AboutProc, true},
};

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
  int x = kind->top_left ? -1 : CW_USEDEFAULT;
  int y = kind->top_left ? -1 : CW_USEDEFAULT;
  HWND dialog = CreateTopWindow(kind->layout(), owner, x, y, kind->proc);
  if (!dialog) return 0;
  ::SendMessageW(dialog, WM_INITDIALOG, 0, 0);
  if (kind->slot == ui::Slot::Pio)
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
