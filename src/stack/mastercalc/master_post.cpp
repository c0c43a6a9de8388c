/*
 * Turns the summed frames of a flat or dark into the final master image, working in place on the
 * WorkImage and extending the description text as it goes. PostProcessFlat drives the flat steps;
 * its pixel removal and the dark's FillDarkGaps both collect faulty pixels in a PixelEntryBuffer,
 * which ToRowList sorts for the interpolation. The order matters: removal and equalising work on
 * the frame sums and the Bayer pattern, which DemosaicSum replaces by three-channel means.
 * ApplyDarkHotLimit stands apart and treats pixels by a frame count.
 */
#include "stack/mastercalc/master_post.h"

#include "base/compute/progress_info.h"
#include "image/decode/row_decoder.h"
#include "image/pixels/bad_pixel_interp.h"
#include "stack/accum/work_image.h"

#include <algorithm>
#include <cmath>

namespace {

// Interpolation modes of the flat's pixel removal and of the dark's gaps.
constexpr uint32_t kFlatInterpolation = InterpNoParity | InterpDeferred | InterpRepeat; // 266
constexpr uint32_t kDarkInterpolation = InterpDeferred | InterpRepeat;                  // 10

// Answers the number of pixels the interpolation could not rebuild, which the callers report in
// the text.
uint64_t Interpolate(WorkImage &wi, const PixelEntryBuffer &list, int pattern, uint32_t mode,
                     ProgressInfo *progress) {
  BadPixelRowList rows;
  ToRowList(list, rows, wi.Height());
  return rows.InterpolateHiRes(wi.Buffer(), pattern, mode, progress);
}

// Pixel removal: listed below the low limit and above the high limit, then interpolated.
uint64_t RemoveFlatPixels(WorkImage &wi, const FlatMasterOptions &o, const FlatPostRun &run,
                          const double means[4], double top, bool proportional, NewStr &text,
                          ProgressInfo *progress) {
  PixelEntryBuffer list;
  const double n = wi.frames;
  // Limits are given on a 0 to 256 scale per frame, the sums are 16-bit values added over n
  // frames: level 10 with 10 frames gives 10 * 10 * 256 = 25600. When proportional, a channel
  // whose mean is half of top gets 12800, so that a weak channel is not cut as a whole.
  const auto limits = [&](double level, uint32_t lim[3]) {
    for (int c = 0; c < 3; ++c) {
      double t = n * level * 256.0;
      if (proportional && top > 0)
        t = t * means[c] / top;
      lim[c] = t >= 4294967295.0 ? 0xFFFFFFFFu : t > 0 ? static_cast<uint32_t>(t) : 0u;
    }
  };
  uint32_t lim[3];
  if (o.lowLimit > 0) {
    limits(o.lowLimit, lim);
    wi.ListBelow(list, lim, run.pattern, run.channels, false);
    if (const uint64_t c1 = list.Count()) {
      text.AppendFormat(", Low-Cut %.3g", o.lowLimit);
      text.AppendFormat(": %d", static_cast<int32_t>(c1));
    }
  }
  // The default of 255.9961 lies above this bound and so means no high cut.
  if (o.highLimit > 0 && o.highLimit < 255.9) {
    // Both searches append to one list, hence the difference for the high count.
    const uint64_t before = list.Count();
    limits(o.highLimit, lim);
    wi.ListAbove(list, lim, run.pattern, run.channels, false);
    if (const uint64_t c2 = list.Count() - before) {
      text.AppendFormat(", High-Cut %.3g", o.highLimit);
      text.AppendFormat(": %d", static_cast<int32_t>(c2));
    }
  }
  if (list.Count() == 0)
    return 0;
  if (progress)
    progress->SetTemplate("Flat Pixel-Interpolation:");
  const uint64_t p = Interpolate(wi, list, run.pattern, kFlatInterpolation, progress);
  if (p > 0)
    text.AppendFormat(" - %d Pixel nicht rekonstruiert!", static_cast<int32_t>(p));
  return p;
}

} // namespace

// Green lies where the row and column parities agree, after shifting by the pattern's two bits.
// Pattern 2 (RG/GB) has py = 1 and px = 0: cell 0 gives parities 1 and 0, hence red; cell 1 gives
// 1 and 1, green; cell 3 gives 0 and 1, blue.
int BayerCellChannel(int cell, int pattern) {
  const int px = pattern & 1, py = (pattern >> 1) & 1;
  const int cx = cell & 1, cy = (cell >> 1) & 1;
  if (((cy + py) & 1) == ((cx + px) & 1))
    return 1;
  return ((cy + py) & 1) ? 0 : 2;
}

void ToRowList(const PixelEntryBuffer &in, BadPixelRowList &out, int32_t rows) {
  std::vector<PixelEntry> sorted = in.entries;
  std::sort(sorted.begin(), sorted.end(), [](const PixelEntry &a, const PixelEntry &b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  out.entries.clear();
  out.entries.reserve(sorted.size());
  for (const PixelEntry &e : sorted) {
    // Sorting has put entries of one pixel side by side, so a look at the last one finds
    // duplicates: channel bits 1 and 4 at the same place become one entry with 5.
    if (!out.entries.empty() && out.entries.back().x == static_cast<uint16_t>(e.x) &&
        out.entries.back().y == static_cast<uint16_t>(e.y)) {
      out.entries.back().bits |= e.channels;
      continue;
    }
    out.entries.push_back({static_cast<uint16_t>(e.x), static_cast<uint16_t>(e.y), e.channels});
  }
  out.toDo = out.entries.size();
  out.rowCount = rows;
}

void DemosaicSum(WorkImage &wi, int pattern) {
  // Needs a one-channel sum and a known pattern. The closing lastChannel = 2 makes a second call
  // return here.
  if (!wi.HasSums() || wi.lastChannel != 0 || pattern < 0)
    return;
  // Means, not sums: the decoder's interpolation adds neighbours in 32 bits.
  wi.DivideByCount();
  RowDecoder d;
  d.ResetLevels();
  d.SetPhase(pattern);
  d.SetBayerInput(true);
  d.interpolation = 1;
  d.mode = static_cast<uint8_t>((d.mode & ~(RdInputMask | RdStreaming)) | RdInputInt32);
  Arr2DIter src;
  wi.Pixels(); // the decoder reads three channels
  wi.PixelIter(src, true);
  d.Start(src, nullptr);
  const int32_t h = wi.Height();
  int32_t y = 0;
  do {
    if (y >= h)
      break;
    // Each row is written through a fresh copy set to column 0 of row y, because src itself is
    // handed to NextRow.
    Arr2DIter t = src;
    t.end = 0;
    t.Seek(0, y);
    d.DecodeRowHiRes(t);
    ++y;
  } while (d.NextRow(src, nullptr));
  wi.lastChannel = 2;
}

FlatPostResult PostProcessFlat(WorkImage &wi, const FlatMasterOptions &o, const FlatPostRun &run,
                               NewStr &text, ProgressInfo *progress) {
  FlatPostResult result;
  const uint32_t m = run.channels & 7;
  // A single channel is its own maximum, so there is nothing to equalise and no proportion to
  // apply.
  const bool single = m == 1 || m == 2 || m == 4;
  const bool equalise = (o.bits & FlatEqualise) && !single;
  const bool proportional = (o.bits & FlatProportional) && !single;
  double means[4] = {0, 0, 0, 0};
  double top = 0;
  // Measured once, before pixels are removed; the limits and the equalising factors share these
  // means.
  if (equalise || proportional) {
    wi.ChannelMeans(means, run.pattern);
    for (int c = 0; c < 3; ++c)
      if (m & (1u << c))
        top = std::max(top, means[c]);
  }
  if (o.bits & FlatRemovePixels)
    result.notReconstructed =
        RemoveFlatPixels(wi, o, run, means, top, proportional, text, progress);
  if (equalise) {
    double cells[4] = {1, 1, 1, 1};
    bool any = false;
    for (int c = 0; c < 3; ++c) {
      // A zero mean would divide by zero, and the brightest channel would only get factor 1. Means
      // of 8000, 16000 and 12000 give red * 2 and blue * 1.333.
      if (!(m & (1u << c)) || means[c] == 0 || means[c] == top)
        continue;
      const double f = top / means[c];
      // In a Bayer sum the channels share one plane, so the factors are gathered per cell, green
      // filling two, and applied in one pass after the loop.
      if (run.pattern >= 0) {
        for (int cell = 0; cell < 4; ++cell)
          if (BayerCellChannel(cell, run.pattern) == c)
            cells[cell] = f;
        any = true;
      } else {
        wi.ScaleChannel(c, f);
      }
      text.AppendFormat(8, ", %c * %.4g", ChannelLetter(c), f);
    }
    if (any)
      wi.ScaleBayerCells(cells);
  }
  // A flat that stays Bayer ends here: the steps below would mix neighbouring cells of different
  // colours.
  if (run.keptBayer)
    return result;
  if (run.pattern >= 0 && (o.bits & FlatDebayer))
    DemosaicSum(wi, run.pattern);
  const bool mono = (o.bits & FlatMonochrome) != 0;
  if (mono) {
    // With red alone the value already sits in p.r. Otherwise the mean of the selected channels
    // goes there, red 100 and green 300 giving 200; the sum is 64-bit since three 32-bit values
    // can exceed 32 bits.
    if (m != 1 && wi.HasSums()) {
      const int k = ((m >> 0) & 1) + ((m >> 1) & 1) + ((m >> 2) & 1);
      const size_t n = wi.PixelCount();
      HiResPixel *const pixels = wi.Pixels();
      for (size_t i = 0; i < n; ++i) {
        HiResPixel &p = pixels[i];
        uint64_t s = 0;
        for (int c = 0; c < 3; ++c)
          if (m & (1u << c))
            s += static_cast<uint32_t>(p[c]);
        p.r = static_cast<int32_t>(static_cast<uint32_t>(s / k));
      }
    }
    wi.lastChannel = 0;
    text.AppendFormat("%s", " Monochrom(");
    for (int c = 0; c < 3; ++c)
      if (m & (1u << c)) {
        const char letter[2] = {ChannelLetter(c), 0};
        text.AppendFormat("%s", letter);
      }
    text.AppendFormat("%s", ")");
  }
  // A monochrome flat has only its first channel left to filter.
  const int filterBits = mono ? 1 : 7;
  if (o.bits & FlatMedian) {
    const int r = o.medianRadius;
    const int count = std::max(o.medianCount, 1);
    // The filter takes a window width, not a radius: r = 5 gives 11 x 11.
    wi.FilterChannels(filterBits, 2 * r + 1, 2 * r + 1, true, count);
    text.AppendFormat(" Median r=%d", r);
    if (count > 1)
      text.AppendFormat(" Mean %d", count);
  }
  if (o.bits & FlatMean) {
    const int r = o.meanRadius;
    wi.FilterChannels(filterBits, 2 * r + 1, 2 * r + 1, false, 1);
    text.AppendFormat(" Mean r=%d", r);
  }
  if (o.polyOrder > 0) {
    text.AppendFormat("Poly(%d", o.polyOrder);
    if (o.tileWidth > 0)
      text.AppendFormat(", b=%d", o.tileWidth);
    text.AppendFormat("%s", ")");
    if (progress)
      progress->SetTemplate("Polynom anpassen");
    const uint32_t order = static_cast<uint32_t>(o.polyOrder);
    // The radial fit takes precedence; a tile width is then ignored by the fit, though still named
    // in the text.
    if (o.bits & FlatRadial)
      result.fitError = wi.FitRadialSurface(filterBits, o.polyOrder, progress);
    else if (o.tileWidth <= 0)
      result.fitError = wi.FitPolynomial(filterBits, order);
    else
      result.fitError =
          wi.FitPolynomialTiles(filterBits, order, static_cast<uint32_t>(o.tileWidth), progress);
    if (result.fitError)
      text.AppendFormat("%s", " - FEHLERHAFT");
  }
  return result;
}

void ApplyDarkHotLimit(WorkImage &wi, double percent, double fixedLevel, NewStr &text) {
  if (!(percent < 100))
    return;
  // The share of frames outside percent, rounded to the nearest: 90 percent of 20 frames gives
  // floor(2 + 0.5) = 2.
  const double s = std::floor((100.0 - percent) * wi.frames * 0.01 + 0.5);
  const uint32_t maxCount = s > 0 ? static_cast<uint32_t>(s) : 0u;
  if (fixedLevel != 0) {
    // A level of 256 would give 65536, one more than 16 bits hold, hence the cap.
    const double level = std::min(fixedLevel * 256.0, 65535.0);
    wi.SetFixedLevel(maxCount, static_cast<uint32_t>(level));
    text.AppendFormat(" Hot-Limit %.3g%%", percent);
    text.AppendFormat(" -> %.3g", fixedLevel);
  } else {
    wi.RestoreRejected(maxCount);
    text.AppendFormat(" Hot-Restore-Limit %.3g%%", percent);
  }
}

uint64_t FillDarkGaps(WorkImage &wi, int pattern, NewStr &text, ProgressInfo *progress) {
  PixelEntryBuffer list;
  const int k = wi.ListLowCount(list, 1);
  // Without gaps neither the text nor the progress display is touched.
  if (k <= 0)
    return 0;
  if (progress)
    progress->SetTemplate("Dark Pixel-Interpolation:");
  text.AppendFormat(", %d Pixel interpoliert", k);
  const uint64_t u = Interpolate(wi, list, pattern, kDarkInterpolation, progress);
  if (u > 0)
    text.AppendFormat(" - %d unkorrigiert", static_cast<int32_t>(u));
  return u;
}
