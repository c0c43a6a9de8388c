// The six extra data channels of a curve (error bars or vector components per dimension and
// side) and the error extents that widen a curve's data range.

#include "diagram/curve.h"

#include "diagram/array_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// An array without dimensions or without elements counts as absent, just like a null pointer.
bool HasData(const Arry *a) { return a && a->Dims() && a->Count() > 0; }
// Takes a slot, not a channel number. Odd slots go off and even ones defer to their odd partner,
// so a cleared pair shows nothing on either side.
int16_t ClearedMode(int channel) { return (channel & 1) ? ChannelOff : ChannelOpposite; }
} // namespace

// Maps a channel number as a diagram of dimension dim counts it to a slot in channels, or -1 when
// there is none. A kind 3 curve in 2-D takes its second pair from the third, so 3 becomes 5. A
// kind 2 curve in 3-D does the reverse: 5 becomes 3, and 2 and 3 have no slot. ChannelArraySlot
// then gives the final position.
int Curve::ChannelIndex(int channel, int dim) const {
  if (channel < 0 || channel >= kChannels)
    return -1;
  int c = channel;
  if (dim == 2 && kind == 3 && (c == 2 || c == 3))
    c += 2;
  else if (dim == 3 && kind == 2) {
    if (c == 2 || c == 3)
      return -1;
    if (c >= 4)
      c -= 2;
  }
  return ChannelArraySlot(c);
}

int16_t Curve::ChannelMode(int channel, int dim) const {
  const int c = ChannelIndex(channel, dim);
  return c < 0 ? int16_t{0} : channels[c].mode;
}

int16_t Curve::ChannelModeRaw(int channel) const {
  return channel < 0 || channel >= kChannels ? int16_t{0}
                                             : channels[ChannelArraySlot(channel)].mode;
}

void Curve::SetChannelMode(int channel, int16_t mode) {
  if (channel >= 0 && channel < kChannels)
    channels[ChannelArraySlot(channel)].mode = mode;
}

double Curve::ChannelValue(int channel, int dim) const {
  const int c = ChannelIndex(channel, dim);
  return c < 0 ? 0 : channels[c].value;
}

double *Curve::ChannelValuePtr(int channel) {
  return channel < 0 || channel >= kChannels ? nullptr : &channels[ChannelArraySlot(channel)].value;
}

// A negative errorMode switches all errors off. An opposite mode is followed one step to the
// partner slot, so the answer depends on the mode that really supplies the errors.
bool Curve::HasErrors(int channel, int dim) const {
  if (errorMode < 0)
    return false;
  const int c = ChannelIndex(channel, dim);
  if (c < 0)
    return false;
  int16_t mode = channels[c].mode;
  if (mode == ChannelOpposite)
    mode = channels[c ^ 1].mode;
  return mode >= ChannelAbsolute && mode <= ChannelArray;
}

// The result stays in the caller's numbering and is not a slot: channel 4 gives 5 when its slot
// defers to the partner, otherwise 4.
int Curve::ChannelSide(int channel, int dim) const {
  const int c = ChannelIndex(channel, dim);
  return (c >= 0 && channels[c].mode == ChannelOpposite) ? channel ^ 1 : channel;
}

bool Curve::GetChannelArray(Arry &out, int channel, int dim) {
  const int c = ChannelIndex(channel, dim);
  if (c < 0 || channels[c].mode != ChannelArray || !HasData(channels[c].array.get()))
    return false;
  const Arry &a = *channels[c].array;
  // Errors stored as a grid are cut by the same section as the values, which keeps both paired.
  if (dim == 2 && a.Rank() == 2)
    return Section(out, a);
  if (dim == 3 && kind == 3 && swap && a.Rank() == 2) {
    out = Arry(a, ArrDouble, 0);
    out.Transpose();
    return true;
  }
  // Gives the errors the shape that GetCoordinates3D gives the values: 5 errors become 5 x 1, or 1
  // x 5 when swapped.
  if (dim == 3 && kind == 2 && channel >= 4) {
    out = Arry(a, ArrDouble, 0);
    const uint32_t n = out.Count();
    const uint32_t counts[2] = {swap ? 1u : n, swap ? n : 1u};
    out.Redim(2, counts);
    return true;
  }
  out = Arry(a, a.Type(), Arry::CopyShare);
  return true;
}

void Curve::ClearChannel(int channel) {
  if (channel < 0 || channel >= kChannels)
    return;
  const int c = ChannelArraySlot(channel);
  channels[c].array.reset();
  channels[c].mode = ClearedMode(c);
}

void Curve::ClearChannels() {
  for (int c = 0; c < kChannels; ++c) {
    channels[c].array.reset();
    channels[c].mode = ClearedMode(c);
  }
}

// Owns array from the first line on, so it is freed even when the channel is out of range. With
// asArrayMode the mode follows the array, off for null; without it the former mode survives, which
// is why it is saved before ClearChannel overwrites it.
void Curve::SetChannelArray(int channel, Arry *array, bool asArrayMode) {
  std::unique_ptr<Arry> owned(array);
  if (channel < 0 || channel >= kChannels)
    return;
  const int c = ChannelArraySlot(channel);
  const int16_t former = channels[c].mode;
  ClearChannel(channel);
  channels[c].array = std::move(owned);
  if (asArrayMode)
    channels[c].mode = channels[c].array ? int16_t{ChannelArray} : int16_t{ChannelOff};
  else
    channels[c].mode = former;
}

void Curve::SetChannelValues(int channel, const double *values, uint32_t count, bool asArrayMode) {
  Arry *copy = nullptr;
  if (values && count) {
    copy = new Arry;
    std::memcpy(NewDoubles(*copy, count), values, sizeof(double) * count);
  }
  SetChannelArray(channel, copy, asArrayMode);
}

// Swaps the array only; mode and value stay, and an out-of-range channel just frees the array.
void Curve::ReplaceChannelArray(int channel, Arry *array) {
  std::unique_ptr<Arry> owned(array);
  if (channel >= 0 && channel < kChannels)
    channels[ChannelArraySlot(channel)].array = std::move(owned);
}

void Curve::CopyChannels(const Curve &other, bool share) {
  ClearChannels();
  for (int c = 0; c < kChannels; ++c) {
    const CurveChannel &from = other.channels[c];
    if (from.array && from.array->Dims()) {
      channels[c].array = std::make_unique<Arry>(
          *from.array, share ? from.array->Type() : ArrDouble, share ? Arry::CopyShare : 0u);
      channels[c].mode = ChannelArray;
    }
    // Comes after the array branch so that a source holding an array under another mode passes on
    // both, with its own mode winning. A source in array mode without data leaves the slot
    // cleared.
    if (from.mode != ChannelArray) {
      channels[c].value = from.value;
      channels[c].mode = from.mode;
    }
  }
}

// Bits 0 to 3 count the filled slots and bit 4 + c marks slot c: slots 1 and 3 filled give 0x20 +
// 0x80 + 2 = 0xA2.
uint16_t Curve::ChannelSummary() const {
  uint16_t bits = 0, count = 0;
  for (int c = 0; c < kChannels; ++c)
    if (channels[c].array && channels[c].array->Dims()) {
      bits = static_cast<uint16_t>(bits | (1u << (4 + c)));
      ++count;
    }
  return static_cast<uint16_t>(bits | count);
}

void Curve::StoreChannelDescriptors() {
  for (int c = 0; c < kChannels; ++c) {
    blockChannelValue[c] = channels[c].value;
    blockChannelMode[c] = channels[c].mode;
  }
}

void Curve::LoadChannelDescriptors() {
  for (int c = 0; c < kChannels; ++c) {
    channels[c].value = blockChannelValue[c];
    channels[c].mode = blockChannelMode[c];
  }
}

// ---- error extents -------------------------------------------------------------

void Curve::ApplyErrorExtent(int dimension, bool plus, Arry &values, int diagramDim) {
  const bool vectors = errorMode > 0;
  // Vectors have one component per dimension, kept in the odd channel, so both sides read it. For
  // dimension 1 error bars use 2 and 3, vectors 3 twice.
  const int channel = 2 * dimension + ((plus || vectors) ? 1 : 0);
  int c = ChannelIndex(channel, diagramDim);
  if (c < 0)
    return;
  if (channels[c].mode == ChannelOpposite)
    c ^= 1;
  const int16_t mode = channels[c].mode;
  const double m = channels[c].value;
  if (mode < ChannelAbsolute || mode > ChannelArray || !values.Dims())
    return;
  // Private doubles to work on.
  values = Arry(values, ArrDouble, 0);
  const uint32_t n = values.Count();
  auto *v = reinterpret_cast<double *>(values.FirstElementPtr());
  if (mode == ChannelAbsolute) {
    // A vector widens only the side it points to: -2 moves the lower end and leaves the upper one
    // alone.
    if (vectors && (m >= 0) != plus)
      return;
    const double d = vectors ? m : (plus ? m : -m);
    for (uint32_t i = 0; i < n; ++i)
      v[i] += d;
    return;
  }
  if (mode == ChannelRelative) {
    for (uint32_t i = 0; i < n; ++i) {
      if (vectors) {
        const double w = v[i] * (1 + m);
        v[i] = plus ? std::max(v[i], w) : std::min(v[i], w);
      } else {
        // The absolute value keeps plus pointing upwards for negative data: -10 with 0.1 becomes
        // -9, not -11.
        v[i] += (plus ? m : -m) * std::fabs(v[i]);
      }
    }
    return;
  }
  const Arry *e = channels[c].array.get();
  if (!HasData(e))
    return;
  // Clamping at 0 keeps an error of the wrong sign, or a NaN, from moving the value.
  auto apply = [&](double &x, double lowest, double highest) {
    if (vectors)
      x += plus ? std::max(0.0, highest) : std::min(0.0, lowest);
    else
      x += plus ? std::max(0.0, highest) : -std::max(0.0, highest);
  };
  if (diagramDim == kind && e->Rank() == 2 && values.Rank() == 1) {
    // One row of errors per value (transposed for the Y dimension).
    Arry rows(*e, ArrDouble, 0);
    if (dimension == 1) {
      rows.Transpose();
      // The raw pointer below steps by len, so the transposed rows must first be laid out
      // compactly again.
      rows = Arry(rows, ArrDouble, 0);
    }
    const uint32_t r = rows.DimSize(0), len = rows.DimSize(1);
    const auto *p = reinterpret_cast<const double *>(rows.FirstElementPtr());
    for (uint32_t i = 0; i < n && i < r; ++i) {
      double lo = p[static_cast<uint64_t>(i) * len], hi = lo;
      for (uint32_t k = 1; k < len; ++k) {
        lo = std::min(lo, p[static_cast<uint64_t>(i) * len + k]);
        hi = std::max(hi, p[static_cast<uint64_t>(i) * len + k]);
      }
      apply(v[i], lo, hi);
    }
    return;
  }
  Arry shaped;
  if (diagramDim == kind)
    shaped = Arry(*e, ArrDouble, 0);
  else if (!GetChannelArray(shaped, channel, diagramDim))
    return;
  DoubleValues ev(shaped);
  // Values beyond the end of a shorter error array stay as they are.
  const uint32_t count = std::min(n, ev.Count());
  for (uint32_t i = 0; i < count; ++i)
    apply(v[i], ev[i], ev[i]);
}
