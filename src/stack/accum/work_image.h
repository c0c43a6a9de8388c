#pragma once
// The accumulator into which frames are added: per pixel three 32-bit channel sums and a weight
// (HiResPixel, rows of width pixels, row 0 at the bottom; one sum and the weight while a grey
// stack stays grey), a second per-channel accumulator for clipping passes, the geometry that
// places frames (scale and centre), the row decoder that says how frames are decoded, and the
// conversions to 16-bit images. Master computation uses the same object as a plain sum image
// with cut-outs and pixel maps.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/hires_pixel.h"

#include "image/decode/row_decoder.h"
#include "stack/accum/hires_channel_sum.h"
#include <cstdlib>

#include <cstdint>
#include <memory>

class CorrIter;
class DecodeSettings;
class ImageFileIter;
class RejectionController;
class ProgressInfo;
struct ImageAlignment;

inline constexpr const char *kTooLittleMemoryText = "Zu wenig Speicher!";

// The sums and the clipping sums come from calloc (see AllocatePixels).
struct HiResFree {
  template <class T> void operator()(T *p) const { std::free(p); }
};

// Pixel i's main sums as three channels, for the loops written for three: Load gives a reference
// into a three-channel buffer, Store has nothing left to do there.
struct SumsChannels {
  HiResPixel *sums;
  HiResPixel &Load(size_t i) const { return sums[i]; }
  void Store(size_t, const HiResPixel &) const {}
};
// The same over grey sums: Load gives three equal channels, Store keeps the first (loops treat
// equal channels alike, so all three still agree).
struct SumsGrey {
  HiResGreyPixel *sums;
  HiResPixel Load(size_t i) const {
    const HiResGreyPixel a = sums[i];
    return {a.v, a.v, a.v, a.w};
  }
  void Store(size_t i, const HiResPixel &p) const { sums[i] = {p.r, p.w}; }
};

class WorkImage {
public:
  Arr2DIter cursor; // inner x, outer y
  uint32_t frames = 0;
  int32_t lastChannel = 2;
  uint32_t limit[3] = {0, 0, 0};
  int32_t limitMode = 0;
  const Arry *reference = nullptr; // dark subtracted before the cut-out tests; not owned
  uint8_t normalised = 0;
  RowDecoder decoder;
  // The clipping sums: three channels (clip), or one (greyClip) while every frame added to them
  // is grey. At most one of them is held.
  std::unique_ptr<HiResChannelSum[], HiResFree> clip;
  std::unique_ptr<HiResGreySum[], HiResFree> greyClip;
  Arr2DIter clipCursor;
  uint32_t clipFrames = 0;
  double scale = 1.0;
  double centreX = 0, centreY = 0;
  uint8_t unscaled = 0;
  uint8_t isSigned = 0;
  uint8_t clipping = 0;
  uint8_t includeEdges = 0;
  uint32_t weightShift = 0; // 0 count mode, 8 alpha mode
  int32_t samplingOption = 0;
  // Set before allocating: every frame of the run is meant to be grey, and the main sums start
  // with one channel (see WithSums).
  uint8_t greyStack = 0;

  explicit WorkImage(const DecodeSettings *settings = nullptr);
  WorkImage(const WorkImage &) = delete;
  WorkImage &operator=(const WorkImage &) = delete;

  // ---- geometry ----
  std::unique_ptr<WorkImage> CopyLayout() const;
  void AllocatePixels(uint32_t w, uint32_t h);
  void AllocatePlain(uint32_t w, uint32_t h);
  void Allocate(uint32_t w, uint32_t h, double s);
  void AllocateWindow(int32_t frameW, int32_t frameH, int32_t x0, int32_t y0, uint32_t outW,
                      uint32_t outH, double s);
  void AllocateCentred(uint32_t w, uint32_t h, double cx, double cy, double s);
  void Clear(bool countOnly);
  // Clear(false) for a sum just allocated: its pixels are zero already.
  void ClearFresh() {
    Clear(true);
    normalised = 0;
  }
  void Reset();
  void AllocateClipBuffer(uint32_t w, uint32_t h, bool grey = false);
  // The clipping sums ready for a frame that is grey or not: allocated when missing (one channel
  // for a grey frame), widened to three channels for a frame that is not grey. The three-channel
  // buffer, or null when the sums stay grey.
  HiResChannelSum *PrepareClipBuffer(bool grey = false);
  void WidenClip();
  bool HasClip() const { return clip || greyClip; }
  // Calls f with the clipping sums' accessor (ClipChannels or ClipGrey); the sums must be held.
  template <class F> decltype(auto) WithClip(F &&f) const {
    return greyClip ? f(ClipGrey{greyClip.get()}) : f(ClipChannels{clip.get()});
  }
  // The main sums: three channels, or one while the stack is grey (greyStack; the first frame or
  // step that is not grey widens them).
  bool HasSums() const { return sums_ || greySums_; }
  bool GreySums() const { return greySums_ != nullptr; }
  // The main sums as three channels, for code that knows only those: grey sums are widened first.
  HiResPixel *Pixels() const {
    if (greySums_) [[unlikely]]
      WidenSums();
    return sums_.get();
  }
  // Grey sums become three equal channels (std::bad_alloc, the sums unchanged, without memory).
  void WidenSums() const;
  // Calls f with the main sums' accessor (SumsChannels or SumsGrey); the sums must be held.
  template <class F> decltype(auto) WithSums(F &&f) const {
    return greySums_ ? f(SumsGrey{greySums_.get()}) : f(SumsChannels{sums_.get()});
  }
  // Calls f with both accessors, the clipping sums' and the main sums'; both must be held.
  template <class F> decltype(auto) WithClipAndSums(F &&f) const {
    return WithClip([&](const auto clipSums) {
      return WithSums([&](const auto sums) { return f(clipSums, sums); });
    });
  }
  // The address of pixel index i in the main sums, in whichever layout they have.
  const char *SumsAddress(size_t i) const {
    return greySums_ ? reinterpret_cast<const char *>(greySums_.get() + i)
                     : reinterpret_cast<const char *>(sums_.get() + i);
  }
  void PixelIter(Arr2DIter &out, bool fresh) const;
  void ClipIter(Arr2DIter &out, bool fresh) const;
  void ResetIter() { cursor.Rewind(); }
  bool SameSize(const Arry *a) const;

  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  HiResPixel &At(int32_t x, int32_t y) { return Pixels()[size_t(y) * width + x]; }
  const HiResPixel &At(int32_t x, int32_t y) const { return Pixels()[size_t(y) * width + x]; }
  HiResBuffer Buffer() { return {Pixels(), width, height, lastChannel}; }
  size_t PixelCount() const { return size_t(width) * size_t(height); }

  // ---- adding ----
  bool AddFrame(ImageFileIter &frame, const ImageAlignment &a);
  void SetFirstFrame(Arr2DIter &image16, CorrIter &corr);

  // ---- conversion and export ----
  void Normalize(uint16_t offset, double factor);
  void DivideByCount();
  bool ApplyColorFactors();
  uint32_t StoreScaled(int offset, double factor, Arry *out);
  uint32_t ToRGB16(Arry *out) const;
  // Channel 0..3 (3 = weight) in row order, bottom row first when bottomUp; *dest is allocated
  // (width x height values) when null and then belongs to the caller.
  void ChannelArray16(uint16_t **dest, int channel, bool bottomUp) const;
  void ChannelArray32(int32_t **dest, int channel, bool bottomUp) const;
  void ScaleValues(double x);
  int BayerCoverage() const;

  // ---- master accumulation and pixel maps ----
  const char *AddForMaster(ImageFileIter &frame);
  const char *AddArrayForMaster(Arry *image);
  double MixToRGB16(Arry *out, double oldWeight);
  // Takes n times the dark off the sums, `share` of each of its words (a dark at another scale).
  const char *SubtractDark(Arr2DIter &dark, int n, double share = 1.0);
  void ChannelMeans(double out[4], int pattern) const;
  void BayerChannelMeans(double out[4], int pattern) const;
  void ScaleChannel(int channel, double f);
  void ScaleBayerCells(const double f[4]);
  void FilterChannels(int channelBits, int windowW, int windowH, bool median, int count);
  uint32_t FindHotPixels(Arry *target, int threshold, int options, uint32_t radius,
                         uint32_t saturation, int pattern);
  void ListBelow(PixelEntryBuffer &list, const uint32_t lim[3], int pattern, uint32_t channelBits,
                 bool clearWeight);
  void ListAbove(PixelEntryBuffer &list, const uint32_t lim[3], int pattern, uint32_t channelBits,
                 bool clearWeight);
  int ListLowCount(PixelEntryBuffer &list, uint32_t minCount);
  uint32_t RestoreRejected(uint32_t maxCount);
  uint32_t SetFixedLevel(uint32_t maxCount, uint32_t level);
  void SetWeightsFrom(const Arry *image16);

  // ---- polynomial surface fits ----
  const char *FitPolynomial(int channelBits, uint32_t order);
  const char *FitPolynomialTiles(int channelBits, uint32_t order, uint32_t tileSize,
                                 ProgressInfo *progress);
  const char *FitRadialSurface(int channelBits, int order, ProgressInfo *progress);

  // Row-major copy of the frame being sampled, kept for the next frame.
  std::unique_ptr<uint64_t[]> frameCopy;
  size_t frameCopySize = 0;

private:
  // At most one of them is held. Widening changes only the layout, not the values: const code
  // may widen.
  mutable std::unique_ptr<HiResPixel[], HiResFree> sums_;
  mutable std::unique_ptr<HiResGreyPixel[], HiResFree> greySums_;
  // Zeroes the main sums' values and weights (not the frame count).
  void ClearSums();
  void ListCompare(PixelEntryBuffer &list, const uint32_t lim[3], int pattern, uint32_t channelBits,
                   bool clearWeight, bool above);
  int32_t width = 0;
  int32_t height = 0;
};

// Adds one loaded frame through the corrections, an optional saturation limit (0 = none) and the
// frame's gain, into the main sums or through the rejection controller into the clipping
// accumulator. False with the frame's error text set when the frame cannot be added. prepared:
// PrepareSampledFrame (where PreparesBeforeSampling) or DecodeSampledFrame (where
// DecodesBeforeSampling) has been applied to the frame already.
bool AddFrameCorrected(WorkImage &wi, ImageFileIter &frame, const ImageAlignment &a, CorrIter &corr,
                       uint16_t limit, RejectionController &rc, bool prepared = false);
// Whether AddFrameCorrected gives a frame of this alignment its gain and calibration as a whole
// before sampling it (a plain colour working image that samples; whole-pixel adds correct on
// the fly, Bayer input is decoded with the correction).
bool PreparesBeforeSampling(const WorkImage &wi, const ImageAlignment &a);
// That preparation (gain, then calibration), which needs nothing of the working image: a frame
// read ahead may get it on another thread with its own cursors over the same masters.
bool PrepareSampledFrame(ImageFileIter &frame, const ImageAlignment &a, CorrIter &corr);

// Whether AddFrameCorrected decodes a frame of this alignment from its Bayer mosaic as a whole,
// with gain and calibration, before sampling it (interpolating Bayer input that samples).
bool DecodesBeforeSampling(const WorkImage &wi, const ImageAlignment &a);
// That decoding through decoder (set up as the working image's, with its phase for the frame):
// a frame read ahead may get it on another thread with a decoder and cursors of its own.
bool DecodeSampledFrame(ImageFileIter &frame, const ImageAlignment &a, RowDecoder &decoder,
                        CorrIter &corr);

// Resamples source through the transform (4 numbers or the exchange form) into result, a
// four-word image of the source's size. flags bit 0: the transform is in the alignment's own
// centre-relative coordinates (rows from the bottom); clear: in table coordinates (absolute
// pixels, rows from the top). Bit 1 inverts a linear transform. 0 success, 254 the frame could
// not be added, 255 no source. (The command files' mapping request: align/stars/star_requests.h.)
int TransformImageByArray(Arry &result, const Arry *source, const Arry &transform, int32_t flags);

// A dRGB16 image scaled by factor: factors 1/n average n x n blocks (the last partial row and
// column dropped), any other factor resamples through a working image of that scale. Null, or
// "Fehler bei der Skalierung des Bildes" (or the memory text).
const char *ScaleImage(const Arry &source, Arry &target, double factor);
