// The registration dialogs reduced to the controls their logic uses. The real windows (with
// labels, positions and styles) are the Win32 front end's; these only give a window model
// the same control ids and initial texts.
#include "boards/board_dialog.h"
#include "boards/thread_dialog.h"

namespace pio {
namespace {
constexpr ui::ControlKind kStatic = ui::ControlKind::Static, kEdit = ui::ControlKind::Edit;
}  // namespace

const ui::WindowSpec& BoardDialogForm() {
  using namespace ita_dialog;
  static const ui::WindowSpec form{"NORMALDLG",
                                   "板登録",
                                   0,
                                   0,
                                   350,
                                   283,
                                   {
                                       {kAddress, kEdit, "http://", 0, 0, 0, 0, 0, 0},
                                       {kKeywords[0], kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kKeywords[1], kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kKeywords[2], kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kKeywords[3], kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kNgWords[0], kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kNgWords[1], kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kBoardTitle, kStatic, "", 0, 0, 0, 0, 0, 0},
                                   }};
  return form;
}

const ui::WindowSpec& ThreadDialogForm() {
  using namespace sure_dialog;
  static const ui::WindowSpec form{"NORMALDLG",
                                   "スレ登録",
                                   0,
                                   0,
                                   412,
                                   200,
                                   {
                                       {kAddress, kEdit, "", 0, 0, 0, 0, 0, 0},
                                       {kTitle, kStatic, "", 0, 0, 0, 0, 0, 0},
                                       {kBoardTitle, kStatic, "非表示の板タイ", 0, 0, 0, 0, 0, 0},
                                   }};
  return form;
}

}  // namespace pio
