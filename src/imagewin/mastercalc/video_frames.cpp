/*
 * Asks through a modal dialog which frames to use, passing preset and result as a zero-based radio
 * index.
 */
#include "imagewin/mastercalc/video_frames.h"

#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "ui/dialog/auto_dialog.h"

int ChooseVideoFrames(platform::Window *parent, int preset, int options) {
  AutoOptions o;
  o.firstRadio = kVideoFramesGroupId;
  o.radioCount = 3;
  o.radioIndex = static_cast<int16_t>(preset >= 0 && preset < 3 ? preset : 0);
  // Bits 0 and 1 always stand; options 1 gives 1 * 4 + 3 = 7.
  o.radioEnable = static_cast<uint32_t>(options) * 4u + 3u;
  AutoDialog(parent, DialogInfo{0, RegisterMasterDialogResources(kVideoFramesDialog)}, o)
      .RunModal();
  return o.result == 1 ? o.radioIndex : -1;
}
