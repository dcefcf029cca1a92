// Message numbers between the threads. All fixed.
#pragma once

namespace pio {

constexpr unsigned WM_QUIT_MSG = 0x0012;   // WM_QUIT
constexpr unsigned WM_CLOSE_MSG = 0x0010;  // WM_CLOSE

// Thread messages (posted to a worker).
constexpr unsigned TM_HELLO = 0x800A;
constexpr unsigned TM_TEST = 0x800B;
constexpr unsigned TM_FIND_BOARD_TITLE = 0x800C;
constexpr unsigned TM_UPDATE_BOARD_TABLE = 0x800E;
constexpr unsigned TM_FETCH_THREAD_TITLE = 0x800F;
constexpr unsigned TM_WORK = 0x8010;
constexpr unsigned TM_LOAD_BOARD_LIST = 0x8011;
constexpr unsigned TM_FREE_BOARD_LIST = 0x8012;
constexpr unsigned TM_ADD_DOWNLOADED = 0x8013;
constexpr unsigned TM_URLS_CHANGED = 0x8014;
constexpr unsigned TM_BOARD_MOVE = 0x8015;
constexpr unsigned TM_VERSION_CHECK = 0x8016;
constexpr unsigned TM_BACKLOG = 0x8017;
constexpr unsigned TM_MOVE_DAT_FALLEN = 0x8018;
constexpr unsigned TM_DELETE_EARLY_FALLEN = 0x8019;
constexpr unsigned TM_DELETE_SKIPPED = 0x801A;
constexpr unsigned TM_DELETE_BY_WORD = 0x801B;
constexpr unsigned TM_TRACKED_COUNT = 0x801C;
constexpr unsigned TM_REFRESH_LIST = 0x8022;
constexpr unsigned TM_DELETE_SELECTED = 0x8023;
constexpr unsigned TM_DISK_RETRY = 0x8026;
constexpr unsigned TM_DELETE_IMAGELESS = 0x8027;
// A console command's share of work for the commander: the queue item carries the closure
// (PostCallToWorker); wParam and lParam are 0.
constexpr unsigned TM_CONSOLE_CALL = 0x8030;

// Main-window messages.
constexpr unsigned AM_TRAY = 0x1000;
constexpr unsigned AM_VERSION_REPLY = 0x8016;
constexpr unsigned AM_MESSAGE_BOX = 0x801D;
constexpr unsigned AM_START_PREPARE = 0x801E;
constexpr unsigned AM_START_THREADS = 0x801F;
constexpr unsigned AM_ANOTHER_INSTANCE = 0x8020;
constexpr unsigned AM_DUPLICATE_QUIT = 0x8021;
constexpr unsigned AM_LOW_DISK = 0x8025;

// The version-up dialog posts this to itself.
constexpr unsigned VM_CONVERT_SETTINGS = 0x8016;

// Log destinations of AppendPaneLog (not messages).
constexpr int PANE_TAINAKARITSU = 32819;
constexpr int PANE_NAGATOYUKI = 32820;
constexpr int PANE_IZUMIKONATA = 32821;

}  // namespace pio
