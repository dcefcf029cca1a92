// The layouts of the six dialogs as data, in creation order (client coordinates); styles are
// the Win32 numbers.
#include "ui/dialog_layouts.h"

#include "ui/windows.h"

namespace pio::ui {
namespace {

using namespace style;
constexpr ControlKind B = ControlKind::Button, S = ControlKind::Static, E = ControlKind::Edit;
constexpr std::uint32_t kDialog = WS_CAPTION | WS_SYSMENU;
constexpr std::uint32_t kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kEdit = WS_TABSTOP | ES_AUTOHSCROLL;

const WindowSpec kIta{
    "NORMALDLG",
    "板登録",
    kDialog,
    WS_EX_CONTROLPARENT,
    350,
    283,
    {
        {1010, S, "板アドレス", SS_LEFT, 0, 14, 12, 57, 12},
        {1004, E, "http://", kEdit, WS_EX_CLIENTEDGE, 14, 25, 263, 20},
        {1011, S, "例：http://pc11.2ch.net/software/", SS_LEFT, 0, 122, 49, 214, 14},
        {1019, E, "", kEdit, WS_EX_CLIENTEDGE, 14, 117, 76, 20},
        {1020, E, "", kEdit, WS_EX_CLIENTEDGE, 94, 117, 76, 20},
        {1021, E, "", kEdit, WS_EX_CLIENTEDGE, 174, 117, 76, 20},
        {1022, E, "", kEdit, WS_EX_CLIENTEDGE, 253, 117, 76, 20},
        {1023, E, "", kEdit, WS_EX_CLIENTEDGE, 14, 175, 76, 20},
        {1024, E, "", kEdit, WS_EX_CLIENTEDGE, 94, 175, 76, 20},
        {1025, S, "検索キーワード", SS_LEFT, 0, 14, 101, 92, 12},
        {1001, B, "登録！", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 216, 205, 109, 30},
        {1018, B, "やめる", kPush, 0, 105, 212, 88, 21},
        {1003, S, "", SS_LEFT, WS_EX_STATICEDGE, 66, 68, 115, 14},
        {1013, S, "←", SS_LEFT, 0, 186, 69, 15, 12},
        {1014, S, "板タイ", SS_LEFT, 0, 25, 69, 34, 12},
        {1002, B, "ReLoad", kPush, 0, 204, 67, 45, 17},
        {1009, B, "全鯖", BS_AUTOCHECKBOX | WS_DISABLED, 0, 287, 28, 48, 15},
        {1015, S, "※全ての絞り込み検索", SS_LEFT, 0, 217, 143, 120, 12},
        {1016, S, "NGキーワード", SS_LEFT, 0, 14, 162, 76, 12},
        {1017, S, "↑入力必須", SS_LEFT, 0, 22, 139, 65, 12},
    }};

const WindowSpec kSure{
    "NORMALDLG",
    "スレ登録",
    kDialog,
    WS_EX_CONTROLPARENT,
    412,
    200,
    {
        {1010, S, "スレのアドレス", SS_LEFT, 0, 9, 11, 78, 12},
        {1004, E, "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 22, 29, 352, 21},
        {1011, S, "例：http://news22.2ch.net/test/read.cgi/news/1234567890/", SS_LEFT, 0, 32, 54, 343, 12},
        {1001, B, "登録！", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 274, 112, 109, 30},
        {1018, B, "やめる", kPush, 0, 163, 119, 88, 21},
        {1003, S, "※この設定は、スレッドがdat落ちした時点で削除されます。", SS_LEFT, 0, 104, 149, 302, 12},
        {1013, S, "スレタイ：", SS_LEFT, 0, 57, 75, 51, 12},
        {1025, S, "", SS_LEFT, WS_EX_STATICEDGE, 108, 73, 274, 16},
        // Not visible: holds the thread's board title for the record (hidden after creation).
        {1014, S, "非表示の板タイ", SS_LEFT, 0, 19, 120, 131, 12},
    }};

const WindowSpec kOption{
    "NORMALDLG",
    "設定",
    kDialog,
    WS_EX_CONTROLPARENT,
    480,
    211,
    {
        {1010, S, "他にどんな設定項目が欲しい？", SS_LEFT, 0, 16, 127, 338, 22},
        {1001, B, "完了", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 370, 147, 88, 21},
        {1009, B, "マスターラブコールを使う", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 19, 8, 149, 15},
        {1011, S, "コテ", SS_LEFT, 0, 36, 32, 50, 12},
        {1004, E, "", kEdit | WS_DISABLED, WS_EX_CLIENTEDGE, 35, 46, 70, 21},
        {1003, S, "酉", SS_LEFT, 0, 124, 32, 50, 12},
        {1013, S, "◆", SS_LEFT, 0, 108, 50, 17, 11},
        {1019, E, "", kEdit | WS_DISABLED, WS_EX_CLIENTEDGE, 125, 46, 70, 21},
        {1025, S, "例)ピオ使い ◆Pio16kCsOw", SS_LEFT, 0, 16, 71, 170, 12},
        {1018, B, "やめる", kPush, 0, 274, 147, 88, 21},
        {1032, B, "オリジナルDATを出力する", BS_AUTOCHECKBOX, 0, 19, 96, 175, 15},
        {1026, B, "総DL数の単位", BS_GROUPBOX, 0, 231, 8, 202, 65},
        {1006, B, "KByte", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 244, 27, 53, 15},
        {1007, B, "MByte", BS_AUTORADIOBUTTON, 0, 302, 27, 60, 15},
        {1012, B, "GByte", BS_AUTORADIOBUTTON, 0, 363, 27, 63, 15},
        {1014, S, "※次回起動後に有効。", SS_LEFT | WS_GROUP, 0, 255, 49, 172, 14},
    }};

const WindowSpec kVup{
    "NORMALDLG",
    "バージョンアップ処理",
    kDialog,
    0,
    321,
    163,
    {
        {1003, S, "バージョンアップ中...ちょっと待ってね", SS_LEFT, 0, 18, 7, 244, 15},
    }};

const WindowSpec kDatDown{
    "NORMALDLG",
    "DAT落ちSAVEフォルダ内の処理",
    kDialog,
    WS_EX_CONTROLPARENT,
    469,
    418,
    {
        {1026, B, "まとめて移動", BS_GROUPBOX, 0, 6, 7, 451, 73},
        {1011, S, "移動先：", SS_LEFT, 0, 12, 29, 50, 12},
        {1004, E, "", kEdit, WS_EX_CLIENTEDGE, 56, 27, 270, 19},
        {1001, B, "...", kPush, 0, 333, 27, 25, 21},
        {1018, B, "実　行", kPush, 0, 363, 27, 88, 21},
        {1003, S, "実行待機中...", SS_LEFT, 0, 24, 57, 413, 12},
        {1027, B, ">>20に達さずDAT落ちしたフォルダを削除", BS_GROUPBOX, 0, 7, 90, 449, 52},
        {1002, B, "実行", kPush, 0, 25, 110, 88, 21},
        {1013, S, "実行待機中...", SS_LEFT, 0, 131, 114, 308, 12},
        {1028, B, "スキップしたフォルダを削除", BS_GROUPBOX, 0, 8, 150, 448, 49},
        {1025, S, "実行待機中...", SS_LEFT, 0, 129, 169, 302, 12},
        {1005, B, "実行", kPush, 0, 23, 167, 88, 21},
        {1029, B, "スレタイ(フォルダ名)で検索削除", BS_GROUPBOX, 0, 8, 211, 446, 84},
        {1019, E, "", kEdit, WS_EX_CLIENTEDGE, 90, 227, 232, 18},
        {1010, S, "削除ワード：", SS_LEFT, 0, 24, 232, 66, 12},
        {1014, S, "実行待機中...", SS_LEFT, 0, 25, 257, 413, 12},
        {1008, B, "実　行", kPush, 0, 338, 227, 88, 21},
        {1037, B, "閉じる", kPush, 0, 363, 358, 88, 21},
        {1015, S, "※実行ボタンを連打すると異常動作する可能性があります。", SS_LEFT, 0, 19, 359, 330, 17},
        {1016, S, "※この機能は、DAT落ちしていなくてもヤっちゃうから注意", SS_LEFT, 0, 151, 277, 294, 12},
        {1038, B, "imgフォルダが空のままDAT落ちしたスレを削除", BS_GROUPBOX, 0, 8, 300, 447, 49},
        {1039, B, "実行", BS_PUSHBUTTON, 0, 25, 317, 88, 21},
        {1017, S, "実行待機中...", SS_LEFT, 0, 131, 319, 297, 17},
    }};

const WindowSpec kAbout{
    "NORMALDLG",
    "ソフトについて",
    kDialog,
    0,
    480,
    365,
    {
        {1040, S, "", SS_BITMAP, 0, 7, 3, 125, 325},
        {1013, S, "MOSSKAPER「ピオ」", SS_LEFT, 0, 158, 11, 132, 16},
        {1010, S, "バージョンアップ回数：", SS_LEFT, 0, 159, 68, 119, 14},
        {1011, S, "0", SS_RIGHT, 0, 272, 68, 35, 14},
        {1003, S, "回", SS_LEFT, 0, 311, 68, 50, 12},
        {1001, B, "閉じる", BS_PUSHBUTTON, 0, 358, 297, 88, 21},
    }};

}  // namespace

const WindowSpec& ItaDialogSpec() { return kIta; }
const WindowSpec& SureDialogSpec() { return kSure; }
const WindowSpec& OptionDialogSpec() { return kOption; }
const WindowSpec& VupDialogSpec() { return kVup; }
const WindowSpec& DatDownDialogSpec() { return kDatDown; }
const WindowSpec& AboutDialogSpec() { return kAbout; }

}  // namespace pio::ui
