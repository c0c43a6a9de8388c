#pragma once
// The bad-pixel and crop list: defective pixels, whole rows and whole columns with their bad
// colour channels, plus the margins cut off every input image. It is kept in a one-dimensional
// array of 8-byte cells (so it travels with the window's masters like any array) and read through
// a BadPixelList view that points into that array.
//
// Cell layout (a = number of extra header cells, 1 for lists written here):
//   0 entry count n (double) | 1 a (double) | 2 .. a+1 extra header (cell 2: image height)
//   a+2 crop word: u16 left | right << 16 | top << 32 | bottom << 48
//   a+3 .. a+2+n entries: i16 x, i16 y, u8 channel mask (bit 0 red, 1 green, 2 blue), 3 zero bytes
//   a+3+n group count g (double) | then g x-index records: u16 x, u16 count, u32 first entry
// x = -1 is a whole row y, y = -1 a whole column x. Entries are sorted by x, then y, both as
// u16 after adding 1, so -1 sorts first.

#include <cstdint>

class Arry;

struct BadPixelEntry {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t mask = 0;
};

// Margins in pixels cut off each edge of every input image.
struct CropRecord {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;

  bool IsZero() const { return (left | right | top | bottom) == 0; }
  bool operator==(const CropRecord &) const = default;
};

uint64_t PackCropWord(const CropRecord &crop);
CropRecord UnpackCropWord(uint64_t word);

// Sort order of entries: < 0, 0, > 0 as a sorts before, with or after b.
int CompareBadPixels(const BadPixelEntry &a, const BadPixelEntry &b);

class BadPixelList {
public:
  static constexpr int kCellSize = 8;
  static constexpr int kMaxRadius = 50; // the ring search ends after the first ring beyond this

  const unsigned char *entries = nullptr;
  uint32_t count = 0;
  uint32_t cursor = 0;                     // next entry the interpolation works on
  uint32_t groupCount = 0;                 // x groups without the whole-row group
  const unsigned char *index = nullptr;    // x index past the whole-row group
  const unsigned char *rowGroup = nullptr; // index record of x = -1, or null
  uint32_t indexCursor = 0;                // last x group found
  int32_t height = 0;                      // image height the rows refer to, 0 = not recorded
  uint64_t cropWord = 0;

  // Sizes the array to n + g + 5 cells with the header filled in; returns the crop cell.
  static unsigned char *AllocStorage(uint32_t n, uint32_t g, int32_t height, Arry &array);

  // Builds the storage from an unordered entry buffer (sorted and compacted in place). Without
  // entries and without a crop the array is cleared. view receives entries, count and height.
  static void Build(BadPixelList &view, BadPixelEntry *buffer, uint32_t n, const CropRecord *crop,
                    int32_t height, Arry &array);

  // Reads the header of a storage array. Null, empty or inconsistent data give an empty view;
  // an array of rank other than one raises ArryError 7.
  static BadPixelList &Parse(BadPixelList &view, const Arry *array);

  // Mask of the bad channels at list row y, column x; 0 for a good pixel. Moves the index
  // cursor, so look-ups in ascending x are cheap.
  uint8_t ChannelsAt(int32_t y, int32_t x);

  bool Empty() const { return count == 0; }
  int16_t EntryX(uint32_t i) const;
  int16_t EntryY(uint32_t i) const;
  uint8_t EntryMask(uint32_t i) const { return entries[i * kCellSize + 4]; }
  CropRecord Crop() const { return UnpackCropWord(cropWord); }

  // Interpolation of the listed pixels (bad_pixel_fix.cpp / .h).
  // mode < 0: RGB image; 0-3: Bayer code of a mosaic in word 0 of grey pixels; 4-7: colour flat
  // prepared per photosite; bit 3 starts one ring further out.
  bool InterpolateImage(const Arry &image, int mode);
  template <class RowReader> bool InterpolateRows(RowReader &reader, bool mono);

private:
  uint8_t RowMask(int32_t y) const;
  uint8_t ColumnMask(uint32_t record, int32_t y) const;
};

// Entry count of a list array (0 without data); ArryError 7 when it is not one-dimensional.
int BadPixelCount(const Arry *array);

// The crop of a list array, all 0 and false without a list.
bool GetListCropRecord(const Arry &array, CropRecord &crop);
// Sets the crop of a list array (the slot's image); true when the array changed. All margins 0:
// nothing without a list, a list without entries is cleared, else its crop word zeroed. Else each
// differing margin is replaced; without a list an empty list carrying the crop is made.
bool SetListCropRecord(const CropRecord &crop, Arry &array);
