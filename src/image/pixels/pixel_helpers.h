#pragma once
// Small image operations shared by the readers, the display computation and the tools: bitmap
// import, mirroring and quarter turns, scaling, value-scale guessing, single-channel images for
// star detection with their statistics, the max-filter sum of binning and the decoding modes.

#include "image/pixels/dib.h"

#include "base/array/arr_iter.h"
#include "base/array/large_buffer.h"

#include <cstdint>
#include <vector>

class Arry;
namespace platform {
class Window;
}

// Flags of ImportBitmap.
enum : uint32_t {
  ImportGrey = 0x01,       // convert to grey
  ImportAskGrey = 0x02,    // ask whether to convert a bitmap that holds only grey
  ImportHighBytes = 0x04,  // dRGB16 target, 8-bit values in the high bytes
  ImportPlainWords = 0x08, // dRGB16 target, values 0..255 as they are
  ImportAdd = 0x10,        // add into the existing array
};

// Imports a bitmap into an array (bottom-up both); null or a German message.
const char *ImportBitmap(platform::Window *owner, Arry &target, const Dib &dib, uint32_t flags);

class DecodeSettings;
struct ArryRange;

// Bit 0 mirrors every row (left-right), bit 1 every column (rows reversed). Answers 0.
int MirrorArray(Arry &array, int bits);
// 1 a quarter turn counter-clockwise, 2 half a turn, 3 a quarter turn clockwise (rows stored
// bottom-up). Answers 0.
int RotateArray(Arry &array, int code);
// Pixels with a non-zero red when every pixel is grey, else -1.
int64_t CountNonZeroGrey(const Arry &image);
// 1 dRGB16 pixels, non-finite values or fractions; 2 values up to 255; 0 larger; -1 undecided.
int GuessValueScale(const Arry &array);

// Flags of ChannelImage::Extract.
enum : uint32_t {
  ChannelBayerMask = 0x03, // BayerCode of the image
  ChannelNotMosaic = 0x04,
  ChannelHalfSize = 0x08, // Bayer colours at half resolution also for codes 0..3
  ChannelStats = 0x100,
};

// A single-channel 16-bit image taken from a dRGB16 image, with its statistics.
class ChannelImage {
public:
  Arr2DIter samples; // over u16 samples: the own buffer, or a view into the source
  int32_t channel = 0;
  LargeVector<uint16_t> buffer;   // owned samples (empty in view mode)
  std::vector<int32_t> histogram; // only while statistics are collected
  uint16_t deciles[9] = {};       // deciles 1..8, then the maximum
  uint64_t sigma = 0;
  uint64_t mean = 0;
  int32_t maxCount = 0; // histogram count at the maximum
  int32_t originX = 0, stepX = 1;
  float halfWidth = 0;
  int32_t originY = 0, stepY = 1;
  float halfHeight = 0;

  ChannelImage() = default;
  ChannelImage(const ChannelImage &other) { Assign(other); }
  ChannelImage &operator=(const ChannelImage &other) {
    Assign(other);
    return *this;
  }

  // field: column range then row range (or null for the whole image). Null for an empty result.
  uint16_t *Extract(const Arry &image, int32_t code, uint32_t flags, const ArryRange *field);
  // The same from a grey plane (w x h samples, rows contiguous) as from the dRGB16 image of
  // three equal channels it stands for: the samples and statistics are identical.
  uint16_t *ExtractGrey(const uint16_t *plane, int32_t w, int32_t h, int32_t code, uint32_t flags,
                        const ArryRange *field);
  uint16_t *ExtractForStars(const Arry &image, const DecodeSettings &settings, int32_t code,
                            const ArryRange *field);
  // Codes 0..3 without a copy; false when fewer than 2 columns or rows remain.
  bool View(const Arry &image, int32_t code, uint32_t flags, const ArryRange *field);
  int32_t Width() const { return static_cast<int32_t>(samples.cursor[0].count); }
  int32_t Height() const { return static_cast<int32_t>(samples.cursor[1].count); }
  uint16_t Sample(int32_t x, int32_t y) const;

  void ResetStats();
  void AddToStats(uint32_t s) {
    ++histogram[s];
    sum += s;
    sumSquares += uint64_t{s} * s;
  }
  void FinishStats();
  // Statistics over the samples, each weighted by the u16 under the mask cursor / 65536.
  void WeightedStats(Arr2DIter *mask);
  void Assign(const ChannelImage &other);

private:
  template <bool kGrey>
  uint16_t *Extract(Arr2DIter src, int32_t code, uint32_t flags, const ArryRange *field);
  void SetBuffer(int32_t w, int32_t h);
  uint64_t sum = 0;
  unsigned __int128 sumSquares = 0;
};

// Sum of a bin with its largest values kept apart, so that outliers can be dropped.
struct MaxFilterSum {
  int64_t sum = 0;          // 64 bits: a block of more than 256 x 256 sites overflows 32
  int32_t largest[32] = {}; // descending
  int32_t count = 0;
  int32_t capacity = 0;

  explicit MaxFilterSum(int32_t keep = 0) { Reset(keep); }
  void Reset(int32_t keep);
  void Add(int32_t value);
  void DropLargest(int32_t divisor);
};
int32_t GreenSitesInBlock(int32_t n);
int32_t MaxFilterCapacityBayerGreen(int32_t n, int32_t code);
int32_t MaxFilterCapacityMono(int32_t n, int32_t code);
int32_t MaxFilterCapacityBayerRB(int32_t n, int32_t code);

// The image window's region list: a 4 x n array of (x, width, y, height) rows.
struct RegionList {
  static void AddRect(Arry &list, const ArryRange &columns, const ArryRange &rows);
};

// Commands of the image window's region and weighting menus whose enabling lives here.
struct RegionMenuState {
  bool imageShown = false;
  bool hasRegionList = false;
  bool regionToolsLocked = false; // the window's byte flag that gates its region tools
  bool hasWeights = false;
  uint32_t displayState = 0;
};
struct CommandState {
  bool handled = false; // the command is one of these
  bool enabled = false;
  int check = -1; // -1 no check mark, else 0 or 1
};
CommandState RegionCommandState(int commandId, const RegionMenuState &state);
