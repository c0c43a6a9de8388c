// Fourier transforms of one- and two-dimensional arrays into named output arrays.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/compute/fft.h"
#include "script/symbol_table.h"

#include <cmath>
#include <cstdint>

namespace {

// Runs Fourier transforms on script arrays and puts the results into output arrays the script
// names. Inputs are scanned for NaN and infinities, since a single one would spread through the
// whole spectrum, and are then brought to double. Transform serves both FFT and IFFT, while the
// real-data handlers check and pack their own input. Output arguments are checked before the
// transform runs, and Store swaps the finished arrays in at the end.
void RequireFinite(const Arry &a) {
  auto d = DenseDoubles(a);
  const double *p = DoublesOf(*d);
  for (uint32_t i = 0, n = d->Count(); i < n; ++i)
    if (!std::isfinite(p[i]))
      BuiltinFail("Felder mit ungültigen Werten (+/-NAN, +/-INF) können in dieser Funktion nicht "
                  "verwendet werden!");
}

// Returns the script's own array and not a copy. ComplexInput converts it afterwards.
const Arry &FiniteArray(const ScriptValue &v) {
  const Arry &a = SvArrayOf(v);
  RequireFinite(a);
  return a;
}

// The complex input as two double arrays of one shape.
void ComplexInput(const ScriptValue &re, const ScriptValue &im, std::unique_ptr<Arry> &outRe,
                  std::unique_ptr<Arry> &outIm) {
  RequireNumeric(re);
  RequireNumeric(im);
  // One of the two parts may be a plain number, which then fills an array shaped like the other
  // part. A real array with the number 0 is therefore ordinary real input.
  if (IsArrayValue(re)) {
    outRe = DenseDoubles(FiniteArray(re));
    if (IsArrayValue(im)) {
      const Arry &b = FiniteArray(im);
      if (!SvArrayPtr(re)->SameShape(b))
        BuiltinFail("Real- und Imaginärteilfeld haben verschiedene Formen!");
      outIm = DenseDoubles(b);
    } else {
      // This copy is made for its shape only. The loop below overwrites its values.
      outIm = DenseDoubles(*outRe);
      const double x = SvNumberOf(im);
      double *p = DoublesOf(*outIm);
      for (uint32_t i = 0; i < outIm->Count(); ++i)
        p[i] = x;
    }
  } else {
    // With a number as the real part, the imaginary argument has to supply the array and with it
    // the shape.
    outIm = DenseDoubles(FiniteArray(im));
    outRe = DenseDoubles(*outIm);
    const double x = SvNumberOf(re);
    double *p = DoublesOf(*outRe);
    for (uint32_t i = 0; i < outRe->Count(); ++i)
      p[i] = x;
  }
}

// Real or imaginary parts of a complex array as a new double array.
Arry Part(const Arry &c, bool imag) {
  // The imaginary part is selected by setting both flags together, the real part by the first flag
  // alone.
  return Arry(c, ArrDouble,
              Arry::CopyRealPart | (imag ? uint32_t{Arry::CopyImagPart} : uint32_t{0}));
}

void Store(ScriptValue &out, Arry &values) {
  Arry &a = SvStaticArray(out, true);
  // After the swap, values holds the output's former contents. The write is reported only once the
  // new array is in place.
  a.Swap(values);
  SvNotifyWrite(out, true);
}

void Transform(bool inverse, ScriptValue &result, ScriptValue *args, int32_t count) {
  // The fourth argument, the imaginary output, may be left out. The count is checked first because
  // args is indexed directly from here on.
  if (count != 3 && count != 4)
    BuiltinFail("Ungeeignete Zahl von Parametern!");
  std::unique_ptr<Arry> re, im;
  ComplexInput(args[0], args[1], re, im);
  const int rank = re->Rank();
  if (rank != 1 && rank != 2)
    BuiltinFail("1D- oder 2D-Feld erwartet!");
  // Outputs are checked before anything is written.
  SvStaticArray(args[2], true);
  if (count == 4)
    SvStaticArray(args[3], true);
  Arry outRe, outIm;
  if (rank == 1) {
    Arry src;
    // The one-dimensional routines take a single complex array, so the two parts are packed first
    // and split again afterwards. Fft2D works on the separate parts directly.
    Arry::CreateComplex(src, re.get(), im.get(), 0, 0);
    Arry spectrum(ArrComplex, 1u);
    if (inverse)
      FftInverse(src, spectrum);
    else
      FftForward(src, spectrum);
    outRe = Part(spectrum, false);
    outIm = Part(spectrum, true);
  } else {
    outRe = Arry(ArrDouble, 1u);
    outIm = Arry(ArrDouble, 1u);
    Fft2D(*re, *im, outRe, outIm, inverse);
  }
  Store(args[2], outRe);
  if (count == 4)
    Store(args[3], outIm);
  // The result is a copy of the first output, the real part, so the call can also be used inside
  // an expression.
  SvCopy(result, args[2]);
}

void FftHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Transform(false, result, args, count);
}
void IfftHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Transform(true, result, args, count);
}

void RfftHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const Arry &data = SvArrayOf(BuiltinArg(args, count, 0));
  SvRequire1D(data);
  RequireFinite(data);
  SvStaticArray(args[1], true);
  SvStaticArray(args[2], true);
  Arry spectrum(ArrComplex, 1u);
  // The transform is finished in spectrum before the first Store, so replacing an output cannot
  // disturb input still being read.
  RealFftForward(data, spectrum);
  Arry re = Part(spectrum, false), im = Part(spectrum, true);
  Store(args[1], re);
  Store(args[2], im);
  SvCopy(result, args[2]);
}

void IrfftHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const Arry &re = SvArrayOf(BuiltinArg(args, count, 0));
  const Arry &im = SvArrayOf(BuiltinArg(args, count, 1));
  SvRequire1D(re);
  SvRequire1D(im);
  // The lengths must match because the two parts are packed element by element into one complex
  // array.
  if (re.DimSize(0) != im.DimSize(0))
    BuiltinFail("Real- und Imaginärteil-Felder sind verschieden groß!");
  RequireFinite(re);
  RequireFinite(im);
  SvStaticArray(args[2], true);
  auto r = DenseDoubles(re), i = DenseDoubles(im);
  Arry packed;
  Arry::CreateComplex(packed, r.get(), i.get(), 0, 0);
  Arry out(ArrDouble, 1u);
  RealFftInverse(packed, out);
  Store(args[2], out);
  SvCopy(result, args[2]);
}

} // namespace

void RegisterFourierFunctions() {
  SymbolTable::SetHandler("FFT", FftHandler);
  SymbolTable::SetHandler("IFFT", IfftHandler);
  SymbolTable::SetHandler("RFFT", RfftHandler);
  SymbolTable::SetHandler("IRFFT", IrfftHandler);
}
