#pragma once
// One image of an image file into data sets: the number formats of dialog 17180 and the
// conversion of 16-bit pixels into them (the client's part is Brelix::ImportImageFile).

#include <cstdint>

class Arry;

// Choices of dialog 17180.
enum ImportFormat : int {
  ImportPacked8 = 0,      // R + 256 G + 65536 B of the upper bytes
  ImportRGB16 = 1,        // the 16-bit pixels as they are
  ImportWeightedGrey = 2, // 0.299, 0.587, 0.114 of the 8-bit values
  ImportMeanGrey = 3,     // the mean of the 8-bit values
  ImportNewWindow = 4,    // no data set: the file in a new image window
};

// The flags of Brelix::ImportImageFile (kImportAskFormat, kImportNoInfo) are declared with it.

// Every dRGB16 pixel of image becomes the number of the format (0-3), in place.
void ConvertImportedPixels(Arry &image, int format);

// The dialog's first choice: the remembered one, with the colour formats following the depth of
// the image (8 bits per channel: 24-bit RGB, more: 48-bit RGB).
int ImportFormatPreset(int remembered, bool eightBitImage);

// Dialog 17180 over parent with the preset; the choice 0-4, -1 when cancelled.
namespace platform {
class Window;
}
int AskImportFormat(platform::Window *parent, int preset);
