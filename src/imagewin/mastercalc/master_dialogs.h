#pragma once
// The option dialogs of the master computation ("Master-Flat erzeugen", "Master-Dark erzeugen",
// "Hotpixel-Bild berechnen") with the checks that follow OK: a refused choice shows its message
// and opens the same dialog again with the choices kept.

#include "stack/mastercalc/master_options.h"

#include <cstdint>

namespace platform {
class Window;
}

// What the window and the source tell the dialogs, and what the dialogs decide for the run.
struct MasterDialogRun {
  // In.
  uint32_t caps = 0;      // source capabilities
  int32_t selection = -1; // the run's selection count; -1 none
  bool badPixelsOffered = false;
  bool holdsRawData = false;    // the window holds undecoded raw data
  bool darkFits = false;        // the dark master fits the image
  bool slotHasImage = false;    // the slot the result goes to (flat or dark)
  bool darkSameSize = false;    // hot pixels: the dark has the image's size
  bool applyDarkOption = false; // the decoding option that applies the dark
  bool bayerMode = false;       // the window's decoding mode is Bayer
  bool debayerFlag = false;     // the decoding flags' debayer bit
  int pattern = 0;              // the decoding mode's Bayer pattern
  int32_t imageWidth = 0, imageHeight = 0;
  bool localImage = false;  // the source is the window's current image
  bool singleFrame = false; // the local image or a list of one entry
  bool rgbWork = true;      // the dark sums three channels
  // In and out.
  MasterRawOptions raw;
  double weight = 0;      // V0 in, the existing master's weight V out
  double coefficient = 0; // degrees per doubling (dark)
  // Out.
  bool useSelection = false;
  bool subtractDark = false;
  bool badPixelsNow = false;
  bool keptBayer = false; // flat: stays a Bayer image
  bool rawResult = false; // dark and hot pixels: a RAW result
};

// 1 OK (the record and run updated), 0 cancelled.
int RunFlatDialog(platform::Window *owner, FlatMasterOptions &o, MasterDialogRun &run);
int RunDarkDialog(platform::Window *owner, DarkMasterOptions &o, MasterDialogRun &run);
int RunHotDialog(platform::Window *owner, HotMasterOptions &o, MasterDialogRun &run);
