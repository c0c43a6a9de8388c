#pragma once
// Gradation curves and the tables the renderer applies per pixel: the cached gradation table of
// an image window and the per-channel level tables built for each render.

#include <cstdint>
#include <memory>

class Arry;
class DecodeSettings;

// A gradation formula prepared from the settings; Value gives 0..65535 for x in 0..1 (unclamped).
struct GradationCurve {
  int kind = 1; // -1: the sinh branch of the asinh kind
  double parameter = 1.0;
  double c1 = 0.0, c2 = 0.0;

  void Prepare(const DecodeSettings &settings);
  double Value(double x) const;
};

// The stretch factor 1 / EdgeCompression from a stored value, limited to 1..1000.
uint16_t EffectiveEdgeCompression(uint16_t stored);

// table[i] for count entries at x = i * step: the curve, stretched over StretchLow..StretchHigh.
void FillGradationTable(uint16_t *table, int32_t count, double step,
                        const DecodeSettings &settings);
// The free curve of the settings over 2^bits entries; kind 3 linear, kind 4 spline (linear with
// fewer than 4 points). False without support points.
bool FillFreeGradation(uint16_t *table, int bits, const Arry &x, const Arry &y, int kind);

// 0 when gain <= 0 or i + offset < 1, else min(65535, trunc(gain * (i + offset))).
void FillLevelTable(uint16_t *table, int32_t offset, double gain);
// inner[i] = outer[inner[i]] for all 65,536 entries.
void ComposeTables(const uint16_t *outer, uint16_t *inner);

// The gradation table of one image window, rebuilt only when its key changes.
class GradationLut {
public:
  explicit GradationLut(int32_t count = 65536) : count_(count) {}
  // True when a table is active after the update.
  bool Update(const DecodeSettings *settings);
  const uint16_t *Table() const { return table_.get(); }
  int32_t Count() const { return count_; }
  // How often the table was filled (a cached key costs nothing).
  int32_t Fills() const { return fills_; }

private:
  struct Key {
    double gamma = 1.0;
    int64_t low = 0, high = 0;
    uint16_t edge = 0;
    int16_t kind = 1;
    bool valid = true;
    bool operator==(const Key &) const = default;
  };
  void ResetKey() { key_ = Key(); }

  int32_t count_;
  std::unique_ptr<uint16_t[]> table_;
  Key key_;
  int32_t fills_ = 0;
};
