// Colour values: composing 8- and 16-bit colours, taking channels apart, colour matrices and the
// channel operations on colour arrays. 16-bit colours travel as raw 64-bit patterns throughout.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/colour_channels.h"

#include "script/symbol_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const char *const kBadIndex = "Ungültiger Farbindex!";
const char *const kBadShape = "Alle Felder müssen dieselbe Form und Größe haben!";
const char *const kBadMatrix =
    "Die Transformationsmatrix muss (mindestens) 3x3 Elemente groß sein!";

// x clamped to 0..top and truncated; NaN gives 0.
uint32_t ClampChannel(double x, uint32_t top) {
  // Written as a negated test so that NaN ends here as well. Both range checks must come before
  // the cast, because converting a double outside the range of uint32_t is undefined.
  if (!(x > 0))
    return 0;
  if (x >= top)
    return top;
  return static_cast<uint32_t>(x);
}

// Runs fn over the elements of array as raw doubles and writes them back.
template <class F> void ForEachDouble(Arry &array, F fn) {
  if (!array.Data())
    return;
  // The loop works on a dense copy and calls fn once per element in index order. The channel
  // setters depend on that order, since their lambdas step through a second array with src[i++].
  auto copy = DenseDoubles(array);
  double *p = DoublesOf(*copy);
  for (uint32_t i = 0, n = copy->Count(); i < n; ++i)
    p[i] = fn(p[i]);
  // An array of another element type is replaced by the double copy, so the results are not
  // converted back to the old type.
  if (array.Type() == ArrDouble)
    array.SetValues(*copy);
  else
    ReplaceContents(array, *copy);
}

int ChannelIndexArg(const ScriptValue &v) {
  // Checked ahead of RequireNumeric so that a missing index is reported as a bad colour index.
  if (v.kind == SvMissing)
    BuiltinFail(kBadIndex);
  RequireNumeric(v);
  const double x = SvNumberOf(v);
  // Accepts -1 up to but not including 4, and NaN fails the negated test. floor then gives -1 for
  // grey or a channel 0 to 3: -0.5 becomes -1 and 3.9 becomes 3.
  if (!(x >= -1 && x < 4))
    BuiltinFail(kBadIndex);
  return static_cast<int>(std::floor(x));
}

} // namespace

ColorValue8 ColorValue8::FromNumber(double x) {
  // packed starts at 0, so NaN, infinities and values too large for int64_t give 0. The step
  // through int64_t matters for unsigned input: 4278190080 becomes 0xFF000000 and is stored as
  // -16777216, with alpha still 255.
  ColorValue8 c;
  // Truncated to 32 bits; values written as unsigned (alpha >= 128) keep their channels too.
  if (std::isfinite(x) && std::fabs(x) < 9.2e18)
    c.packed = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(x)));
  return c;
}

double ColorValue8::Grey() const {
  // Alpha does not count and the result is not rounded: pure red of 255 gives 76.245.
  return 0.299 * Channel(0) + 0.58699 * Channel(1) + 0.114 * Channel(2);
}

double ColorValue16::Grey() const {
  return 0.299 * Channel(0) + 0.58699 * Channel(1) + 0.114 * Channel(2);
}

ColorMatrix::ColorMatrix(const Arry &matrix) {
  // The rank is tested first, so the two dimension sizes are only asked of a 2-D array.
  if (matrix.Rank() != 2 || matrix.DimSize(0) < 3 || matrix.DimSize(1) < 3 || !matrix.Data())
    BuiltinFail(kBadMatrix);
  auto d = DenseDoubles(matrix);
  const double *p = DoublesOf(*d);
  // The real row length is the stride, so a wider matrix still yields its top-left 3 x 3 part:
  // with 4 columns, row 1 starts at p[4].
  const uint32_t row = d->DimSize(1);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Fixed point with 12 fraction bits: 1.0 becomes 4096 and 0.299 becomes 1224. The clamp
      // keeps the cast to int32_t in range, and non-finite coefficients count as 0.
      const double x = p[r * row + c] * 4096;
      m[r][c] =
          std::isfinite(x) ? static_cast<int32_t>(std::clamp(x, -2147483648.0, 2147483647.0)) : 0;
    }
}

namespace {
// 64-bit sums so large coefficients cannot overflow; the result is clamped anyway.
int32_t MatrixRow(const int32_t *m, int64_t r, int64_t g, int64_t b, int32_t top) {
  // Adding 2048, half of 4096, before the shift rounds to the nearest integer: channel 101 with
  // coefficient 0.5 (2048) gives 208896 >> 12 = 51.
  const int64_t s = (r * m[0] + g * m[1] + b * m[2] + 2048) >> 12;
  return static_cast<int32_t>(s < 0 ? 0 : std::min<int64_t>(s, top));
}
} // namespace

ColorValue8 ColorMatrix::Apply(ColorValue8 c) const {
  const int r = c.Channel(0), g = c.Channel(1), b = c.Channel(2);
  ColorValue8 out;
  // Each row result is limited to 255 and so stays within its own byte. Alpha is not carried over
  // and comes out as 0.
  out.packed = MatrixRow(m[0], r, g, b, 255) | MatrixRow(m[1], r, g, b, 255) << 8 |
               MatrixRow(m[2], r, g, b, 255) << 16;
  return out;
}

ColorValue16 ColorMatrix::Apply(ColorValue16 c) const {
  const int r = c.Channel(0), g = c.Channel(1), b = c.Channel(2);
  // Starting from a copy of c keeps channel 3 as it was, since the loop replaces only the first
  // three.
  ColorValue16 out = c;
  for (int i = 0; i < 3; ++i)
    out.SetChannel(i, static_cast<uint32_t>(MatrixRow(m[i], r, g, b, 65535)));
  return out;
}

// With a target of the same shape, only the chosen byte of each colour changes. Otherwise the
// target's contents are replaced by colours made from the values alone.
void SetColorChannel8FromArray(Arry &target, const Arry &values, int channel) {
  if (channel < 0 || channel > 2)
    return;
  auto v = DenseDoubles(values);
  const double *src = DoublesOf(*v);
  if (target.Data() && target.SameShape(values)) {
    uint32_t i = 0;
    const uint32_t shift = 8 * channel;
    ForEachDouble(target, [&](double d) {
      ColorValue8 c = ColorValue8::FromNumber(d);
      // Clears just the selected byte, in unsigned arithmetic; the result goes back through
      // int32_t because 8-bit colours are stored as signed numbers.
      const uint32_t keep = static_cast<uint32_t>(c.packed) & ~(0xFFu << shift);
      return static_cast<double>(static_cast<int32_t>(keep | ClampChannel(src[i++], 255) << shift));
    });
    return;
  }
  // Multiplying moves a value to its channel's place: 200 for channel 1 becomes 51200, which is
  // 200 << 8.
  const double scale = channel == 0 ? 1 : channel == 1 ? 256 : 65536;
  double *p = DoublesOf(*v);
  for (uint32_t i = 0, n = v->Count(); i < n; ++i)
    p[i] *= scale;
  ReplaceContents(target, *v);
}

void SetColorChannel16FromArray(Arry &target, const Arry &values, int channel) {
  if (channel < 0 || channel > 3)
    return;
  // A target that is empty or of another shape is first rebuilt with the default ColorValue16 in
  // each element. The loop below then has one target element per value, which src[i++] needs.
  if (!target.Data() || !target.SameShape(values)) {
    uint32_t counts[Arry::MaxRank];
    const int rank = values.GetCounts(counts);
    auto fresh = NewDoubles(rank, counts);
    const double start = ColorValue16{}.AsNumber();
    std::fill_n(DoublesOf(*fresh), fresh->Count(), start);
    ReplaceContents(target, *fresh);
  }
  auto v = DenseDoubles(values);
  const double *src = DoublesOf(*v);
  uint32_t i = 0;
  ForEachDouble(target, [&](double d) {
    ColorValue16 c = ColorValue16::FromNumber(d);
    c.SetChannel(channel, ClampChannel(src[i++], 65535));
    return c.AsNumber();
  });
}

// Unlike the array form, this keeps the low 16 bits of value instead of clamping: 65536 stores 0
// and -1 stores 65535.
void SetColorChannel16(Arry &array, int32_t value, int channel) {
  if (channel < 0 || channel > 3)
    return;
  ForEachDouble(array, [&](double d) {
    ColorValue16 c = ColorValue16::FromNumber(d);
    c.SetChannel(channel, static_cast<uint32_t>(value) & 0xFFFF);
    return c.AsNumber();
  });
}

// Afterwards the elements are plain numbers and no longer colours, so a second extraction would
// misread them. Channel -1 gives the grey value; other channels outside 0 to 3 leave the array
// unchanged.
void ExtractColorChannel16(Arry &array, int channel) {
  if (channel < -1 || channel > 3)
    return;
  ForEachDouble(array, [&](double d) {
    const ColorValue16 c = ColorValue16::FromNumber(d);
    return channel < 0 ? c.Grey() : static_cast<double>(c.Channel(channel));
  });
}

void ExtractColorChannel8(Arry &array, int channel) {
  if (channel < -1 || channel > 3)
    return;
  ForEachDouble(array, [&](double d) {
    const ColorValue8 c = ColorValue8::FromNumber(d);
    return channel < 0 ? c.Grey() : static_cast<double>(c.Channel(channel));
  });
}

void ScaleColor16(Arry &array, double factor) {
  // The negated test also turns a NaN factor into 0.
  if (!(factor >= 0))
    factor = 0;
  ForEachDouble(array, [&](double d) {
    ColorValue16 c = ColorValue16::FromNumber(d);
    // Alpha is left out of the scaling. Results above the range saturate: 40000 scaled by 2 is
    // stored as 65535.
    for (int i = 0; i < 3; ++i)
      c.SetChannel(i, ClampChannel(std::trunc(c.Channel(i) * factor), 65535));
    return c.AsNumber();
  });
}

namespace {

// The first array sets the reference shape and later ones are compared with it. The pointer refers
// to the argument's own array, which must outlive its use.
void RequireSameShape(const Arry *&first, const Arry &a) {
  if (!first)
    first = &a;
  else if (!first->SameShape(a))
    BuiltinFail(kBadShape);
}

// Numbers collect in sum and arrays in out, each shifted to its channel's byte, and the two are
// joined at the end. A missing argument adds 0. RGB(255, 128, 0) gives 255 + 128 * 256 = 33023.
void RgbHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  uint32_t sum = 0;
  std::unique_ptr<Arry> out;
  for (int i = 0; i < 4; ++i) {
    const ScriptValue *v = &BuiltinArg(args, count, i);
    if (v->kind == SvMissing)
      continue;
    RequireNumeric(*v);
    const uint32_t shift = 8 * i;
    if (!IsArrayValue(*v)) {
      double x = SvNumberOf(*v);
      if (x < 0) {
        // A negative number names another argument by its 1-based position, whose value then
        // serves this channel too: -1 gives floor(1.5) - 1 = 0, the first argument. So RGB(200,
        // -1, -1) is the grey 200 + 51200 + 13107200 = 13158600.
        const double k = std::floor(0.5 - x) - 1;
        if (!(k >= 0 && k <= 3))
          BuiltinFail(kBadIndex);
        v = &BuiltinArg(args, count, static_cast<int>(k));
        if (v->kind == SvMissing)
          continue;
        RequireNumeric(*v);
        if (!IsArrayValue(*v)) {
          x = SvNumberOf(*v);
          // References are followed for one step only; a negative number found here adds nothing
          // to the channel.
          if (x >= 0)
            sum += ClampChannel(x, 255) << shift;
          continue;
        }
      } else {
        sum += ClampChannel(x, 255) << shift;
        continue;
      }
    }
    const Arry &a = *SvArrayPtr(*v);
    if (out && !out->SameShape(a))
      BuiltinFail(kBadShape);
    auto d = DenseDoubles(a);
    const double *src = DoublesOf(*d);
    // The first array's copy becomes the result buffer, and later arrays are added to it.
    if (!out) {
      out = std::move(d);
      double *p = DoublesOf(*out);
      for (uint32_t j = 0, n = out->Count(); j < n; ++j)
        p[j] = ClampChannel(p[j], 255) << shift;
    } else {
      double *p = DoublesOf(*out);
      // The channels occupy separate bytes, so the sum stays below 2^32 and is exact in a double.
      for (uint32_t j = 0, n = out->Count(); j < n; ++j)
        p[j] = static_cast<uint32_t>(p[j]) + (ClampChannel(src[j], 255) << shift);
    }
  }
  if (!out) {
    SvSetNumber(result, static_cast<int32_t>(sum));
    return;
  }
  // Elements are stored as signed 32-bit colours, like the number form.
  double *p = DoublesOf(*out);
  // sum is complete only after the loop. A channel went either to sum or to out, so this addition
  // cannot carry from one byte into the next.
  for (uint32_t j = 0, n = out->Count(); j < n; ++j)
    p[j] = static_cast<int32_t>(static_cast<uint32_t>(p[j]) + sum);
  SetTempResult(result, std::move(out));
}

// Works in two passes: the first checks the arguments, gathers the number channels in one colour
// and finds the common array shape. The second runs only if there is an array, and writes the
// array channels over a result filled with that colour.
void Rgb16Handler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ColorValue16 colour;
  const Arry *shape = nullptr;
  for (int i = 0; i < 4; ++i) {
    const ScriptValue &v = BuiltinArg(args, count, i);
    if (v.kind == SvMissing) {
      // Needs an explicit 0 because a new ColorValue16 does not start with all bits clear.
      colour.SetChannel(i, 0);
      continue;
    }
    RequireNumeric(v);
    if (IsArrayValue(v)) {
      RequireSameShape(shape, *SvArrayPtr(v));
      continue;
    }
    const double x = SvNumberOf(v);
    if (!(x < 0))
      colour.SetChannel(i, ClampChannel(x, 65535));
  }
  if (!shape) {
    SvSetNumber(result, colour.AsNumber());
    return;
  }
  uint32_t counts[Arry::MaxRank];
  const int rank = shape->GetCounts(counts);
  auto out = NewDoubles(rank, counts);
  // out has the common shape before any channel is written, so SetColorChannel16FromArray replaces
  // one channel per call and does not start the array afresh, which would lose the channels
  // already set.
  std::fill_n(DoublesOf(*out), out->Count(), colour.AsNumber());
  for (int i = 0; i < 4; ++i) {
    const ScriptValue *v = &BuiltinArg(args, count, i);
    if (v->kind == SvMissing)
      continue;
    if (!IsArrayValue(*v)) {
      const double x = SvNumberOf(*v);
      if (!(x < 0))
        continue;
      // Here a negative number can name an array argument, again by 1-based position: -2 gives
      // floor(2.5) = 2, so the array at index 1 fills channel i as well.
      const double k = std::floor(0.5 - x);
      if (!(k >= 1 && k <= 4))
        BuiltinFail(kBadIndex);
      v = &BuiltinArg(args, count, static_cast<int>(k) - 1);
      if (!IsArrayValue(*v))
        continue;
    }
    SetColorChannel16FromArray(*out, *SvArrayPtr(*v), i);
  }
  SetTempResult(result, std::move(out));
}

// Shared by the fixed-channel functions and those with an index argument. Wide selects 16-bit or
// 8-bit colours at compile time, and channel -1 asks for the grey value.
template <bool Wide> void ExtractValue(ScriptValue &result, const ScriptValue &v, int channel) {
  RequireNumeric(v);
  if (!IsArrayValue(v)) {
    const double x = SvNumberOf(v);
    double y;
    if constexpr (Wide) {
      const ColorValue16 c = ColorValue16::FromNumber(x);
      y = channel < 0 ? c.Grey() : c.Channel(channel);
    } else {
      const ColorValue8 c = ColorValue8::FromNumber(x);
      y = channel < 0 ? c.Grey() : c.Channel(channel);
    }
    SvSetNumber(result, y);
    return;
  }
  // The extraction overwrites its array, so it runs on a copy and the caller's argument keeps its
  // colours.
  auto out = DenseDoubles(*SvArrayPtr(v));
  if constexpr (Wide)
    ExtractColorChannel16(*out, channel);
  else
    ExtractColorChannel8(*out, channel);
  SetTempResult(result, std::move(out));
}

// The channel is a template parameter so that each instance has the plain handler signature
// SetHandler is given.
template <bool Wide, int Channel>
void ChannelHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ExtractValue<Wide>(result, BuiltinArg(args, count, 0), Channel);
}

template <bool Wide>
void ColorHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const int channel = ChannelIndexArg(BuiltinArg(args, count, 1));
  ExtractValue<Wide>(result, BuiltinArg(args, count, 0), channel);
}

template <bool Wide>
void XrgbHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  ScriptValue &v = args[0];
  RequireNumeric(v);
  const ScriptValue &mv = BuiltinArg(args, count, 1);
  RequireNumeric(mv);
  // RequireNumeric also lets single numbers pass, so these have to be refused before the array
  // pointer is used.
  if (!IsArrayValue(mv))
    BuiltinFail(kBadMatrix);
  // The coefficients are copied into m once, so writing to v later cannot change them, even if
  // both arguments are the same array.
  const ColorMatrix m(*SvArrayPtr(mv));
  auto apply = [&m](double d) {
    if constexpr (Wide)
      return m.Apply(ColorValue16::FromNumber(d)).AsNumber();
    else
      return m.Apply(ColorValue8::FromNumber(d)).AsNumber();
  };
  if (!IsArrayValue(v)) {
    const double y = apply(SvNumberOf(v));
    // An object call writes back only where there is a number variable or array element to hold
    // the value; for other numbers the colour is just returned. The store comes before the
    // notification.
    if (IsObjectCall(symbol) && (v.kind == SvNumberRef || v.kind == SvElementRef)) {
      SvStore(SvGet<double *>(v), y);
      SvNotifyWrite(v, false);
    }
    SvSetNumber(result, y);
    return;
  }
  if (IsObjectCall(symbol)) {
    // ObjectArray throws for anything but a static array, so nothing has been changed when the
    // call is refused.
    ForEachDouble(ObjectArray(v), apply);
    FinishObject(result, v);
    return;
  }
  auto out = DenseDoubles(*SvArrayPtr(v));
  double *p = DoublesOf(*out);
  for (uint32_t i = 0, n = out->Count(); i < n; ++i)
    p[i] = apply(p[i]);
  SetTempResult(result, std::move(out));
}

} // namespace

// In the template arguments, true selects the 16-bit variant, and the number is the channel, with
// -1 for grey. The names here must match those in the symbol table for a handler to reach its
// function.
void RegisterColourFunctions() {
  SymbolTable::SetHandler("RGB", RgbHandler);
  SymbolTable::SetHandler("RGB16", Rgb16Handler);
  SymbolTable::SetHandler("RED", ChannelHandler<false, 0>);
  SymbolTable::SetHandler("GREEN", ChannelHandler<false, 1>);
  SymbolTable::SetHandler("BLUE", ChannelHandler<false, 2>);
  SymbolTable::SetHandler("ALPHA", ChannelHandler<false, 3>);
  SymbolTable::SetHandler("GREY", ChannelHandler<false, -1>);
  SymbolTable::SetHandler("COLOR", ColorHandler<false>);
  SymbolTable::SetHandler("RED16", ChannelHandler<true, 0>);
  SymbolTable::SetHandler("GREEN16", ChannelHandler<true, 1>);
  SymbolTable::SetHandler("BLUE16", ChannelHandler<true, 2>);
  SymbolTable::SetHandler("ALPHA16", ChannelHandler<true, 3>);
  SymbolTable::SetHandler("GREY16", ChannelHandler<true, -1>);
  SymbolTable::SetHandler("COLOR16", ColorHandler<true>);
  SymbolTable::SetHandler("XRGB", XrgbHandler<false>);
  SymbolTable::SetHandler("XRGB16", XrgbHandler<true>);
}
