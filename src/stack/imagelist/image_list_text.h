#pragma once
// The image-list text file: the list-wide settings as key lines, the window's three
// sub-fields, and one row per entry with its file name, frame index and alignment.

#include "image/geometry/sub_field.h"

#include <cstdint>
#include <string>

class AsciiFile;
class ImageList;
class TextScanner;

namespace platform {
class Window;
}

// What the text-file commands need of the image window.
class ImageListTextWindow {
public:
  virtual ~ImageListTextWindow() = default;

  virtual ImageList &List() = 0;
  virtual std::string &Comment() = 0;
  virtual int16_t &PixelResolution() = 0;
  virtual uint16_t &ImageFormat() = 0;
  // The window's own third sub-field.
  virtual SubField &OwnSubField() = 0;
  virtual bool HasLocalImage() const = 0;
  // Owner of the message boxes (may be null).
  virtual platform::Window *PromptOwner() { return nullptr; }

  // -1 cancel, 1 keep (append), 0 replace or nothing to keep.
  virtual int AskKeepEntries();
  // Makes entry i the master and activates the list.
  virtual void ActivateListMaster(int i);
  // Loads and shows the list's master image.
  virtual void ShowMaster() {}
};

// What the header lines of a file gave; values not given keep the marks below.
struct ImageListTextHeader {
  static constexpr int kUnsetInt = -1;
  static constexpr double kUnsetReal = -12345678.0;
  enum IntKey {
    NumImages,
    IsActive,
    MasterIndex,
    PixelResolution,
    DarkIntensityLimit,
    DarkDifferenceLimit,
    ImageFormat,
    StackOptions,
    StackScaling,
    ZeroOffset,
    RangeFirst,
    RangeLast,
    VarianceClipHigh,
    VarianceClipLow,
    MixLimitLow,
    MixLimitHigh,
    IntKeyCount
  };
  enum RealKey { MixWeight, NormalGain, SelectLimit, RealKeyCount };

  int version = 11;
  int ints[IntKeyCount];
  double reals[RealKeyCount];
  SubField subFields[3];
  bool axisGiven[3][2] = {};

  ImageListTextHeader();
};

// Writes the whole text to an open file; returns the first error text or null.
const char *WriteImageListText(AsciiFile &file, ImageListTextWindow &window);
// Reads the header lines and the rows from a scanner at the start of the text: rows are
// appended to the list, comment lines appended to comment. Returns the number of rows read.
int ReadImageListText(TextScanner &scanner, ImageListTextHeader &header, ImageList &list,
                      std::string &comment);

// The export command: asks for the file name and writes the text. False when cancelled or
// failed (the error was shown).
bool ExportImageList(ImageListTextWindow &window);
// The import: the number of rows read, -1 when the user cancelled, 0 when no file was read.
int ImportImageList(ImageListTextWindow &window, const char *name);

// The file name as it stands in a row: in double quotes, with a quote inside doubled.
std::string QuoteListFileName(const std::string &name);
