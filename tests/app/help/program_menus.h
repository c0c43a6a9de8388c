/*
 * Gathers the menus that the help book describes, so that a test can bring in their resources and
 * walk them by number. RegisterMenuResources calls the register function of each resource module
 * involved, and OtherMenuIds hands out the ids as one shared, read-only list. The two are not tied
 * together: asking for the ids registers nothing, so a caller that wants the menus themselves has
 * to run the registration too. Both functions are inline, which lets several source files include
 * this header without clashing definitions.
 */
#pragma once
// The menus of the program as the help book describes them: the main window's, the image
// window's, those of the other window kinds, the context menus and the menus of dialog buttons.

#include "app/cmdwin/res/cmd_resources.h"
#include "app/frame/main_menu.h"
#include "app/texts/res/editor_resources.h"
#include "datasets/dialogs/manage/res/zuws_resources.h"
#include "datasets/grid/res/grid_resources.h"
#include "datasets/view/res/data_view_resources.h"
#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/window/fit_frame.h"
#include "fit/window/res/fit_window_resources.h"
#include "imagewin/manualalign/res/align_dialog_resources.h"
#include "imagewin/res/image_menus.h"
#include "platform/menu.h"
#include "plot/control/diag_control.h"
#include "plot/props/res/extra_data_resources.h"
#include "plot/window/res/object_menu_resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/res/dialog_resources.h"
#include "ui/dialog/res/drag_list_resources.h"

#include <vector>

namespace helpmenus {

// Registers the resources that hold them.
inline void RegisterMenuResources() {
  // The calls are spelled out one by one, so a menu that comes from a further resource module
  // needs its own call here as well as its id in the list below. Nothing here guards against a
  // second run; whether repeating it is harmless rests with the functions called.
  RegisterImageWindowResources();
  RegisterDialogResources();
  RegisterDragListResources();
  RegisterFitWindowResources();
  RegisterFitDialogResources();
  RegisterUserFuncResources();
  RegisterCmdResources();
  RegisterEditorResources();
  RegisterZuwsResources();
  RegisterGridResources();
  RegisterDataViewResources();
  RegisterObjectMenuResources();
  RegisterPlotMenuResources();
  RegisterAlignDialogResources();
  RegisterErrorBarResources();
}

// The menu resources beside the main window's and the image window's full menu.
inline const std::vector<int> &OtherMenuIds() {
  // Built on the first call and kept from then on. Because the function is inline, all source
  // files that include the header share this one vector. A new menu has to be entered by hand.
  static const std::vector<int> ids = {kImageContextMenu,
                                       kImagePopupDark,
                                       kImagePopupWindow,
                                       kImagePopupCrop,
                                       kImagePopupView,
                                       kImagePopupCopy,
                                       kImagePopupList,
                                       kPlotWindowMenuId,
                                       kObjectMenuId,
                                       kFitMenuWithModel,
                                       kFitMenuNoModel,
                                       kFitPopupNoModel,
                                       kFitPopupWithModel,
                                       kFitDialogMenuBarId,
                                       kUserFuncMenuId,
                                       kCmdMenuId,
                                       kCmdContextMenuId,
                                       kEditorMenuResId,
                                       kDescriptionMenuResId,
                                       kEditorPlainContextMenuId,
                                       kEditorRtfContextMenuId,
                                       kGridFrameMenu,
                                       kDataFrameMenu,
                                       kDataViewMenu,
                                       kDragListMenuId,
                                       kApplyMenuId,
                                       11503,
                                       11620,
                                       kAlKeepMenu,
                                       kAlStarMatchMenu,
                                       kErrorBarMenuId};
  // The reference stays good until static objects are destroyed at exit, so callers need no copy.
  return ids;
}

} // namespace helpmenus
