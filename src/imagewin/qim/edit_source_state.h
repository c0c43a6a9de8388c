#pragma once
// What reading an image edit leaves for the choice of the window's image source.

#include "imagewin/view/bitmap_view.h"

struct BitmapView::EditSourceState {
  bool takenOver = false;      // the own image came from the shown data set
  bool ownImageStored = false; // the edit carried an own image
  bool hasList = false;        // the record announced an image list
  bool darkReloaded = false;   // the dark master was read again from its own file
  bool flatReloaded = false;
  bool generatedDescription = false;
  uint16_t modeWord = 0; // the decoding-mode word as read
  int currentSubField = -1;
};
