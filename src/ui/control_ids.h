// Every control and command id of the windows, the main menu and the dialogs, named once. The
// layout tables (ui/windows.cpp, ui/dialog_layouts.cpp) build the windows from these names and
// the logic and both front ends address the controls by them. The numbers are fixed: the
// Windows program is driven by them from outside.
#pragma once

namespace pio {

// The main window "NORMAL0".
namespace main_ids {
constexpr int kList = 1000;            // the list the three radio buttons select
constexpr int kRegisterBoard = 1001;   // "板登録"
constexpr int kDelete = 1002;          // "削除"
constexpr int kLogLabel = 1003;        // "log"
constexpr int kLog = 1004;             // the main log console
constexpr int kRegisterThread = 1005;  // "スレ登録"
constexpr int kBoards = 1006;          // radio "板"
constexpr int kThreads = 1007;         // radio "スレ"
constexpr int kOptions = 1008;         // "設定"
constexpr int kDebug = 1009;           // check box "Debug": shows the debug window
constexpr int kTotalLabel = 1010;      // "総DL量(KByte)：", follows the download unit
constexpr int kTotal = 1011;           // download total in whole units
constexpr int kCache = 1012;           // radio "キャッシュ"
constexpr int kCurrentThreadLabel = 1013;
constexpr int kHoursLabel = 1014;
constexpr int kHours = 1015;  // whole hours since the commander started
constexpr int kCountLabel = 1016;
constexpr int kCount = 1017;          // entries in the list
constexpr int kSaveFolder = 1018;     // "SaveFolder..."
constexpr int kCurrentThread = 1019;  // the thread the patrol is working on
}  // namespace main_ids

// The commands of the main window's popup menu: consecutive from kAbout to kQuit, then the
// search window's, added later with the next free number (so no older number moved).
namespace menu_ids {
constexpr int kAbout = 1041;    // dialog "Pio"
constexpr int kProfile = 1042;  // greyed, does nothing
constexpr int kUpdateNgList = 1043;
constexpr int kBoardMoves = 1044;
constexpr int kDatDown = 1045;  // dialog "DatDown"
constexpr int kOptions = 1046;  // dialog "Option"
constexpr int kSaveFolder = 1047;
constexpr int kVersionCheck = 1048;
constexpr int kQuit = 1049;
constexpr int kSearch = 1050;  // window "検索"
}  // namespace menu_ids

// The debug window "Show".
namespace debug_ids {
constexpr int kYukiGroup = 1026;  // "Sub NagatoYuki( )"
constexpr int kYukiPane = 1004;
constexpr int kRitsuGroup = 1027;  // "Sub TainakaRitsu( )"
constexpr int kRitsuPane = 1019;
constexpr int kKonataGroup = 1028;  // "Sub IzumiKonata( )"
constexpr int kKonataPane = 1020;
constexpr int kPostNumber = 1010;      // the post the patrol is converting
constexpr int kCommanderGroup = 1029;  // "Commander"
constexpr int kRitsuButton = 1001;     // "りっちゃん起動"
constexpr int kKonataButton = 1018;    // "こなた起動"
constexpr int kTestButton = 1002;      // "長門？", never enabled
constexpr int kPostSeparator = 1011;   // "/"
constexpr int kLastPostNumber = 1003;  // the last post of the thread being converted
constexpr int kJobBar = 1030;          // the patrol's current job, post by post
constexpr int kImageMark = 1013;       // "Img" while a linked file downloads
constexpr int kBacklogBar = 1031;      // backlog of patrol jobs
constexpr int kRitsu = 1009;           // check box "Ritsu": timer 2
constexpr int kKonata = 1032;          // check box "Konata": timer 3
constexpr int kLinkBar = 1033;         // "1Res": progress within one post's links
constexpr int kTimerBar = 1034;        // "10m Timer": elapsed part of a job's time limit
constexpr int kCircleBar = 1035;       // "CircleTime": patrol position
constexpr int kTrackedCount = 1025;
constexpr int kLinkBarLabel = 1014;
constexpr int kTimerBarLabel = 1015;
constexpr int kCircleBarLabel = 1016;
constexpr int kKill = 1036;  // check box "KILL": the time limit is not enforced
}  // namespace debug_ids

// Dialog "Ita" (board registration).
namespace ita_dialog {
constexpr int kAddressLabel = 1010;
constexpr int kAddress = 1004;  // edit: board address
constexpr int kAddressExample = 1011;
constexpr int kKeywords[4] = {1019, 1020, 1021, 1022};
constexpr int kNgWords[2] = {1023, 1024};
constexpr int kKeywordLabel = 1025;
constexpr int kRegister = 1001;         // "登録！"
constexpr int kCancel = 1018;           // "やめる"
constexpr int kBoardTitle = 1003;       // static: title found for the address
constexpr int kBoardTitleArrow = 1013;  // "←"
constexpr int kBoardTitleLabel = 1014;  // "板タイ"
constexpr int kReload = 1002;           // "ReLoad"
constexpr int kAllServers = 1009;       // "全鯖", never enabled
constexpr int kFilterNote = 1015;
constexpr int kNgWordLabel = 1016;
constexpr int kRequiredNote = 1017;
}  // namespace ita_dialog

// Dialog "Sure" (thread registration).
namespace sure_dialog {
constexpr int kAddressLabel = 1010;
constexpr int kAddress = 1004;  // edit: thread address
constexpr int kAddressExample = 1011;
constexpr int kRegister = 1001;  // "登録！"
constexpr int kCancel = 1018;    // "やめる"
constexpr int kNote = 1003;
constexpr int kTitleLabel = 1013;
constexpr int kTitle = 1025;       // static: the fetched thread title
constexpr int kBoardTitle = 1014;  // hidden static: the thread's board title for the record
}  // namespace sure_dialog

// Dialog "Option".
namespace options_dialog {
constexpr int kWishLabel = 1010;
constexpr int kDone = 1001;      // "完了"
constexpr int kLoveCall = 1009;  // check box: use the love call
constexpr int kHandleLabel = 1011;
constexpr int kHandle = 1004;  // edit
constexpr int kTripLabel = 1003;
constexpr int kTripMark = 1013;  // "◆"
constexpr int kTrip = 1019;      // edit
constexpr int kHandleExample = 1025;
constexpr int kCancel = 1018;     // "やめる"
constexpr int kRawDat = 1032;     // check box: write the original dat
constexpr int kUnitGroup = 1026;  // "総DL数の単位"
constexpr int kKByte = 1006;
constexpr int kMByte = 1007;
constexpr int kGByte = 1012;
constexpr int kUnitNote = 1014;  // "※次回起動後に有効。"
constexpr int kFollow = 1033;    // check box: track a series' next part
constexpr int kAlerts = 1034;    // check box: alerts
constexpr int kAlertWordsLabel = 1035;
constexpr int kAlertWords = 1036;  // edit: the alert words, separated by ","
}  // namespace options_dialog

// Dialog "Vup" (version-up in progress).
namespace vup_dialog {
constexpr int kMessage = 1003;
}  // namespace vup_dialog

// Dialog "DatDown" (the Save folder's fallen threads).
namespace archive_dialog {
constexpr int kMoveGroup = 1026;  // "まとめて移動"
constexpr int kDestinationLabel = 1011;
constexpr int kDestination = 1004;  // edit: move destination
constexpr int kPicker = 1001;       // "..." folder picker (front end)
constexpr int kMove = 1018;         // move "実　行"
constexpr int kMoveStatus = 1003;
constexpr int kEarlyGroup = 1027;
constexpr int kEarly = 1002;  // post-20 "実行"
constexpr int kEarlyStatus = 1013;
constexpr int kSkipGroup = 1028;
constexpr int kSkipStatus = 1025;
constexpr int kSkip = 1005;  // skip "実行"
constexpr int kWordGroup = 1029;
constexpr int kWord = 1019;  // edit: the word
constexpr int kWordLabel = 1010;
constexpr int kWordStatus = 1014;
constexpr int kWordRun = 1008;  // word "実　行"
constexpr int kClose = 1037;    // "閉じる" (front end sends the close request)
constexpr int kRepeatNote = 1015;
constexpr int kWordNote = 1016;
constexpr int kImagelessGroup = 1038;
constexpr int kImageless = 1039;  // image "実行"
constexpr int kImagelessStatus = 1017;
}  // namespace archive_dialog

// Dialog "Pio" (about this program).
namespace about_dialog {
constexpr int kPicture = 1040;       // bitmap
constexpr int kName = 1013;          // "MOSSKAPER「ピオ」"
constexpr int kVersionLabel = 1010;  // "バージョンアップ回数："
constexpr int kVersion = 1011;       // the version number
constexpr int kVersionUnit = 1003;   // "回"
constexpr int kClose = 1001;         // "閉じる"
}  // namespace about_dialog

// Window "検索" (full-text search of the saved pages).
namespace search_window {
constexpr int kResults = 1000;  // list: one hit a line; Enter or a double-click opens it
constexpr int kRun = 1001;      // "検索", the default button: Enter in a field runs the search
constexpr int kStatus = 1003;   // how many were found, or why nothing could be
constexpr int kQuery = 1004;    // edit: the words ("-word" excludes, "…" is a phrase)
constexpr int kQueryLabel = 1010;
constexpr int kBoardLabel = 1011;
constexpr int kNameLabel = 1013;
constexpr int kIdLabel = 1014;
constexpr int kSinceLabel = 1015;
constexpr int kUntilLabel = 1016;
constexpr int kDateNote = 1017;
constexpr int kBoard = 1019;  // edit: part of the board's name
constexpr int kName = 1020;   // edit: part of the name, or a trip from its "◆"
constexpr int kId = 1021;     // edit: the ID
constexpr int kSince = 1022;  // edit: first day, "2024-05-01"
constexpr int kUntil = 1023;  // edit: last day
}  // namespace search_window

}  // namespace pio
