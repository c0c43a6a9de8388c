#pragma once
// The calibration masters an image window holds (dark, flat, bias, bad-pixel data), their kind
// codes with the words used in messages, and the window-independent parts of keeping them: the
// value conversion of a taken-over array, the crop and scale geometry, and description texts.

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/calib/bad_pixel_list.h"

#include <cstdint>

enum MasterKind : int {
  MasterDark = 0,
  MasterFlat = 1,
  MasterBias = 2,
  MasterBadpixel = 3, // bad-pixel and crop data
  MasterHotpixel = 8, // made by the master computation, lives in the dark slot
};

inline constexpr int kMasterSlots = 4; // kinds 0-3 index the window's slots

struct CalibMaster {
  enum Flags : uint32_t {
    Stored = 0x1,         // the image is the content of the named file
    KeepInEditFile = 0x2, // written into the image-edit file although stored in a file
    Declined = 0x4,       // the user kept a mismatching master: no question, no application
    Raw = 0x8,            // undecoded raw data (grey mosaic); flat: prepared, with bits 6-7
    RawConfirmed = 0x10,  // the raw classification was settled
    Grey = 0x20,          // flat: grey; dark, bias: classified raw by content
    PatternMask = 0xC0,   // flat: Bayer pattern code of the preparation
    RowsTopDown = 0x100,  // its frames or file stored the top row first
    Pending = 0x10000,    // only the file name is known
    Reloading = 0x20000,  // reloading from the stored file while an image-edit file is restored
    FloatEarly = 0x40000, // dark, bias: float values read before any light was known
  };
  static constexpr int kPatternShift = 6;

  Arry image;         // dRGB16 pixels in 8-byte elements; bad-pixel slot: the list storage
  NewStr description; // free text shown with the master
  int32_t weight = 0; // frames the master was made from, 0 = unknown
  uint32_t flags = 0;
  NewStr fileName; // the master's external file
  // Dark, bias: what its float values were multiplied by beside the lights (0: none decided).
  double floatFactor = 0;

  bool HasImage() const { return image.Rank() != 0 && image.Data() != nullptr; }
  bool IsPending() const { return (flags & Pending) != 0; }
  bool Has(uint32_t f) const { return (flags & f) != 0; }
  void Set(uint32_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
  // Image and flags dropped (description, weight and file name stay).
  void ClearImage() {
    image.Clear();
    flags = 0;
  }
};

// The message text for a master kind: format with its first "%s" (not preceded by "%") replaced
// by the kind's word; a null format gives the bare word. Dark reads "Dunkel" and flat "Hell"
// when the "%s" is followed by "b" (as in "%sbild"), else "Dark" and "Flat".
NewStr MasterText(int kind, const char *format);

// The dRGB16 pixel with all three channels 0, written into every element.
inline constexpr uint64_t kBlackPixelPattern = 0xBF8D000000000000ull;
void FillWithBlackPixels(Arry &array);

// Turns a master array of values into dRGB16 pixels. valueScale 0: packed colours R + 256 G +
// 65536 B (clamped to 0 .. 16777215), channels in the high bytes; 2: grey values 0..255 become
// min(v * 256, 65535) in all three channels; other scales leave the array as it is. The array
// is replaced by a new 8-byte pixel array of the same shape. False when nothing was converted.
bool ConvertMasterValues(Arry &array, int valueScale);

// Appends n "x" n, as in "2x2".
void AppendNxN(NewStr &text, int n);

// Ranges of a master cut to the window's crop: x from left to width - right, y (rows counted from
// the bottom edge) from bottom to height - top - extraRows. False when nothing would remain.
bool MasterCropRanges(uint32_t width, uint32_t height, const CropRecord &crop, int extraRows,
                      ArryRange ranges[2]);

// Whether a restricted view of a master still sits where the window's crop puts it: per axis,
// a view step other than 1 ends the check as fitting; with non-zero margins on an axis the view
// must start at the crop start (left margin for x, bottom margin for y).
bool MasterViewFitsCrop(const Arry &master, const CropRecord &crop);

// Scaling a flat to the shown image: the factor, and the symmetric cut of a scaled flat that
// overhangs the image.
struct MasterScaleFit {
  double scale = 1.0;
  ArryRange range[2] = {{0, 0, 1}, {0, 0, 1}};
  bool cut[2] = {false, false};
  bool failed = false; // the scaled flat is smaller than the image on an axis
  bool bigCut = false; // more than one pixel cut on an axis: the aspect message is due
};
// Scale factor max(iw / mw, ih / mh) for a master of mw x mh (less the crop margins).
double MasterScaleFactor(uint32_t mw, uint32_t mh, uint32_t iw, uint32_t ih);
// Cut of a scaled flat of sw x sh for an image of iw x ih.
MasterScaleFit MasterScaleCut(double scale, uint32_t sw, uint32_t sh, uint32_t iw, uint32_t ih);

// Description texts of master changes.
void PrependBadPixelCount(NewStr &description, int entries);                     // "BadPix(%d)"
void AppendCropText(NewStr &description, const CropRecord &crop, int extraRows); // ", Crop(...)"
void PrependScaleText(NewStr &description, const MasterScaleFit &fit);           // "Scl %.3g, " ...
