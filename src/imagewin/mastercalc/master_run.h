#pragma once
// The state of one master computation of an image window, from the choice of the source to
// the store into the master's slot.

#include "base/text/new_str.h"
#include "imagewin/mastercalc/master_dialogs.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/accum/work_image.h"

#include <string>

struct BitmapView::MasterRun {
  int kind = MasterDark;
  int slot = MasterDark;
  bool addToExisting = false;
  DroppedFiles *files = nullptr;  // a plain file list, or null
  DroppedFiles *source = nullptr; // the list read: the plain list or the window's list
  Arry localImage;                // the window's image as the only frame (source null)
  MasterDialogRun dialog;
  double oldWeight = 0; // W of the master in the slot before the run
  bool slotHadImage = false;
  int bayer = -1; // pattern of the decoding mode, -1 without Bayer data
  uint32_t channels = 7;
  bool darkPerFrame = false; // a raw dark subtracted from every frame by the job
  double flatFactor = 0;     // what the float flat frames were read at, 0 for none
  bool applyCancelled = false;
  double teff = -274.0;
  NewStr options; // the options part of the description
  std::string firstPath;
  bool rowsTopDown = false; // the frames' files stored the top row first
  WorkImage work;

  bool Local() const { return source == nullptr; }
  bool IsFlat() const { return kind == MasterFlat; }
  bool IsHot() const { return kind == MasterHotpixel; }
};
