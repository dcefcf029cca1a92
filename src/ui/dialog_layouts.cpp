// The layouts of the dialogs as data, in creation order (client coordinates); ids are named
// in ui/control_ids.h, styles are the Win32 numbers.
#include "ui/dialog_layouts.h"

#include "ui/control_ids.h"
#include "ui/windows.h"

namespace pio::ui {
namespace {

using namespace style;
// Short aliases for the control kinds so that each control row fits on one line; ProgressBar and
// ComboBox have none because no table here uses them.
constexpr ControlKind B = ControlKind::Button, S = ControlKind::Static, E = ControlKind::Edit, L = ControlKind::ListBox;
// Every dialog's window style: a title bar with a system menu and no WS_VISIBLE, so
// UiModel::CreateWindowFrom records a window built from these specs as hidden until ShowWindow is
// called.
constexpr std::uint32_t kDialog = WS_CAPTION | WS_SYSMENU;
// A plain push button that Tab can reach; the default buttons spell out BS_DEFPUSHBUTTON |
// WS_TABSTOP instead, which marks them as the dialog's default button.
constexpr std::uint32_t kPush = BS_PUSHBUTTON | WS_TABSTOP;
// A single-line edit that Tab can reach and that scrolls sideways as text passes its right edge;
// rows add WS_DISABLED to it where the field starts greyed out.
constexpr std::uint32_t kEdit = WS_TABSTOP | ES_AUTOHSCROLL;

}  // namespace

// One control per line, as the window is laid out: the formatter would pack the fields.
// clang-format off
const WindowSpec& ItaDialogSpec() {
  using namespace ita_dialog;
  // Built on the first call (C++ guarantees this happens once, even across threads) and kept for
  // the program's life, so the returned reference stays valid; the fields follow WindowSpec's
  // order: class, caption, style, extended style, outer width and height, then the controls.
  static const WindowSpec spec{
      "NORMALDLG",
      "板登録",
      kDialog,
      WS_EX_CONTROLPARENT,
      350,
      283,
      {
          {kAddressLabel, S, "板アドレス", SS_LEFT, 0, 14, 12, 57, 12},
          {kAddress, E, "http://", kEdit, WS_EX_CLIENTEDGE, 14, 25, 263, 20},
          {kAddressExample, S, "例：http://pc11.2ch.net/software/", SS_LEFT, 0, 122, 49, 214, 14},
          {kKeywords[0], E, "", kEdit, WS_EX_CLIENTEDGE, 14, 117, 76, 20},
          {kKeywords[1], E, "", kEdit, WS_EX_CLIENTEDGE, 94, 117, 76, 20},
          {kKeywords[2], E, "", kEdit, WS_EX_CLIENTEDGE, 174, 117, 76, 20},
          {kKeywords[3], E, "", kEdit, WS_EX_CLIENTEDGE, 253, 117, 76, 20},
          {kNgWords[0], E, "", kEdit, WS_EX_CLIENTEDGE, 14, 175, 76, 20},
          {kNgWords[1], E, "", kEdit, WS_EX_CLIENTEDGE, 94, 175, 76, 20},
          {kKeywordLabel, S, "検索キーワード", SS_LEFT, 0, 14, 101, 92, 12},
          {kRegister, B, "登録！", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 216, 205, 109, 30},
          {kCancel, B, "やめる", kPush, 0, 105, 212, 88, 21},
          {kBoardTitle, S, "", SS_LEFT, WS_EX_STATICEDGE, 66, 68, 115, 14},
          {kBoardTitleArrow, S, "←", SS_LEFT, 0, 186, 69, 15, 12},
          {kBoardTitleLabel, S, "板タイ", SS_LEFT, 0, 25, 69, 34, 12},
          {kReload, B, "ReLoad", kPush, 0, 204, 67, 45, 17},
          {kAllServers, B, "全鯖", BS_AUTOCHECKBOX | WS_DISABLED, 0, 287, 28, 48, 15},
          {kFilterNote, S, "※全ての絞り込み検索", SS_LEFT, 0, 217, 143, 120, 12},
          {kNgWordLabel, S, "NGキーワード", SS_LEFT, 0, 14, 162, 76, 12},
          {kRequiredNote, S, "↑入力必須", SS_LEFT, 0, 22, 139, 65, 12},
      }};
  return spec;
}

const WindowSpec& SureDialogSpec() {
  using namespace sure_dialog;
  // kTitle and the hidden kBoardTitle are statics, so the user cannot type into them; the only
  // field the user edits is kAddress, which starts empty, while the board dialog's address field
  // starts with a scheme prefix already typed.
  static const WindowSpec spec{
      "NORMALDLG",
      "スレ登録",
      kDialog,
      WS_EX_CONTROLPARENT,
      412,
      200,
      {
          {kAddressLabel, S, "スレのアドレス", SS_LEFT, 0, 9, 11, 78, 12},
          {kAddress, E, "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 22, 29, 352, 21},
          {kAddressExample, S, "例：http://news22.2ch.net/test/read.cgi/news/1234567890/", SS_LEFT, 0, 32, 54, 343, 12},
          {kRegister, B, "登録！", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 274, 112, 109, 30},
          {kCancel, B, "やめる", kPush, 0, 163, 119, 88, 21},
          {kNote, S, "※この設定は、スレッドがdat落ちした時点で削除されます。", SS_LEFT, 0, 104, 149, 302, 12},
          {kTitleLabel, S, "スレタイ：", SS_LEFT, 0, 57, 75, 51, 12},
          {kTitle, S, "", SS_LEFT, WS_EX_STATICEDGE, 108, 73, 274, 16},
          // Not visible: holds the thread's board title for the record (hidden after creation).
          {kBoardTitle, S, "非表示の板タイ", SS_LEFT, 0, 19, 120, 131, 12},
      }};
  return spec;
}

const WindowSpec& OptionDialogSpec() {
  using namespace options_dialog;
  // The three unit radio buttons form one group: WS_GROUP on kKByte opens it and WS_GROUP on the
  // kUnitNote static closes it, so arrow keys move among KByte, MByte and GByte only, and only
  // kKByte carries WS_TABSTOP, so Tab enters the group once. kHandle and kTrip start disabled,
  // which the model reads as enabled = false.
  static const WindowSpec spec{
      "NORMALDLG",
      "設定",
      kDialog,
      WS_EX_CONTROLPARENT,
      480,
      211,
      {
          {kWishLabel, S, "他にどんな設定項目が欲しい？", SS_LEFT, 0, 16, 127, 338, 22},
          {kDone, B, "完了", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 370, 147, 88, 21},
          {kLoveCall, B, "マスターラブコールを使う", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 19, 8, 149, 15},
          {kHandleLabel, S, "コテ", SS_LEFT, 0, 36, 32, 50, 12},
          {kHandle, E, "", kEdit | WS_DISABLED, WS_EX_CLIENTEDGE, 35, 46, 70, 21},
          {kTripLabel, S, "酉", SS_LEFT, 0, 124, 32, 50, 12},
          {kTripMark, S, "◆", SS_LEFT, 0, 108, 50, 17, 11},
          {kTrip, E, "", kEdit | WS_DISABLED, WS_EX_CLIENTEDGE, 125, 46, 70, 21},
          {kHandleExample, S, "例)ピオ使い ◆Pio16kCsOw", SS_LEFT, 0, 16, 71, 170, 12},
          {kCancel, B, "やめる", kPush, 0, 274, 147, 88, 21},
          {kRawDat, B, "オリジナルDATを出力する", BS_AUTOCHECKBOX, 0, 19, 96, 175, 15},
          {kUnitGroup, B, "総DL数の単位", BS_GROUPBOX, 0, 231, 8, 202, 65},
          {kKByte, B, "KByte", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 244, 27, 53, 15},
          {kMByte, B, "MByte", BS_AUTORADIOBUTTON, 0, 302, 27, 60, 15},
          {kGByte, B, "GByte", BS_AUTORADIOBUTTON, 0, 363, 27, 63, 15},
          {kUnitNote, S, "※次回起動後に有効。", SS_LEFT | WS_GROUP, 0, 255, 49, 172, 14},
          {kFollow, B, "次スレを追いかける", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 231, 78, 120, 15},
          {kAlerts, B, "お知らせ", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 355, 78, 90, 15},
          {kAlertWordsLabel, S, "言葉(,区切り)", SS_LEFT, 0, 231, 100, 80, 12},
          {kAlertWords, E, "", kEdit, WS_EX_CLIENTEDGE, 312, 96, 148, 21},
      }};
  return spec;
}

const WindowSpec& VupDialogSpec() {
  using namespace vup_dialog;
  // One static message and no button at all, so the dialog offers the user nothing to press; like
  // About, it has no WS_EX_CONTROLPARENT.
  static const WindowSpec spec{
      "NORMALDLG",
      "バージョンアップ処理",
      kDialog,
      0,
      321,
      163,
      {
          {kMessage, S, "バージョンアップ中...ちょっと待ってね", SS_LEFT, 0, 18, 7, 244, 15},
      }};
  return spec;
}

const WindowSpec& DatDownDialogSpec() {
  using namespace archive_dialog;
  // Each task sits in its own frame with a run button and a status static that starts with the
  // same waiting text; the frames are BS_GROUPBOX buttons, which draw a box and take no clicks.
  static const WindowSpec spec{
      "NORMALDLG",
      "DAT落ちSAVEフォルダ内の処理",
      kDialog,
      WS_EX_CONTROLPARENT,
      469,
      418,
      {
          {kMoveGroup, B, "まとめて移動", BS_GROUPBOX, 0, 6, 7, 451, 73},
          {kDestinationLabel, S, "移動先：", SS_LEFT, 0, 12, 29, 50, 12},
          {kDestination, E, "", kEdit, WS_EX_CLIENTEDGE, 56, 27, 270, 19},
          {kPicker, B, "...", kPush, 0, 333, 27, 25, 21},
          {kMove, B, "実　行", kPush, 0, 363, 27, 88, 21},
          {kMoveStatus, S, "実行待機中...", SS_LEFT, 0, 24, 57, 413, 12},
          {kEarlyGroup, B, ">>20に達さずDAT落ちしたフォルダを削除", BS_GROUPBOX, 0, 7, 90, 449, 52},
          {kEarly, B, "実行", kPush, 0, 25, 110, 88, 21},
          {kEarlyStatus, S, "実行待機中...", SS_LEFT, 0, 131, 114, 308, 12},
          {kSkipGroup, B, "スキップしたフォルダを削除", BS_GROUPBOX, 0, 8, 150, 448, 49},
          {kSkipStatus, S, "実行待機中...", SS_LEFT, 0, 129, 169, 302, 12},
          {kSkip, B, "実行", kPush, 0, 23, 167, 88, 21},
          {kWordGroup, B, "スレタイ(フォルダ名)で検索削除", BS_GROUPBOX, 0, 8, 211, 446, 84},
          {kWord, E, "", kEdit, WS_EX_CLIENTEDGE, 90, 227, 232, 18},
          {kWordLabel, S, "削除ワード：", SS_LEFT, 0, 24, 232, 66, 12},
          {kWordStatus, S, "実行待機中...", SS_LEFT, 0, 25, 257, 413, 12},
          {kWordRun, B, "実　行", kPush, 0, 338, 227, 88, 21},
          {kClose, B, "閉じる", kPush, 0, 363, 358, 88, 21},
          {kRepeatNote, S, "※実行ボタンを連打すると異常動作する可能性があります。", SS_LEFT, 0, 19, 359, 330, 17},
          {kWordNote, S, "※この機能は、DAT落ちしていなくてもヤっちゃうから注意", SS_LEFT, 0, 151, 277, 294, 12},
          {kImagelessGroup, B, "imgフォルダが空のままDAT落ちしたスレを削除", BS_GROUPBOX, 0, 8, 300, 447, 49},
          {kImageless, B, "実行", BS_PUSHBUTTON, 0, 25, 317, 88, 21},
          {kImagelessStatus, S, "実行待機中...", SS_LEFT, 0, 131, 319, 297, 17},
      }};
  return spec;
}

const WindowSpec& AboutDialogSpec() {
  using namespace about_dialog;
  // kPicture is an SS_BITMAP static whose caption is empty, so it shows nothing until given a
  // bitmap; kVersion starts at "0" and is SS_RIGHT, keeping the number flush against the unit
  // static that follows it.
  static const WindowSpec spec{
      "NORMALDLG",
      "ソフトについて",
      kDialog,
      0,
      480,
      365,
      {
          {kPicture, S, "", SS_BITMAP, 0, 7, 3, 125, 325},
          {kName, S, "MOSSKAPER「ピオ」", SS_LEFT, 0, 158, 11, 132, 16},
          {kVersionLabel, S, "バージョンアップ回数：", SS_LEFT, 0, 159, 68, 119, 14},
          {kVersion, S, "0", SS_RIGHT, 0, 272, 68, 35, 14},
          {kVersionUnit, S, "回", SS_LEFT, 0, 311, 68, 50, 12},
          {kClose, B, "閉じる", BS_PUSHBUTTON, 0, 358, 297, 88, 21},
      },
      // The About window opens at the screen's corner.
      ScreenPoint{-1, -1}};
  // DialogPlace returns the fixed point set above unchanged, without the clamping that centred
  // dialogs get.
  return spec;
}

// Fields in the order a user fills them (the tab order), the button, then what was found.
const WindowSpec& SearchWindowSpec() {
  using namespace search_window;
  // kResults is the only list box among these layouts; LBS_NOTIFY makes it report clicks and
  // selection changes to its window, and the model keeps no caption text for list boxes. kRun is
  // this window's default button.
  static const WindowSpec spec{
      "NORMALDLG",
      "検索",
      kDialog,
      WS_EX_CONTROLPARENT,
      540,
      420,
      {
          {kQueryLabel, S, "検索語", SS_LEFT, 0, 10, 13, 44, 12},
          {kQuery, E, "", kEdit, WS_EX_CLIENTEDGE, 56, 9, 366, 20},
          {kBoardLabel, S, "板", SS_LEFT, 0, 10, 41, 44, 12},
          {kBoard, E, "", kEdit, WS_EX_CLIENTEDGE, 56, 37, 110, 20},
          {kNameLabel, S, "名前", SS_LEFT, 0, 176, 41, 30, 12},
          {kName, E, "", kEdit, WS_EX_CLIENTEDGE, 208, 37, 110, 20},
          {kIdLabel, S, "ID", SS_LEFT, 0, 328, 41, 16, 12},
          {kId, E, "", kEdit, WS_EX_CLIENTEDGE, 346, 37, 90, 20},
          {kSinceLabel, S, "期間", SS_LEFT, 0, 10, 69, 44, 12},
          {kSince, E, "", kEdit, WS_EX_CLIENTEDGE, 56, 65, 90, 20},
          {kUntilLabel, S, "～", SS_LEFT, 0, 150, 69, 14, 12},
          {kUntil, E, "", kEdit, WS_EX_CLIENTEDGE, 166, 65, 90, 20},
          {kDateNote, S, "例：2024-05-01", SS_LEFT, 0, 262, 69, 110, 12},
          {kRun, B, "検索", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 430, 8, 90, 23},
          {kStatus, S, "", SS_LEFT, 0, 10, 94, 510, 12},
          {kResults, L, "", WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 110, 512, 270},
      }};
  return spec;
}

// clang-format on

ScreenPoint DialogPlace(const WindowSpec& spec, const ScreenRect& owner, const ScreenRect& work) {
  // A fixed place skips both centring and clamping.
  if (spec.place) return *spec.place;
  // within() fits one axis: it first pulls the far edge back to high, then pushes the near edge up
  // to low, so when both cannot hold the near edge wins. Example: work 0..1024, size 350, at 925
  // gives 1275 > 1024, so at = 674; size 1200, at 10 gives -176, then raised to 0.
  auto within = [](int at, int size, int low, int high) {
    // A dialog larger than the screen keeps its top or left edge on it.
    if (at + size > high) at = high - size;
    return at < low ? low : at;
  };
  // Centres on the owner's outer rectangle; the integer division truncates, so an owner 401 wide
  // at left 900 and a dialog 350 wide give x = 900 + 51 / 2 = 925.
  const int x = owner.left + (owner.right - owner.left - spec.width) / 2;
  const int y = owner.top + (owner.bottom - owner.top - spec.height) / 2;
  // Each axis is fitted to its own pair of work edges; right and bottom count as exclusive, so a
  // dialog may end exactly on them.
  return {within(x, spec.width, work.left, work.right), within(y, spec.height, work.top, work.bottom)};
}

}  // namespace pio::ui
