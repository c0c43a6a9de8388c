#pragma once
// The image window's bad-pixel operations: reading the bad-pixel and crop file into the
// bad-pixel slot, and interpolating the listed pixels in the dark, bias and flat masters.

#include "stack/calib/bad_pixel_host.h"

#include <string>

// Reads a bad-pixel and crop text file into the window's bad-pixel slot, with the questions
// about keeping the current crop or list. False when the user cancelled or a crop change was
// refused; a file without usable content changes nothing unless the user deletes the data.
bool LoadBadPixelFile(BadPixelHost &host, const std::string &fileName);

// Interpolates the listed bad pixels in the master of a kind (0 dark, 1 flat, 2 bias).
bool ApplyBadPixels(BadPixelHost &host, int kind, bool ask);

// The menu command in front of ApplyBadPixels, with its checks and questions.
void InterpolateMasterCommand(BadPixelHost &host, int kind);
