/*
 * Brings a dark to the exposure factor and temperature of a frame by mixing it with a bias or the
 * black level, and reads temperatures out of file names. PrepareDarkScaling stores the settings
 * and scales an image dark at once; for a raw dark it only marks the record as prepared, and
 * RawDark does the scaling when black level and frame temperature are known. The result stays in
 * the record with the weights that made it, so that ScaleDarkByTemperature can return early when
 * they come out the same. DarkRecordCopy carries a record over to a job, either as a finished
 * result or as packed sources still to be scaled.
 */
#include "image/calib/temperature_scaling.h"

#include "image/calib/corr_iter.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/raw_frame.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Present(const Arry &a) { return a.Rank() != 0 && a.Data() != nullptr; }

// A cursor over the 16-bit values of a dark or bias source: a raw frame block (one sample per
// element) or a 2-D dRGB16 image (three words per element).
struct ValueCursor {
  Arr2DIter it;
  int wordStep = 0; // 1: word k of an image pixel; 0: the sample (or word 0)

  bool Attach(const Arry &a, bool rawBlock, const ArryRange *range) {
    if (rawBlock) {
      int32_t w, h;
      uint16_t *samples;
      if (!RawFrameArray::Parse(a, w, h, samples))
        return false;
      it.InitRaw(reinterpret_cast<char *>(samples), static_cast<uint32_t>(w),
                 static_cast<uint32_t>(h), 2, 2 * static_cast<int64_t>(w));
      wordStep = 0;
    } else {
      if (a.Rank() != 2 || a.ElementSize() != 8 || !it.Init(&a))
        return false;
      wordStep = 1;
    }
    if (range)
      it.Restrict(range);
    return true;
  }
  bool SameCounts(const ValueCursor &o) const {
    return it.cursor[0].count == o.it.cursor[0].count && it.cursor[1].count == o.it.cursor[1].count;
  }
  // With wordStep 0 any k reads the single sample, so callers need not know which kind of source
  // is attached.
  int32_t Value(int k) const { return dRGB16Word(it.address, k * wordStep); }
};

// Cuts towards zero before limiting: 99.9 gives 99, -0.5 gives 0 and 65535.7 gives 65535.
uint16_t Clamp16(double r) {
  const double t = std::trunc(r);
  return t <= 0.0 ? 0 : t >= 65535.0 ? 65535 : static_cast<uint16_t>(t);
}

// A raw frame block cut to a range (x columns, y rows).
bool CutRawBlock(Arry &target, const Arry &source, const ArryRange *range) {
  int32_t w, h;
  uint16_t *samples;
  if (!RawFrameArray::Parse(source, w, h, samples))
    return false;
  if (!range) {
    target.Assign(source, 0);
    return true;
  }
  Arr2DIter it;
  it.InitRaw(reinterpret_cast<char *>(samples), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
             2, 2 * static_cast<int64_t>(w));
  it.Restrict(range);
  const int32_t cw = static_cast<int32_t>(it.cursor[0].count);
  const int32_t ch = static_cast<int32_t>(it.cursor[1].count);
  // Built aside and moved at the end, so the target is replaced only by a complete block.
  Arry out;
  RawFrameArray::Create(out, cw, ch);
  int32_t ow, oh;
  uint16_t *dst;
  RawFrameArray::Parse(out, ow, oh, dst);
  do
    std::memcpy(dst++, it.address, 2);
  while (it.Next());
  target = std::move(out);
  return true;
}

} // namespace

// The stored black belongs to a scaled result; without one nothing was mixed in and the answer is
// 0.
int32_t RawDarkSet::AppliedBlack() const {
  return Present(scaling.scaledDark) || Present(scaling.scaledRawDark) ? scaling.appliedBlack : 0;
}

// Leaves the image in dark alone but removes the packed sources and both results. With prepared
// also 0, ScaleDarkByTemperature returns false at once and RawDark gives null until new settings
// are prepared.
void RawDarkSet::DropCaches() {
  scaling.scaledDark.Clear();
  scaling.scaledRawDark.Clear();
  scaling.rawDark.Clear();
  scaling.rawBias.Clear();
  scaling.prepared = 0;
  scaling.darkWeight = -1.0;
}

DarkScalingSettings DarkScalingOf(const DecodeSettings &settings) {
  DarkScalingSettings s;
  s.darkCode = settings.darkTempCode;
  s.biasCode = settings.biasTempCode;
  s.coefficient = settings.tempCoefficient;
  s.saturation = settings.saturationLimit;
  s.factor = settings.darkScale;
  return s;
}

// Returns null on success, also when the settings ask for no scaling, and otherwise a message
// text.
const char *PrepareDarkScaling(RawDarkSet &set, const DarkScalingSettings &settings,
                               bool darkIsRaw) {
  if (settings.Inactive()) {
    set.DropCaches();
    return nullptr;
  }
  // Doublings per degree are 1 / K: without K no temperature can be interpolated.
  if (settings.darkCode > 0 && settings.coefficient <= 0) {
    // The caches go here too, so that no dark scaled with former settings stays in use beside the
    // message.
    set.DropCaches();
    return kNoTemperatureCoefficientText;
  }
  DarkScaling &s = set.scaling;
  s.factor = settings.factor;
  s.saturation = settings.saturation;
  // The setting counts in 256ths of a degree: 1536 gives K = 6.0, the number of degrees over which
  // the dark signal doubles.
  s.coefficient = settings.coefficient / 256.0;
  s.biasTemp = TemperatureOfCode(settings.biasCode);
  s.darkTemp = TemperatureOfCode(settings.darkCode);
  // Must be set before the call below, which returns without work when there is neither an earlier
  // result nor this mark.
  s.prepared = 1;
  // With the frame temperature unknown, only the factor is applied to an image dark.
  if (!darkIsRaw)
    ScaleDarkByTemperature(set, false, 0, kUnknownTemperature, nullptr);
  return nullptr;
}

bool ScaleDarkByTemperature(RawDarkSet &set, bool raw, int32_t black, double frameTemp,
                            const ArryRange *range) {
  DarkScaling &s = set.scaling;
  const bool hasScaled = Present(s.scaledDark);
  const bool hasScaledRaw = Present(s.scaledRawDark);
  if (!hasScaled && !hasScaledRaw && !s.prepared)
    return false;
  // The mark is used up here; later calls get past the test above through the result that this one
  // leaves.
  s.prepared = 0;

  // Weights.
  const bool hasRawBias = Present(s.rawBias);
  const bool biasPresent = s.bias.HasImage() || hasRawBias;
  const bool biasUsable = biasPresent && TemperatureKnown(s.biasTemp);
  const double F = s.factor;
  // Without a temperature step the result is F parts dark and 1 - F parts bias: F 0.5, dark 1000
  // and bias 200 give 600.
  double c = F, d = 1.0 - F;
  int32_t mode = 0;
  bool biasAsDark = false;
  if (TemperatureKnown(frameTemp) && TemperatureKnown(s.darkTemp) && frameTemp != s.darkTemp) {
    const double K = s.coefficient;
    if (!(K > 0.0)) // refused when prepared; a record copied without one scales nothing
      return false;
    // The bias was taken at the frame's temperature, so it replaces the dark outright and only F
    // is applied to it.
    if (biasUsable && frameTemp == s.biasTemp) {
      biasAsDark = true;
      c = 0.0;
      d = F;
      mode = 2;
    } else {
      // The growth of the signal from the dark's temperature to the frame's: with K 6, a frame 6
      // degrees warmer gives 2 and one 6 degrees colder 0.5.
      const double c0 = std::exp((frameTemp - s.darkTemp) * std::log(2.0) / K);
      if (biasUsable && s.biasTemp != s.darkTemp) {
        const double e = std::exp((frameTemp - s.biasTemp) * std::log(2.0) / K);
        // Two exposures at different temperatures separate the fixed offset from the part that
        // grows. The share l makes the weights add up to F, so the offset is not scaled by
        // temperature. With K 6, F 1, frame at 0, dark at 6 and bias at -6: c0 is 0.5, e is 2, l
        // is 2/3, c is 1/3 and d is 2/3. A dark of 160 and a bias of 115 then give 130, which is
        // offset 100 plus signal 30.
        const double l = (1.0 - e) / (c0 - e);
        c = c0 * F * l;
        d = e * (1.0 - l) * F;
        mode = -1;
      } else {
        // With one usable temperature the rest of the weight goes to the bias or, without one, to
        // the black level: c 2, dark 300 and black 100 give 500, so only the 200 above black is
        // doubled.
        c = c0 * F;
        d = 1.0 - c;
        mode = 1;
      }
    }
  }

  // Reuse of the last result.
  const uint16_t S = s.saturation;
  const bool haveOutput = raw ? (hasScaledRaw || hasScaled) : hasScaled;
  // The saturation limit matters in the value loop only at dark weights below 1, so a changed
  // limit does not discard a result made with a weight of 1 or more.
  if (haveOutput && c == s.darkWeight && (S == s.lastSaturation || s.darkWeight >= 1.0) &&
      black == s.lastBlack && mode == s.lastMode && d == s.biasWeight)
    return true;

  // Sources and output.
  const bool darkFromRaw = raw && Present(s.rawDark);
  const Arry &darkSource = darkFromRaw ? s.rawDark : set.dark.image;
  ValueCursor dark, bias;
  if (!Present(darkSource) || !dark.Attach(darkSource, darkFromRaw, range))
    return false;
  const bool biasFromRaw = raw && hasRawBias;
  // The dark must be attached first, since the bias is compared with its counts. A bias of another
  // size is treated as absent, and the black level takes its place in the mix.
  const bool useBias = biasPresent &&
                       bias.Attach(biasFromRaw ? s.rawBias : s.bias.image, biasFromRaw, range) &&
                       bias.SameCounts(dark);
  if (biasAsDark && !useBias)
    return false;

  Arr2DIter out;
  int channels;
  if (raw) {
    int32_t w, h;
    uint16_t *samples;
    if (darkFromRaw) {
      RawFrameArray::Parse(s.rawDark, w, h, samples);
    } else {
      w = static_cast<int32_t>(set.dark.image.DimSize(0));
      h = static_cast<int32_t>(set.dark.image.DimSize(1));
    }
    RawFrameArray::Create(s.scaledRawDark, w, h);
    RawFrameArray::Parse(s.scaledRawDark, w, h, samples);
    // With a range only part of the block is written below; the samples outside it stay 0.
    std::memset(samples, 0, 2 * static_cast<size_t>(w) * static_cast<size_t>(h));
    out.InitRaw(reinterpret_cast<char *>(samples), static_cast<uint32_t>(w),
                static_cast<uint32_t>(h), 2, 2 * static_cast<int64_t>(w));
    // Only one form of the result is kept, so its presence tells DarkRecordCopy which one to take.
    s.scaledDark.Clear();
    channels = 1;
  } else {
    // A job may still share the scaled dark of an earlier scaling: written anew then.
    if (!hasScaled || !s.scaledDark.SameShape(set.dark.image) || s.scaledDark.IsShared())
      CreateRGB16Image(s.scaledDark, set.dark.image.DimSize(0), set.dark.image.DimSize(1));
    out.Init(&s.scaledDark);
    s.scaledRawDark.Clear();
    channels = 3;
  }
  if (range)
    out.Restrict(range);
  // The value loop ends with the output cursor and steps the sources unchecked, so the counts have
  // to agree.
  if (out.cursor[0].count != dark.it.cursor[0].count ||
      out.cursor[1].count != dark.it.cursor[1].count)
    return false;

  s.lastSaturation = S;
  s.darkWeight = c;
  s.biasWeight = d;
  s.lastBlack = black;
  s.lastRaw = raw ? 1 : 0;
  s.lastMode = mode;

  // Values.
  const double b = black;
  // When the weights add up to F instead of 1, this black term supplies the missing 1 - F.
  const double g = mode == -1 ? (1.0 - F) * b : 0.0;
  // Records how much black level the result contains: c 0.75 and black 400 without a bias give
  // 100, and a weight above 1 gives a negative amount.
  if (biasAsDark)
    s.appliedBlack = static_cast<int32_t>((1.0 - F) * b);
  else if (!useBias)
    s.appliedBlack = static_cast<int32_t>((1.0 - c) * b);
  else
    s.appliedBlack = static_cast<int32_t>(g);

  const bool columnsFirst = ColumnsFirstIsFaster(out); // same (x, y) order for every cursor
  do {
    uint16_t result[3];
    for (int k = 0; k < channels; ++k) {
      const int32_t v = dark.Value(k);
      const int32_t w = useBias ? bias.Value(k) : 0;
      if (biasAsDark) {
        result[k] = (F < 1.0 && w > S) ? static_cast<uint16_t>(w) : Clamp16(w * F + (1.0 - F) * b);
      } else if (c < 1.0 && v > S) {
        // A value above the limit is kept as it is, since a weight below 1 would make it look
        // unsaturated: with S 60000, c 0.5 and black 0, 65535 would become 32767.
        result[k] = static_cast<uint16_t>(v);
      } else {
        const double r = useBias ? w * d + v * c + g : v * c + (1.0 - c) * b;
        result[k] = Clamp16(r);
      }
    }
    // A raw sample is 2 bytes; storing a whole pixel here would run over the three samples after
    // it.
    if (channels == 1)
      std::memcpy(out.address, result, 2);
    else
      dRGB16::Make(result[0], result[1], result[2]).Store(out.address);
    Step(dark.it, columnsFirst);
    if (useBias)
      Step(bias.it, columnsFirst);
  } while (Step(out, columnsFirst));
  return true;
}

void DarkRecordCopy(RawDarkSet &target, const RawDarkSet &source, const ArryRange *range) {
  const DarkScaling &from = source.scaling;
  DarkScaling &to = target.scaling;
  // The weights and last inputs travel with the result, so the copy can recognise it as current
  // instead of scaling again.
  to.darkTemp = from.darkTemp;
  to.biasTemp = from.biasTemp;
  to.coefficient = from.coefficient;
  to.factor = from.factor;
  to.saturation = from.saturation;
  to.lastBlack = from.lastBlack;
  to.lastRaw = from.lastRaw;
  to.prepared = from.prepared;
  to.appliedBlack = from.appliedBlack;
  to.darkWeight = from.darkWeight;
  to.biasWeight = from.biasWeight;
  to.lastSaturation = from.lastSaturation;
  to.lastMode = from.lastMode;
  target.dark.flags = source.dark.flags;
  target.dark.weight = source.dark.weight;
  to.bias.flags = from.bias.flags;

  // Nothing is waiting to be scaled, so one image is enough: the scaled result if there is one,
  // else the plain dark.
  if (!from.prepared) {
    if (Present(from.scaledDark))
      CopyCut(to.scaledDark, &from.scaledDark, range);
    else if (Present(from.scaledRawDark))
      CutRawBlock(to.scaledRawDark, from.scaledRawDark, range);
    else
      CopyCut(target.dark.image, &source.dark.image, range);
    return;
  }
  // A raw dark awaiting per-frame scaling: the job's raw reader scales the packed forms.
  if (source.dark.HasImage())
    CopyCutPacked(to.rawDark, &source.dark.image, range);
  else if (Present(from.rawDark))
    CutRawBlock(to.rawDark, from.rawDark, range);
  // The bias is cut to the same range as the dark; otherwise their counts would differ and the
  // scaling would drop it.
  if (from.bias.HasImage())
    CopyCutPacked(to.rawBias, &from.bias.image, range);
  else if (Present(from.rawBias))
    CutRawBlock(to.rawBias, from.rawBias, range);
}

bool TemperatureFromFileName(const char *path, double &celsius) {
  if (!path)
    return false;
  const char *name = path;
  // Only the last path component is searched, so a temperature in a folder name is not taken; both
  // kinds of slash count as separators.
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\')
      name = p + 1;
  // The literal is split because a hex escape takes in every hex digit that follows, and the C
  // would become part of the second one.
  static const char kDegC[] = "\xC2\xB0"
                              "C";
  const char *mark = std::strstr(name, kDegC);
  if (!mark)
    return false;
  // The array size includes the terminator, so this is the character right behind the mark, at
  // worst the end of the string.
  const char after = mark[sizeof kDegC - 1];
  const char *start = mark;
  bool dot = false;
  while (start > name && ((start[-1] >= '0' && start[-1] <= '9') || start[-1] == '.')) {
    --start;
    if (*start == '.')
      dot = true;
  }
  bool digit = false;
  for (const char *p = start; p < mark; ++p)
    digit = digit || (*p >= '0' && *p <= '9');
  // Dots alone are not a number.
  if (!digit)
    return false;
  bool negative = false;
  // "Dark-10°C.x" gives -10, "Dark-10°C-300s" gives 10 and "Dark--10°C-300s" gives -10.
  if (start > name && start[-1] == '-') {
    if (after != '-')
      negative = true;
    else // "Dark-10°C-300s": a single "-" separates; doubled or leading it is a sign
      negative = (start - 1 == name) || (start - 1 > name && start[-2] == '-');
  }
  const std::string digits(start, mark);
  double t = std::strtod(digits.c_str(), nullptr);
  // A digit behind the mark counts as tenths unless the number already has a point: "12°C5" is
  // 12.5. The sign is applied afterwards, so "-12°C5" is -12.5.
  if (after >= '0' && after <= '9' && !dot)
    t += (after - '0') * 0.1;
  celsius = negative ? -t : t;
  return true;
}

bool InactiveCodeFromFileName(const char *path, int16_t &code) {
  double t;
  if (!TemperatureFromFileName(path, t))
    return false;
  // Codes above 0 switch temperature scaling on, so the value is stored negated and then limited
  // to what 16 bits hold. The output is left alone when the name has no temperature.
  int32_t c = TemperatureCode(t);
  if (c > 0)
    c = -c;
  code = static_cast<int16_t>(c < -32768 ? -32768 : c);
  return true;
}

// Falls back to the unscaled packed dark when scaling is not possible, and to null when there is
// none. The pointer refers to an array inside this record, which the next scaling or DropCaches
// may replace or empty.
const Arry *RawDarkSet::RawDark(int32_t blackLevel, double temperature) {
  if (ScaleDarkByTemperature(*this, true, blackLevel, temperature, nullptr) &&
      scaling.scaledRawDark.Rank() != 0)
    return &scaling.scaledRawDark;
  return scaling.rawDark.Rank() != 0 ? &scaling.rawDark : nullptr;
}
