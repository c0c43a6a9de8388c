// Adding frames: the alpha-weighted form of WorkImage::AddFrame and AddFrameCorrected with its
// whole-pixel loops and the sampled path; one image resampled through a transform array.

#include "stack/accum/work_image.h"

#include "image/calib/corr_iter.h"
#include "image/decode/calibrate_on_read.h"
#include "image/decode/load_context.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/frame_sampler.h"
#include "stack/accum/parallel_rows.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/tile_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char *kCorrSizeText = "Die Bildgröße passt nicht zum Korrekturbild!";
constexpr const char *kZeroGainText = "Der Verstärkungsfaktor des Bildes ist 0!";

struct Span {
  int32_t work = 0, frame = 0, count = 0;
};

// The overlap of a whole-pixel shifted frame with the working area along one axis.
bool Overlap(float shift, int32_t frameSize, double centre, int32_t workSize, Span &s) {
  const int32_t sx = static_cast<int32_t>(shift) >> 8;
  const int64_t e = int64_t{sx} + frameSize / 2 - static_cast<int64_t>(std::floor(centre));
  if (e < 0) {
    if (workSize + e <= 0)
      return false;
    s = {static_cast<int32_t>(-e), 0,
         static_cast<int32_t>(std::min<int64_t>(workSize + e, frameSize))};
  } else {
    if (e >= frameSize)
      return false;
    s = {0, static_cast<int32_t>(e),
         static_cast<int32_t>(std::min<int64_t>(workSize, frameSize - e))};
  }
  return s.count > 0;
}

inline void SatAdd(int32_t &sum, uint64_t v) {
  const uint64_t r = uint64_t{static_cast<uint32_t>(sum)} + v;
  sum = static_cast<int32_t>(r > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(r));
}

inline void AddPlain(HiResPixel &p, const int32_t v[3]) {
  p.r = static_cast<int32_t>(static_cast<uint32_t>(p.r) + static_cast<uint32_t>(v[0]));
  p.g = static_cast<int32_t>(static_cast<uint32_t>(p.g) + static_cast<uint32_t>(v[1]));
  p.b = static_cast<int32_t>(static_cast<uint32_t>(p.b) + static_cast<uint32_t>(v[2]));
  p.w += 1;
}

// A grey sample (three equal values) into grey sums.
inline void AddPlain(HiResGreyPixel &p, const int32_t v[3]) {
  p.v = static_cast<int32_t>(static_cast<uint32_t>(p.v) + static_cast<uint32_t>(v[0]));
  p.w += 1;
}

inline uint64_t LoadPixel(const char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline bool WithinLimit(const int32_t v[3], int32_t lim) {
  return v[0] <= lim && v[1] <= lim && v[2] <= lim;
}

int32_t GainFactor(double g) {
  if (g == 1.0)
    return 0;
  const double k = std::trunc(g * 256.0);
  return k < 1 ? 1 : k > 2147483647.0 ? 2147483647 : static_cast<int32_t>(k);
}

template <bool Corr, bool Lim, bool Gain>
void AddWholeRGB(WorkImage &wi, const PixelGrid &g, const CorrAccess &ca, const Span &sx,
                 const Span &sy, int32_t limit, int32_t k) {
  WalkTiles(sx.count, sy.count, [&](int32_t j, int32_t i0, int32_t i1) {
    HiResPixel *o = &wi.At(sx.work, sy.work + j);
    const int32_t fy = sy.frame + j;
    const char *row = g.At(sx.frame, fy);
    // The next working row of the tile is far away in memory: fetch it ahead.
    if (j + 1 < sy.count) {
      const HiResPixel *next = o + wi.Width();
      for (int32_t i = i0; i < i1; i += 4)
        __builtin_prefetch(next + i, 1);
    }
    for (int32_t i = i0; i < i1; ++i) {
      const uint64_t bits = LoadPixel(row + i * g.s0);
      int32_t v[3] = {static_cast<int32_t>(bits & 0xFFFF),
                      static_cast<int32_t>((bits >> 16) & 0xFFFF),
                      static_cast<int32_t>((bits >> 32) & 0xFFFF)};
      if constexpr (Gain && Lim && !Corr) {
        // The limit is tested before the gain, against limit / gain.
        if (!WithinLimit(v, limit))
          continue;
        for (int c = 0; c < 3; ++c)
          v[c] = static_cast<int32_t>((int64_t{v[c]} * k) >> 8);
      } else {
        if constexpr (Gain)
          for (int c = 0; c < 3; ++c)
            v[c] = static_cast<int32_t>((int64_t{v[c]} * k) >> 8);
        if constexpr (Corr)
          ca.Apply(sx.frame + i, fy, v);
        if constexpr (Lim)
          if (!WithinLimit(v, limit))
            continue;
      }
      AddPlain(o[i], v);
    }
  });
}

using WholeLoop = void (*)(WorkImage &, const PixelGrid &, const CorrAccess &, const Span &,
                           const Span &, int32_t, int32_t);
constexpr WholeLoop kWholeLoops[8] = {
    AddWholeRGB<false, true, false>,  AddWholeRGB<true, true, false>,
    AddWholeRGB<false, false, false>, AddWholeRGB<true, false, false>,
    AddWholeRGB<false, true, true>,   AddWholeRGB<true, true, true>,
    AddWholeRGB<false, false, true>,  AddWholeRGB<true, false, true>};

// The per-column terms of the rotation walk's mapping, once per frame (the per-row ones are
// taken once per row), filled column by column in the walk's parallel region.
struct RotationColumns {
  std::vector<double> h, g;
  explicit RotationColumns(int32_t W) : h(size_t(W)), g(size_t(W)) {}
  void Fill(const FrameSampler &fs, int32_t x) { fs.RotationColumnTerms(x, h[x], g[x]); }
};

// Axis-aligned: the columns a row visits are the same for every row.
struct AxisLists {
  std::vector<std::pair<int32_t, SampleAxis>> columns, rows;
  AxisLists(const FrameSampler &fs, int32_t W, int32_t H, int m) {
    int32_t start = 0;
    while (start < W && fs.IsLeftOfFrame(start))
      ++start;
    if (start >= W)
      return;
    for (int32_t x = start; x < W; ++x) {
      SampleAxis a;
      const int code = fs.ColumnPositionAt(x, a);
      if (code >= m)
        columns.emplace_back(x, a);
      else if (x != start && !(code & 4))
        break;
    }
    for (int32_t y = 0; y < H; ++y) {
      SampleAxis a;
      if (fs.RowPositionAt(y, a) >= m)
        rows.emplace_back(y, a);
    }
  }
};

// Calls visit(index, pos) for every working pixel the sampler covers with at least m, and sums
// what visit returns (rejections). Every pixel is visited once, so the tile order of the walk
// does not change the result.
template <class Visit>
int64_t WalkSampled(WorkImage &wi, const FrameSampler &fs, bool perPixel, int m, Visit &&visit) {
  const int32_t W = wi.Width(), H = wi.Height();
  // The frame is read from a row-major copy: whole rows stream on both sides.
  const int32_t tileCols = std::max(W, 1);
  if (perPixel && fs.IsRotation()) {
    RotationColumns cols(W);
    const std::vector<double> &colH = cols.h, &colG = cols.g;
    return WalkTilesSumAfter(
        W, [&](int32_t x) { cols.Fill(fs, x); }, W, H,
        [&](int32_t y, int32_t x0, int32_t x1) {
          int64_t n = 0;
          double rh, rg;
          fs.RotationRowTerms(y, rh, rg);
          const size_t row = size_t(y) * W;
          SamplePos p;
          for (int32_t x = x0; x < x1; ++x) {
            const double h = colH[x] + rh, g = rg + colG[x];
            // Inside the frame the edge rules have nothing to decide.
            if (fs.InteriorPoint(h, g, p) || fs.PositionOfPoint(h, g, p) >= m)
              n += visit(row + x, p);
          }
          return n;
        },
        tileCols);
  }
  if (perPixel)
    return WalkTilesSum(
        W, H,
        [&](int32_t y, int32_t x0, int32_t x1) {
          int64_t n = 0;
          SamplePos p;
          const size_t row = size_t(y) * W;
          for (int32_t x = x0; x < x1; ++x)
            if (fs.PositionAt(x, y, p) >= m)
              n += visit(row + x, p);
          return n;
        },
        tileCols);
  const AxisLists lists(fs, W, H, m);
  const auto &columns = lists.columns, &rows = lists.rows;
  if (columns.empty() || rows.empty())
    return 0;
  return WalkTilesSum(
      static_cast<int32_t>(columns.size()), static_cast<int32_t>(rows.size()),
      [&](int32_t j, int32_t i0, int32_t i1) {
        int64_t n = 0;
        SamplePos p;
        p.y = rows[j].second;
        const size_t row = size_t(rows[j].first) * W;
        for (int32_t i = i0; i < i1; ++i) {
          p.x = columns[i].second;
          n += visit(row + columns[i].first, p);
        }
        return n;
      },
      tileCols);
}

// Points sampled at a time, and the ints a sample takes.
constexpr int32_t kRun = 256, kStride = FrameSampler::kSampleStride;

// Calls visit(index, s) with the plain sample s (SampleAt's three values) of every working pixel
// the sampler covers with at least m, and sums what visit returns, as WalkSampled does. The
// rotation and the axis-aligned walks sample the frame in runs, with vector kernels where the
// processor has them, and hand each run to visitRun(index0, s, inside, n), which visits the
// pixels k < n with inside[k] set (sample at s + kStride k) as visit would.

// WalkSampled's visitor that samples the position and hands the sample to visit(index, s).
template <class Visit> auto SampleThen(const FrameSampler &fs, Visit &visit) {
  return [&fs, &visit](size_t i, const SamplePos &p) {
    int32_t s[kStride];
    fs.SampleAt(p, s);
    return visit(i, s);
  };
}

// WalkSamples' axis-aligned walk: runs of consecutive columns on one row.
template <class Visit, class VisitRun>
int64_t WalkAxisSamples(WorkImage &wi, const FrameSampler &fs, int m, Visit &visit,
                        VisitRun &visitRun) {
  const int32_t W = wi.Width(), H = wi.Height();
  const AxisLists lists(fs, W, H, m);
  const auto &columns = lists.columns, &rows = lists.rows;
  if (columns.empty() || rows.empty())
    return 0;
  // Columns skipped at the left edge leave gaps: such a frame is walked pixel by pixel.
  const size_t nc = columns.size();
  if (size_t(columns.back().first - columns.front().first) + 1 != nc)
    return WalkSampled(wi, fs, false, m, SampleThen(fs, visit));
  std::vector<int32_t> first(nc), fraction(nc);
  for (size_t i = 0; i < nc; ++i) {
    first[i] = columns[i].second.first;
    fraction[i] = columns[i].second.fraction;
  }
  const int32_t x0 = columns.front().first;
  return WalkTilesSum(
      static_cast<int32_t>(nc), static_cast<int32_t>(rows.size()),
      [&](int32_t j, int32_t i0, int32_t i1) {
        int64_t n = 0;
        const SampleAxis &ry = rows[j].second;
        const size_t row = size_t(rows[j].first) * W + x0;
        alignas(32) int32_t s[kRun * kStride];
        uint8_t inside[kRun];
        for (int32_t r0 = i0; r0 < i1; r0 += kRun) {
          const int32_t len = std::min(kRun, i1 - r0);
          fs.SampleAxisRun(ry, &first[r0], &fraction[r0], len, s, inside);
          n += visitRun(row + r0, s, inside, len);
          for (int32_t k = 0; k < len; ++k) {
            if (inside[k])
              continue;
            SamplePos p;
            p.x = columns[r0 + k].second;
            p.y = ry;
            int32_t t[kStride];
            fs.SampleAt(p, t);
            n += visit(row + r0 + k, t);
          }
        }
        return n;
      },
      std::max(W, 1));
}

template <class Visit, class VisitRun>
int64_t WalkSamples(WorkImage &wi, const FrameSampler &fs, bool perPixel, int m, Visit &&visit,
                    VisitRun &&visitRun) {
  const int32_t W = wi.Width(), H = wi.Height();
  if (!perPixel)
    return WalkAxisSamples(wi, fs, m, visit, visitRun);
  if (!fs.IsRotation())
    return WalkSampled(wi, fs, perPixel, m, SampleThen(fs, visit));
  RotationColumns cols(W);
  return WalkTilesSumAfter(
      W, [&](int32_t x) { cols.Fill(fs, x); }, W, H,
      [&](int32_t y, int32_t x0, int32_t x1) {
        int64_t n = 0;
        double rh, rg;
        fs.RotationRowTerms(y, rh, rg);
        const size_t row = size_t(y) * W;
        alignas(32) int32_t s[kRun * kStride];
        uint8_t inside[kRun];
        for (int32_t r0 = x0; r0 < x1; r0 += kRun) {
          const int32_t len = std::min(kRun, x1 - r0);
          fs.SampleRotationRun(&cols.h[r0], &cols.g[r0], rh, rg, len, s, inside);
          n += visitRun(row + r0, s, inside, len);
          for (int32_t k = 0; k < len; ++k) {
            if (inside[k])
              continue;
            SamplePos p;
            if (fs.PositionOfPoint(cols.h[r0 + k] + rh, rg + cols.g[r0 + k], p) >= m) {
              int32_t t[kStride];
              fs.SampleAt(p, t);
              n += visit(row + r0 + k, t);
            }
          }
        }
        return n;
      },
      std::max(W, 1));
}

// Points the sampler at a row-major copy of its frame when the frame is stored column by column.
void UseRowMajorFrame(WorkImage &wi, FrameSampler &fs, const Arry *pix) {
  PixelGrid g;
  if (!g.Init(pix) || !g.ColumnsContiguous())
    return;
  const char *copy = RowMajorCopy(g, wi.frameCopy, wi.frameCopySize);
  fs.SetPixelLayout(copy, 8, int64_t{g.width} * 8);
}

bool PerPixelWalk(const ImageAlignment &a, const FrameSampler &fs) {
  return a.angle != 0 || fs.kind == FrameSampler::KindPolynomial;
}

} // namespace

// ---- alpha-weighted adding --------------------------------------------------------------------

bool WorkImage::AddFrame(ImageFileIter &frame, const ImageAlignment &a) {
  if (weightShift == 0) {
    CorrIter none;
    RejectionController rc;
    return AddFrameCorrected(*this, frame, a, none, 0, rc);
  }
  // Alpha-weighted sums are three channels, widened before the parallel loops.
  HiResPixel *const pixels = Pixels();
  const int32_t k = GainFactor(a.preamp);
  Arry *pixelsOfFrame = FramePixels(frame);
  if (!pixelsOfFrame) {
    frame.SetError(kTooLittleMemoryText);
    return false;
  }
  PixelGrid g;
  g.Init(pixelsOfFrame);
  if (unscaled && a.IsWholePixelShift()) {
    Span sx, sy;
    if (!Overlap(a.dx, g.width, centreX, width, sx) ||
        !Overlap(a.dy, g.height, centreY, height, sy))
      return true;
    // Products and sums in 64 bits, saturating in the 32-bit sums: alpha-weighted values exceed
    // 32 bits after a few frames.
    WalkTiles(sx.count, sy.count, [&](int32_t j, int32_t i0, int32_t i1) {
      HiResPixel *row = &At(sx.work, sy.work + j);
      const char *frow = g.At(sx.frame, sy.frame + j);
      if (j + 1 < sy.count)
        for (int32_t i = i0; i < i1; i += 4)
          __builtin_prefetch(row + width + i, 1);
      for (int32_t i = i0; i < i1; ++i) {
        const char *p = frow + i * g.s0;
        const uint64_t alpha = dRGB16Word(p, 3);
        HiResPixel &o = row[i];
        if (k == 0) {
          for (int c = 0; c < 3; ++c)
            SatAdd(o[c], alpha * dRGB16Word(p, c));
          SatAdd(o.w, alpha * 256);
        } else {
          const uint64_t q = static_cast<uint64_t>(k) * alpha;
          for (int c = 0; c < 3; ++c)
            SatAdd(o[c], (q * dRGB16Word(p, c)) >> 8);
          SatAdd(o.w, q);
        }
      }
    });
    ++frames;
    return true;
  }
  FrameSampler fs;
  fs.Setup(a, scale, false);
  fs.option = (samplingOption == 1 && scale <= 1.0) ? 0 : samplingOption;
  fs.frame.Init(pixelsOfFrame);
  fs.SetFramePosition(a.dx / 256.0, a.dy / 256.0);
  UseRowMajorFrame(*this, fs, pixelsOfFrame);
  fs.SetWorkingCentre(centreX, centreY, true);
  const int m = includeEdges ? 1 : 7;
  const double gain = a.preamp;
  WalkSampled(*this, fs, PerPixelWalk(a, fs), m, [&](size_t i, const SamplePos &p) {
    int64_t s[4];
    fs.SampleWeightedAt(p, s, gain);
    HiResPixel &o = pixels[i];
    for (int c = 0; c < 4; ++c)
      SatAdd(o[c], static_cast<uint64_t>(std::max<int64_t>(s[c], 0)));
    return 0;
  });
  ++frames;
  return true;
}

// ---- adding with correction -------------------------------------------------------------------

namespace {

bool AddWholePixel(WorkImage &wi, ImageFileIter &frame, Arry *pix, const ImageAlignment &a,
                   CorrIter &corr, uint16_t limit, double g, int32_t k, RejectionController &rc) {
  // Whole pixels are added as three channels, widened before the parallel loops.
  wi.Pixels();
  PixelGrid grid;
  grid.Init(pix);
  Arr2DIter fc;
  fc.Init(pix);
  if (corr.mode && !corr.FitsCursor(fc)) {
    frame.SetError(kCorrSizeText);
    return false;
  }
  Span sx, sy;
  if (!Overlap(a.dx, grid.width, wi.centreX, wi.Width(), sx) ||
      !Overlap(a.dy, grid.height, wi.centreY, wi.Height(), sy))
    return true;
  RowDecoder &dec = wi.decoder;
  if (dec.mode & RdPlainRGB) {
    const int K = (corr.mode ? 1 : 0) + (limit == 0 ? 2 : 0) + (k != 0 ? 4 : 0);
    const int32_t lim = K == 4 ? static_cast<int32_t>(limit / g) : limit;
    const CorrAccess ca(corr);
    kWholeLoops[K](wi, grid, ca, sx, sy, lim, k);
    ++wi.frames;
    return true;
  }
  // Bayer input, decoded row by row in a three-row window.
  const bool rawSites = dec.interpolation == 0;
  HiResChannelSum *acc = nullptr;
  if (rawSites) {
    if (limit) {
      acc = wi.PrepareClipBuffer(false);
      ++wi.clipFrames;
    } else {
      dec.AddCoverage(a.dx / 256.0, a.dy / 256.0);
    }
  }
  dec.mode = static_cast<uint8_t>((dec.mode & ~(RdInputMask | RdStreaming)) | RdInput16);
  dec.stream = nullptr;
  dec.level = static_cast<uint32_t>(std::trunc(g * 256.0));
  CorrIter *cp = corr.mode ? &corr : nullptr;
  dec.StartAt(fc, cp, sy.frame, sx.frame, sx.count);
  (void)rc;
  for (int32_t j = 0; j < sy.count; ++j) {
    const int32_t y = sy.work + j;
    dec.column = static_cast<uint32_t>(sx.frame);
    for (int32_t i = 0; i < sx.count; ++i, ++dec.column) {
      const int32_t x = sx.work + i;
      if (acc) {
        const int32_t v = dec.cur[dec.column];
        if (v <= limit) {
          const int ch = dec.SiteChannel(dec.column);
          HiResChannelSum &s = acc[size_t(y) * wi.Width() + x];
          s.sum[ch] += v;
          s.weight[ch] += 256;
        }
        continue;
      }
      dec.DecodePixel();
      const int32_t v[3] = {dec.out0, dec.out1, dec.out2};
      if (limit && !WithinLimit(v, limit))
        continue;
      AddPlain(wi.At(x, y), v);
    }
    if (j + 1 < sy.count && !dec.NextRow(fc, cp))
      break;
  }
  ++wi.frames;
  return true;
}

template <RejectionRules R, class Ref>
int64_t SampleIntoGreyClip(WorkImage &wi, const FrameSampler &fs, bool perPixel, int m,
                           int32_t limit, RejectionController &rc, Ref *ref) {
  HiResGreySum *grey = wi.greyClip.get();
  return WalkSamples(
      wi, fs, perPixel, m,
      [&](size_t i, const int32_t *s) {
        if (limit && s[0] > limit)
          return 0;
        return rc.GreyRule<R>(ref[i], grey[i], s[0], i);
      },
      [&](size_t i0, const int32_t *s, const uint8_t *inside, int32_t n) {
        return rc.GreyRun<R>(ref, grey, i0, s, FrameSampler::kSampleStride, inside, n, limit);
      });
}

template <RejectionRules R>
int64_t SampleIntoClip(WorkImage &wi, const FrameSampler &fs, bool perPixel, int m, bool bayer,
                       int32_t limit, RejectionController &rc) {
  if (wi.greyClip)
    return wi.WithSums([&](const auto sums) {
      return SampleIntoGreyClip<R>(wi, fs, perPixel, m, limit, rc, sums.sums);
    });
  HiResPixel *ref = wi.Pixels();
  HiResChannelSum *acc = wi.clip.get();
  const int px = wi.decoder.phaseX & 1, py = wi.decoder.phaseY & 1;
  if (bayer)
    return WalkSampled(wi, fs, perPixel, m, [&](size_t i, const SamplePos &p) {
      int32_t s[6];
      fs.SampleBayerAt(p, s, px, py);
      if (limit && !WithinLimit(s, limit))
        return 0;
      return rc.BayerRule<R>(ref[i], acc[i], s, i);
    });
  const bool vector = FrameSampler::VectorKernels();
  return WalkSamples(
      wi, fs, perPixel, m,
      [&](size_t i, const int32_t *s) {
        if (limit && !WithinLimit(s, limit))
          return 0;
        return rc.RecordRule<R>(ref[i], acc[i], s, i);
      },
      [&](size_t i0, const int32_t *s, const uint8_t *inside, int32_t n) {
        return rc.RecordRun<R>(ref, acc, i0, s, FrameSampler::kSampleStride, inside, n, limit,
                               vector);
      });
}

bool AddSampled(WorkImage &wi, ImageFileIter &frame, const ImageAlignment &a, CorrIter &corr,
                uint16_t limit, double g, bool prepared, RejectionController &rc) {
  RowDecoder &dec = wi.decoder;
  const bool plain = (dec.mode & RdPlainRGB) != 0;
  const bool rawBayer = !plain && dec.interpolation == 0;
  FrameSampler fs;
  fs.Setup(a, wi.scale, rawBayer);
  int32_t gw = 0, gh = 0;
  // A grey plane stays one: the plain sampling takes it as it is, the decoding reads it.
  if (!frame.GreyPlane(gw, gh) && !FramePixels(frame)) {
    frame.SetError(kTooLittleMemoryText);
    return false;
  }
  const uint32_t level = static_cast<uint32_t>(std::trunc(g * 256.0));
  bool ok = true;
  if (plain) {
    ok = prepared || PrepareSampledFrame(frame, a, corr);
  } else if (rawBayer && fs.Shrinks()) {
    dec.interpolation = 1;
    dec.level = level;
    ok = DecodeFrameInPlace(frame, dec, corr);
    if (ok)
      dec.interpolation = 0;
  } else if (prepared) {
    dec.level = level;
  } else {
    ok = DecodeSampledFrame(frame, a, dec, corr);
  }
  fs.isSigned = corr.mode && corr.keepSign;
  // Samples with signs take the signed formula of dRGB16 pixels.
  char *plane =
      ok && plain && !fs.isSigned ? reinterpret_cast<char *>(frame.GreyPlane(gw, gh)) : nullptr;
  Arry *pix = ok && !plane ? FramePixels(frame) : nullptr;
  if (!plane && !pix) {
    if (!frame.HasMessage())
      frame.SetError(kTooLittleMemoryText);
    return false;
  }
  if (plane) {
    fs.frame.InitRaw(plane, static_cast<uint32_t>(gw), static_cast<uint32_t>(gh), 2,
                     2 * int64_t{gw});
    fs.grey = 1;
    // Grey planes are sampled as they are: the copy made for a colour frame (the master's) goes.
    wi.frameCopy.reset();
    wi.frameCopySize = 0;
  } else {
    fs.frame.Init(pix);
  }
  const bool snapOff = rawBayer ? wi.scale <= 2.0 : wi.scale <= 1.0;
  fs.option = (wi.samplingOption == 1 && snapOff) ? 0 : wi.samplingOption;
  fs.SetFramePosition(a.dx / 256.0, a.dy / 256.0);
  if (pix)
    UseRowMajorFrame(wi, fs, pix);
  fs.SetWorkingCentre(wi.centreX, wi.centreY, true);
  const int m = wi.includeEdges ? 1 : 7;
  const bool perPixel = PerPixelWalk(a, fs);
  const int32_t lim = limit;

  bool toClip = wi.clipping != 0;
  bool bayerSamples = false;
  if (rawBayer) {
    if (!wi.clipping && wi.unscaled && a.angle == 0 && a.scale == 1.0f && fs.polyType == 0) {
      dec.AddCoverage(a.dx / 256.0, a.dy / 256.0);
    } else {
      toClip = true;
      bayerSamples = true;
    }
  }
  if (toClip) {
    // A grey plane gives three equal values: grey sums take them as one. So does a frame of
    // three equal channels (one read without the planes) while the sums are still grey.
    const bool grey = plane || (wi.greyClip && pix && plain && !fs.isSigned && ChannelsEqual(*pix));
    wi.PrepareClipBuffer(grey && !bayerSamples);
    ++wi.clipFrames;
    int64_t n = 0;
    switch (rc.rules) {
    case RulesUpper:
      n = SampleIntoClip<RulesUpper>(wi, fs, perPixel, m, bayerSamples, lim, rc);
      break;
    case RulesBothSides:
      n = SampleIntoClip<RulesBothSides>(wi, fs, perPixel, m, bayerSamples, lim, rc);
      break;
    case RulesSigmaStats:
      n = SampleIntoClip<RulesSigmaStats>(wi, fs, perPixel, m, bayerSamples, lim, rc);
      break;
    default:
      n = SampleIntoClip<RulesNone>(wi, fs, perPixel, m, bayerSamples, lim, rc);
      break;
    }
    rc.rejected += static_cast<int32_t>(n);
  } else {
    // Grey sums take a grey plane (three equal values) as one; any other frame widens them.
    if (wi.GreySums() && !(plane || (pix && plain && !fs.isSigned && ChannelsEqual(*pix))))
      wi.WidenSums();
    wi.WithSums([&](const auto sums) {
      const auto px = sums.sums;
      const auto add = [&](size_t i, const int32_t *s) {
        if (!lim || WithinLimit(s, lim))
          AddPlain(px[i], s);
        return 0;
      };
      WalkSamples(wi, fs, perPixel, m, add,
                  [&](size_t i0, const int32_t *s, const uint8_t *inside, int32_t n) {
                    for (int32_t k = 0; k < n; ++k)
                      if (inside[k])
                        add(i0 + k, s + FrameSampler::kSampleStride * k);
                    return 0;
                  });
    });
  }
  ++wi.frames;
  return true;
}

} // namespace

namespace {

bool AddsWholePixels(const WorkImage &wi, const ImageAlignment &a) {
  return wi.unscaled && !wi.clipping && a.IsWholePixelShift();
}

} // namespace

bool PreparesBeforeSampling(const WorkImage &wi, const ImageAlignment &a) {
  return (wi.decoder.mode & RdPlainRGB) && !AddsWholePixels(wi, a);
}

bool DecodesBeforeSampling(const WorkImage &wi, const ImageAlignment &a) {
  const RowDecoder &d = wi.decoder;
  return !(d.mode & RdPlainRGB) && d.interpolation != 0 && !AddsWholePixels(wi, a);
}

bool DecodeSampledFrame(ImageFileIter &frame, const ImageAlignment &a, RowDecoder &decoder,
                        CorrIter &corr) {
  decoder.level = static_cast<uint32_t>(std::trunc(a.preamp * 256.0));
  return DecodeFrameInPlace(frame, decoder, corr);
}

bool PrepareSampledFrame(ImageFileIter &frame, const ImageAlignment &a, CorrIter &corr) {
  if (!ApplyFrameGain(frame, GainFactor(a.preamp)))
    return false;
  if (!corr.mode)
    return true;
  switch (CalibrateGreyPlane(frame, corr)) {
  case GreyCalibration::Done:
    return true;
  case GreyCalibration::Failed:
    return false;
  default:
    break;
  }
  // Channel by channel: a grey plane becomes three equal channels first, laid out as it is.
  int32_t w, h;
  if (frame.GreyPlane(w, h) && !frame.GetArray())
    return false;
  return ApplyCalibration(frame, &corr);
}

bool AddFrameCorrected(WorkImage &wi, ImageFileIter &frame, const ImageAlignment &a, CorrIter &corr,
                       uint16_t limit, RejectionController &rc, bool prepared) {
  const double g = a.preamp;
  // A gain of 0 would divide the limit by zero and blank the frame: refused.
  if (!(g != 0.0) || !std::isfinite(g)) {
    frame.SetError(kZeroGainText);
    return false;
  }
  if (!wi.HasSums()) {
    frame.SetError(kTooLittleMemoryText);
    return false;
  }
  const int32_t k = GainFactor(g);
  if (corr.mode && corr.keepSign)
    wi.isSigned = 1;
  wi.ResetIter();
  if (AddsWholePixels(wi, a)) {
    Arry *pix = FramePixels(frame);
    if (!pix) {
      frame.SetError(kTooLittleMemoryText);
      return false;
    }
    return AddWholePixel(wi, frame, pix, a, corr, limit, g, k, rc);
  }
  return AddSampled(wi, frame, a, corr, limit, g, prepared, rc);
}

// ---- One image through a transform array ----

namespace {

// Terms of the transform basis up to the kind's order: 1, x, y, x², xy, y², x·r², y·r².
int BasisTerms(int32_t order) { return order >= 3 ? 8 : order == 2 ? 6 : 3; }
void Basis(double x, double y, double *b) {
  const double r2 = x * x + y * y;
  const double v[8] = {1, x, y, x * x, x * y, y * y, x * r2, y * r2};
  std::copy(v, v + 8, b);
}

// Solves the normal equations of a small least-squares fit; false when singular.
bool SolveSmall(std::vector<double> &m, std::vector<double> &rhs, int n) {
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(m[r * n + c]) > std::fabs(m[pivot * n + c]))
        pivot = r;
    if (std::fabs(m[pivot * n + c]) < 1e-300)
      return false;
    for (int k = 0; k < n; ++k)
      std::swap(m[c * n + k], m[pivot * n + k]);
    std::swap(rhs[c], rhs[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == c)
        continue;
      const double f = m[r * n + c] / m[c * n + c];
      for (int k = c; k < n; ++k)
        m[r * n + k] -= f * m[c * n + k];
      rhs[r] -= f * rhs[c];
    }
  }
  for (int c = 0; c < n; ++c)
    rhs[c] /= m[c * n + c];
  return true;
}

// The transform of table coordinates (absolute, rows from the top) in the alignment's own
// frame (centre-relative, rows from the bottom) for an image of w x h. The basis is closed under
// moves and reflections, so a fit over a grid of points gives the exact coefficients.
bool ToCentreRelative(PolyTransform &t, int32_t w, int32_t h) {
  if (t.order < PolyTransform::KindLinear || t.order > PolyTransform::KindCubic)
    return false;
  const double cx = w / 2, cy = h / 2;
  const int n = BasisTerms(t.order);
  std::vector<double> m(static_cast<size_t>(n) * n, 0.0), bx(n, 0.0), by(n, 0.0);
  const double spanX = std::max(2.0, w / 2.0), spanY = std::max(2.0, h / 2.0);
  for (int i = -3; i <= 3; ++i)
    for (int j = -3; j <= 3; ++j) {
      const double u = spanX * i / 3, v = spanY * j / 3;
      double x = u + cx, y = (h - 1) - (v + cy);
      t.Apply(x, y, t.order);
      const double u2 = x - cx, v2 = (h - 1) - y - cy;
      double b[8];
      Basis(u, v, b);
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
          m[r * n + c] += b[r] * b[c];
        bx[r] += b[r] * u2;
        by[r] += b[r] * v2;
      }
    }
  std::vector<double> m2 = m;
  if (!SolveSmall(m, bx, n) || !SolveSmall(m2, by, n))
    return false;
  for (int k = 0; k < 8; ++k) {
    t.cx[k] = k < n ? bx[k] : 0;
    t.cy[k] = k < n ? by[k] : 0;
  }
  return true;
}

} // namespace

int TransformImageByArray(Arry &result, const Arry *source, const Arry &transform, int32_t flags) {
  if (!source || source->Rank() != 2 || !source->Data() || source->ElementSize() != 8)
    return 255;
  const int32_t w = static_cast<int32_t>(source->DimSize(0));
  const int32_t h = static_cast<int32_t>(source->DimSize(1));
  ImageAlignment a;
  a.FromArray(transform, (flags & 2) != 0);
  if (!(flags & 1)) {
    PolyTransform t = a.transform;
    if (t.order == 0) {
      t.SetLinear(a.dx / 256.0, a.dy / 256.0, a.scale, a.angle);
      t.order = PolyTransform::KindLinear;
    }
    if (ToCentreRelative(t, w, h))
      a.SetTransform(t);
  }
  WorkImage wi;
  wi.Allocate(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1.0);
  wi.Clear(false);
  // The source stays the caller's: the iterator works on a shared view.
  Arry view;
  view.Assign(*source, Arry::CopyShare);
  ImageFileIter frame(&view);
  if (!wi.AddFrame(frame, a))
    return 254;
  Arry made;
  wi.StoreScaled(0, 1.0, &made);
  result.Swap(made);
  return 0;
}

const char *ScaleImage(const Arry &source, Arry &target, double factor) {
  static const char *const kFailed = "Fehler bei der Skalierung des Bildes";
  Arr2DIter in;
  if (source.Rank() != 2 || source.ElementSize() != 8 || !(factor > 0) || !in.Init(&source))
    return kFailed;
  const int64_t w = in.cursor[0].count, h = in.cursor[1].count;
  const double inverse = 1.0 / factor;
  const double d = std::floor(inverse + 1e-8);
  if (!(d > 0 && d < 65536.0 && std::fabs(inverse - d) < 1e-8)) {
    // Any other factor: the source added once, unmoved, into a working image of that scale.
    // The small excess keeps a size such as 3001 x 1.99933 from rounding down a pixel.
    const double scale = factor + 1e-10;
    if (!(std::floor(w * scale) >= 1 && std::floor(h * scale) >= 1 && w * scale < 1e6 &&
          h * scale < 1e6))
      return kFailed;
    try {
      WorkImage wi;
      wi.Allocate(static_cast<uint32_t>(w), static_cast<uint32_t>(h), scale);
      wi.Clear(false);
      Arry view;
      view.Assign(source, Arry::CopyShare);
      ImageFileIter frame(&view);
      if (!wi.AddFrame(frame, ImageAlignment{}))
        return kFailed;
      Arry made;
      wi.StoreScaled(0, 1.0, &made);
      target.Swap(made);
    } catch (const std::bad_alloc &) {
      return "Nicht ausreichend Speicher verfügbar!";
    }
    return nullptr;
  }
  const int64_t n = std::min<int64_t>({static_cast<int64_t>(d), w, h});
  try {
    CreateRGB16Image(target, static_cast<uint32_t>(w / n), static_cast<uint32_t>(h / n));
  } catch (...) {
    return "Nicht ausreichend Speicher verfügbar!";
  }
  const bool keepTag = !ImageHasAlpha(source);
  const int64_t sx = in.cursor[0].step, sy = in.cursor[1].step;
  Arr2DIter out;
  out.Init(&target);
  // Columns are contiguous in x-first images: x outside, y inside.
  for (int64_t tx = 0; tx < w / n; ++tx)
    for (int64_t ty = 0; ty < h / n; ++ty) {
      uint64_t sums[4] = {};
      for (int64_t x = tx * n; x < (tx + 1) * n; ++x)
        for (int64_t y = ty * n; y < (ty + 1) * n; ++y)
          for (int k = 0; k < 4; ++k)
            sums[k] += dRGB16Word(in.address + y * sy + x * sx, k);
      char *p = out.Seek(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
      for (int k = 0; k < 4; ++k)
        SetdRGB16Word(p, k, static_cast<uint16_t>(sums[k] / (n * n)));
      if (keepTag)
        SetdRGB16Word(p, 3, dRGB16PlainTag);
    }
  return nullptr;
}
