#pragma once
// The PNG and JPEG writers. Both write the top row of the picture first (images are stored
// bottom-up) and return null on success, else a German message.

#include <cstdint>

class Arry;
class ImageIter;

// A dRGB16 image as PNG of 16 or 8 bits per channel, grey (red word only) when mono, with word 3
// as alpha when alpha.
const char *WritePng(const char *name, const Arry &image, bool sixteenBit, bool alpha, bool mono);

// The pixels of an iterator over a dRGB16 image (dRGB16ImageIter) or a 24-bit bitmap
// (Dib24ImageIter) as a baseline JPEG of the given quality (0..100). The iterator must also be
// the Arr2DIter over those pixels.
const char *WriteJpeg(const char *name, ImageIter &iter, int quality);
