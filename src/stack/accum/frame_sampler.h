#pragma once
// Maps a working-image pixel into a frame through the frame's alignment and the working scale,
// decides how much of the frame covers it and computes a sample: plain (three channels), Bayer
// (each photosite into its own channel, with per-channel weights), alpha-weighted, or nearest.
// A working pixel is a square of 1/s frame pixels (s = working scale x alignment scale): an
// enlarging sampler touches at most four frame pixels, a plain shift interpolates bilinearly and
// a shrinking one averages the covered area. Weights and fractions are in 1/256.
//
// The positioning entry points that take a SamplePos are const, so the adding loops can run
// rows in parallel; the member forms (Position, Sample, ...) keep the last position as state.

#include "base/array/arr_iter.h"
#include "image/geometry/image_alignment.h"

#include <cstdint>
#include <cstring>

struct ImageAlignment;

// One axis of a sample position.
struct SampleAxis {
  int32_t size = 0;        // frame size along the axis
  int32_t first = 0;       // first frame pixel
  int32_t fraction = 0;    // plain and enlarge: 1/256 of the next pixel; shrink: weight of the last
  int32_t firstWeight = 0; // shrink: weight of the first pixel; translation: the fixed fraction
  int32_t fullCount = 0;   // shrink: fully covered pixels between first and last
};

struct SamplePos {
  SampleAxis x, y;
};

class FrameSampler {
public:
  enum Kind : int32_t {
    KindTranslation0 = 0, // 0..3: translation with integer offsets and fixed fractions
    KindTranslation = 4,  // before preparation
    KindPolynomial = 5,
    KindScale = 7,
    KindRotation = 8,
  };

  double m[8] = {1, 0, 0, 0, 1, 0, 0, 0};
  double inverseScale = 1.0;
  double centreX = 0, centreY = 0;
  double X0 = 0, Y0 = 0;
  int32_t kind = KindTranslation;
  int32_t offsetX = 0, offsetY = 0;
  int32_t mode = 0; // -1 enlarge, 0 plain, n >= 1 shrink
  double footprint = 1.0;
  int32_t areaWeight = 256;
  SamplePos pos;      // the last position of the member forms
  int32_t option = 0; // -1 nearest, 0 normal, 1 snap
  // The polynomial copy: transform type (0 none or similarity, 1 linear, 2, 3, 4), per output
  // coordinate the linear and the higher-order coefficients (constant terms dropped: the shift
  // is X0, Y0).
  int32_t polyType = 0;
  PolyTransform poly;
  Arr2DIter frame; // over the frame's dRGB16 pixels, or the samples of a grey plane
  uint8_t isSigned = 0;
  // The frame is a grey plane (one 16-bit sample per pixel): every sample gives the same three
  // values a dRGB16 pixel of three equal channels gives.
  uint8_t grey = 0;
  int32_t fixedX = 0, fixedY = 0; // fixed fractions of the translation kinds

  void Setup(const ImageAlignment &a, double workScale, bool bayer);
  void SetFramePosition(double dx, double dy);
  void SetWorkingCentre(double cx, double cy, bool prepare);

  static int ModeForScale(double s, bool bayer);
  void SetModeByScale(double s, bool bayer);
  void SetRotationScale(double sin, double cos, double c, bool bayer);
  void CopyTransform(const PolyTransform &t);
  double ScalePolynomial(double s);
  void Prepare();

  // Member forms over the stored position.
  int Position(int x, int y) { return PositionAt(x, y, pos); }
  int RowPosition(int y) { return RowPositionAt(y, pos.y); }
  int ColumnPosition(int x) { return ColumnPositionAt(x, pos.x); }
  bool IsLeftOfFrame(int x) const;
  void Sample(int32_t out[3]) const { SampleAt(pos, out); }
  void SampleBayer(int32_t out[6], int phaseX, int phaseY) const {
    SampleBayerAt(pos, out, phaseX, phaseY);
  }
  void SampleWeighted(int64_t out[4], double gain) const { SampleWeightedAt(pos, out, gain); }

  // Stateless forms.
  int PositionAt(int x, int y, SamplePos &p) const;
  int RowPositionAt(int y, SampleAxis &a) const;
  // The rotation kind's mapping split into the terms of a column and of a row: with
  // (ch, cg) of column x and (rh, rg) of row y, PositionOfPoint(ch + rh, rg + cg) equals
  // PositionAt(x, y) bit for bit (the same operations in the same order).
  bool IsRotation() const { return kind == KindRotation; }
  void RotationColumnTerms(int x, double &h, double &g) const;
  void RotationRowTerms(int y, double &h, double &g) const;
  int PositionOfPoint(double h, double g, SamplePos &p) const;
  // PositionOfPoint's plain case (mode 0) for a point whose four neighbours all lie in the frame,
  // where every axis takes code 7 and the result is 7: true with p set as PositionOfPoint sets
  // it. False (p untouched) for any other point or mode.
  bool InteriorPoint(double h, double g, SamplePos &p) const {
    const int32_t w = FrameWidth(), ht = FrameHeight();
    if (mode != 0 || !(h >= 0.0 && h < w - 1 && g >= 0.0 && g < ht - 1))
      return false;
    // Not negative: truncation is the floor.
    const int32_t fx = static_cast<int32_t>(h), fy = static_cast<int32_t>(g);
    p.x.size = w;
    p.x.first = fx;
    p.x.fraction = static_cast<int32_t>((h - fx) * 256.0);
    p.y.size = ht;
    p.y.first = fy;
    p.y.fraction = static_cast<int32_t>((g - fy) * 256.0);
    return true;
  }
  int ColumnPositionAt(int x, SampleAxis &a) const;
  // A run of n points of the rotation walk, point k at (colH[k] + rh, rg + colG[k]): where
  // InteriorPoint takes point k, out[kSampleStride k ...] receives what SampleAt gives there and
  // inside[k] is 1; elsewhere inside[k] is 0 and the caller positions the point itself. With
  // AVX2 four points at a time, the same operations on the same values, so the same bits.
  static constexpr int kSampleStride = 4;
  void SampleRotationRun(const double *colH, const double *colG, double rh, double rg, int32_t n,
                         int32_t *out, uint8_t *inside) const;
  // The same for a run of n points of an axis-aligned walk on one row: point k has the column
  // axis (colFirst[k], colFraction[k]) and the row axis row. Here inside[k] is 1 where the
  // plain or enlarging sample reads four pixels of the frame, 0 where the caller samples.
  void SampleAxisRun(const SampleAxis &row, const int32_t *colFirst, const int32_t *colFraction,
                     int32_t n, int32_t *out, uint8_t *inside) const;
  // Whether the vector kernels run where the processor has them; tests turn them off to compare
  // both paths.
  static void UseVectorKernels(bool on);
  static bool VectorKernels();
  // Plain unsigned bilinear samples are inlined into the adding loops; the other kernels are not.
  void SampleAt(const SamplePos &p, int32_t out[3]) const {
    if (mode <= 0 && option >= 0 && !isSigned)
      SampleBilinear(p, out);
    else
      SampleOther(p, out);
  }
  void SampleBayerAt(const SamplePos &p, int32_t out[6], int phaseX, int phaseY) const;
  // Values and weight are 64-bit: alpha-weighted products exceed 32 bits.
  void SampleWeightedAt(const SamplePos &p, int64_t out[4], double gain) const;

  // Reads the frame's pixels from a copy with another layout (same size) from here on.
  void SetPixelLayout(const char *pixel00, int64_t xStep, int64_t yStep) {
    base = pixel00;
    step0 = xStep;
    step1 = yStep;
  }

  bool Shrinks() const { return mode > 0; }
  bool IsAxisAligned() const { return kind <= KindTranslation || kind == KindScale; }
  int32_t FrameWidth() const { return static_cast<int32_t>(frame.cursor[0].count); }
  int32_t FrameHeight() const { return static_cast<int32_t>(frame.cursor[1].count); }

private:
  void SampleOther(const SamplePos &p, int32_t out[3]) const;
  // ((p10 - p00) fx 256 + fy ((p01 - p00) 256 + fx (p11 + p00 - p01 - p10)) + p00 65536) >> 16 with
  // the low 16 bits kept: 32-bit wrapping arithmetic gives exactly those bits.
  void SampleBilinear(const SamplePos &p, int32_t out[3]) const {
    const uint32_t fx = static_cast<uint32_t>(p.x.fraction),
                   fy = static_cast<uint32_t>(p.y.fraction);
    const char *q00 = Pixel(p.x.first, p.y.first);
    const char *q10 = fx ? q00 + step0 : q00;
    const char *q01 = fy ? q00 + step1 : q00;
    const char *q11 = fy ? q10 + step1 : q10;
    if (grey) {
      uint16_t s00, s10, s01, s11;
      std::memcpy(&s00, q00, 2);
      std::memcpy(&s10, q10, 2);
      std::memcpy(&s01, q01, 2);
      std::memcpy(&s11, q11, 2);
      out[0] = out[1] = out[2] = static_cast<int32_t>(Bilinear(s00, s10, s01, s11, fx, fy));
      return;
    }
    uint64_t b00, b10, b01, b11;
    std::memcpy(&b00, q00, 8);
    std::memcpy(&b10, q10, 8);
    std::memcpy(&b01, q01, 8);
    std::memcpy(&b11, q11, 8);
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      const uint32_t p00 = (b00 >> (16 * c)) & 0xFFFF, p10 = (b10 >> (16 * c)) & 0xFFFF,
                     p01 = (b01 >> (16 * c)) & 0xFFFF, p11 = (b11 >> (16 * c)) & 0xFFFF;
      out[c] = static_cast<int32_t>(Bilinear(p00, p10, p01, p11, fx, fy));
    }
  }
  static uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                           uint32_t fy) {
    const uint32_t v = (p10 - p00) * fx * 256 +
                       fy * ((p01 - p00) * 256 + fx * (p11 + p00 - p01 - p10)) + p00 * 65536;
    return v >> 16;
  }
  int AxisCode(double h, SampleAxis &a) const; // shrink, plain, enlarge
  int TranslationCode(int32_t first, int32_t fixed, SampleAxis &a) const;
  void MapPoint(int x, int y, double &h, double &g) const;
  const char *Pixel(int32_t x, int32_t y) const { return base + x * step0 + y * step1; }
  const char *base = nullptr; // the frame's pixel (0, 0)
  int64_t step0 = 0, step1 = 0;
  int32_t Word(const char *p, int c) const;
};
