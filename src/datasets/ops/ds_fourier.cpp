// "A&nalytik", second part: Fourier transforms of D2 (with D3 as the imaginary part) into
// magnitude, real and imaginary part in D1, D2 and D3.

#include "datasets/ops/dataset_ops.h"

#include "app/client/brelix.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/compute/fft.h"
#include "base/text/any_error.h"

#include <cmath>
#include <new>

namespace {

// Consecutive in the order of the command ids, since RunFourierCommand gets the kind by
// subtraction.
constexpr int kRealForward = 10, kRealInverse = 11, kForward = 12, kInverse = 13;

// Valid for dense double or complex arrays; a complex element is read as two doubles, real part
// first.
const double *Values(const Arry &d) {
  return reinterpret_cast<const double *>(d.FirstElementPtr());
}

bool AllFinite(const Arry &a) {
  if (a.Count() == 0)
    return true;
  // Converting first lets one loop serve other element types and strides.
  const Arry d(a, ArrDouble, 0);
  const double *v = Values(d);
  for (uint32_t i = 0, n = d.Count(); i < n; ++i)
    if (!std::isfinite(v[i]))
      return false;
  return true;
}

// re + i im as a compact complex array; a missing imaginary part counts as zeros.
Arry ComplexOf(const Arry &re, const Arry *im) {
  const Arry r(re, ArrDouble, 0);
  const uint32_t n = r.Count();
  Arry out(ArrComplex, n);
  double *o = reinterpret_cast<double *>(out.FirstElementPtr());
  const double *pr = Values(r);
  // An imaginary part of another length is treated like a missing one and replaced by zeros.
  if (im && im->Count() == n) {
    const Arry i(*im, ArrDouble, 0);
    const double *pi = Values(i);
    for (uint32_t k = 0; k < n; ++k) {
      o[2 * k] = pr[k];
      o[2 * k + 1] = pi[k];
    }
  } else {
    for (uint32_t k = 0; k < n; ++k) {
      o[2 * k] = pr[k];
      o[2 * k + 1] = 0;
    }
  }
  return out;
}

// Real part, imaginary part and magnitude of a compact complex spectrum.
void SplitSpectrum(const Arry &s, Arry &re, Arry &im, Arry &magnitude) {
  const uint32_t n = s.Count();
  // The parts are built in local arrays and swapped in at the end, so the three outputs stay
  // unchanged if an allocation throws.
  Arry r(ArrDouble, n), i(ArrDouble, n), m(ArrDouble, n);
  const double *p = Values(s);
  double *pr = reinterpret_cast<double *>(r.FirstElementPtr());
  double *pi = reinterpret_cast<double *>(i.FirstElementPtr());
  double *pm = reinterpret_cast<double *>(m.FirstElementPtr());
  for (uint32_t k = 0; k < n; ++k) {
    pr[k] = p[2 * k];
    pi[k] = p[2 * k + 1];
    // For example 3 + 4i gives 5.
    pm[k] = std::sqrt(pr[k] * pr[k] + pi[k] * pi[k]);
  }
  re.Swap(r);
  im.Swap(i);
  magnitude.Swap(m);
}

// Copies into a temporary first, so the target keeps its contents if the copy throws.
void Copy(Arry &to, const Arry &from) {
  Arry c;
  c.CopyFrom(from, 0);
  to.Swap(c);
}

// The spectrum goes to D2 and D3 with its magnitude in D1. MakeFrequencyAxis takes its scale from
// the old X of D2, so it must run once per transform and before X is copied to D3.
void Transform1D(BrelixData &d1, BrelixData &d2, BrelixData &d3, int kind) {
  Arry s(ArrComplex, uint32_t{1}); // the transforms write into a complex array
  if (kind == kRealForward) {
    RealFftForward(d2.Y, s);
    MakeFrequencyAxis(d2.X, s.Count(), 0.5);
  } else if (kind == kRealInverse) {
    Arry y;
    RealFftInverse(ComplexOf(d2.Y, &d3.Y), y);
    // Y has to be exchanged first, because the new axis takes its length from it. D1 and D3 stay
    // untouched here, which is why the caller marks D2 alone as changed.
    d2.Y.Swap(y);
    MakeFrequencyAxis(d2.X, d2.Y.Count(), 2.0);
    return;
  } else {
    const Arry in = ComplexOf(d2.Y, &d3.Y);
    if (kind == kForward)
      FftForward(in, s);
    else
      FftInverse(in, s);
    MakeFrequencyAxis(d2.X, s.Count(), 1.0);
  }
  SplitSpectrum(s, d2.Y, d3.Y, d1.Y);
  Copy(d3.X, d2.X);
}

void Transform2D(BrelixData &d1, BrelixData &d2, BrelixData &d3, int kind) {
  Arry re, im;
  Fft2D(d2.Z, d3.Z, re, im, kind == kInverse);
  const uint32_t n = re.Count();
  Arry m;
  uint32_t counts[Arry::MaxRank];
  // The magnitude gets the same rank and counts as the real part, so one running index k fits all
  // three arrays.
  m.Create(ArrDouble, re.GetCounts(counts), counts);
  const Arry r(re, ArrDouble, 0), i(im, ArrDouble, 0);
  double *pm = reinterpret_cast<double *>(m.FirstElementPtr());
  for (uint32_t k = 0; k < n; ++k)
    pm[k] = std::sqrt(Values(r)[k] * Values(r)[k] + Values(i)[k] * Values(i)[k]);
  // Swapped in after the whole calculation, so an exception up to here leaves the data sets as
  // they were.
  d2.Z.Swap(re);
  d3.Z.Swap(im);
  d1.Z.Swap(m);
  // D1 and D3 may have had no Z before; without this their new Z would be left out of the
  // classification.
  d1.noZ = d3.noZ = 0;
  MakeFrequencyAxis(d2.X, d2.Z.DimSize(0), 1.0);
  MakeFrequencyAxis(d2.Y, d2.Z.DimSize(1), 1.0);
  Copy(d3.X, d2.X);
  Copy(d3.Y, d2.Y);
  // The X of D1 is missing here because RunFourierCommand copies it for both the 1D and the 2D
  // case.
  Copy(d1.Y, d2.Y);
}

// The data set must exist, as the pointer is not tested.
void Touch(Brelix &client, int index) {
  client.SetDataSetModifiedQuiet(index, true);
  client.DataSet(index)->SetFlags(true, DsChanged);
}

} // namespace

// Replaces the old axis a by one of m values starting at 0, scaled by the mean density of the old
// points. 101 values from 0 to 10 give delta = 100 / 10 = 10, and f = 0.5 passes 5 to FillLinear.
void MakeFrequencyAxis(Arry &a, uint32_t m, double f) {
  double lo = INFINITY, hi = -INFINITY;
  const uint32_t n = a.Count();
  if (n > 0) {
    const Arry d(a, ArrDouble, 0);
    const double *v = Values(d);
    // NaN entries are skipped for the range but still count in n.
    for (uint32_t i = 0; i < n; ++i)
      if (!std::isnan(v[i])) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
      }
  }
  // An empty, constant or single-valued axis has no span to divide by and uses 1.
  const double delta = hi > lo ? (static_cast<double>(n) - 1) / (hi - lo) : 1.0;
  if (m == 0) {
    a.Clear();
    return;
  }
  Arry axis(ArrDouble, m);
  if (m == 1)
    reinterpret_cast<double *>(axis.FirstElementPtr())[0] = 0;
  else if (m > 1)
    axis.FillLinear(0, f * delta);
  a.Swap(axis);
}

void RunFourierCommand(Brelix &client, int id) {
  // An id two above kCmRealFft gives 12, the general forward transform.
  const int kind = id - kCmRealFft + kRealForward;
  client.EnsureDataSets(2);
  BrelixData *d1 = client.DataSet(0), *d2 = client.DataSet(1), *d3 = client.DataSet(2);
  if (!d1 || !d2 || !d3)
    return;
  const uint32_t shape = ClassifyXYZ(&d2->X, &d2->Y, d2->noZ ? nullptr : &d2->Z);
  const bool grid = (shape & XyzSurface) != 0;
  if (!grid && !(shape & XyzCurve)) {
    client.ShowError("Datensatz 2 ist für FFT nicht geeignet initialisiert!");
    return;
  }
  const Arry &part2 = grid ? d2->Z : d2->Y;
  const Arry &part3 = grid ? d3->Z : d3->Y;
  // The real forward transform ignores what D3 holds and merely writes to it, so neither the shape
  // nor the values of D3 matter there.
  if (kind != kRealForward && !part2.SameShape(part3)) {
    client.ShowError("Real- und Imaginärteil (aus Datensatz 2 und 3) passen nicht zusammen!");
    return;
  }
  if (!AllFinite(part2) || (kind != kRealForward && !AllFinite(part3))) {
    client.ShowError("Die Felder dürfen keine ungültigen Werten (+/-NAN, +/-INF) enthalten!");
    return;
  }
  // The last of the checks; all of them precede the first change to a data set.
  if (grid && (kind == kRealForward || kind == kRealInverse)) {
    client.ShowError("Für zweidimensionale Felder muss die allgemeine FFT verwendet werden!");
    return;
  }
  client.SetWaitCursor(true);
  for (BrelixData *d = client.dataSets.first; d; d = d->next)
    d->SetFlags(false, DsMarked);
  try {
    if (grid)
      Transform2D(*d1, *d2, *d3, kind);
    else
      Transform1D(*d1, *d2, *d3, kind);
    Touch(client, 1);
    // The real inverse leaves D1 and D3 alone, so they are neither marked nor given a new X.
    if (kind != kRealInverse) {
      Touch(client, 2);
      Touch(client, 0);
      Copy(d1->X, d2->X);
    }
    client.RefreshAfterLoad(false);
  } catch (const std::bad_alloc &) {
    client.ShowDataSetError(&client, nullptr);
  } catch (const AnyError &e) {
    // Only a shortage of memory reads as one; other errors keep their own text.
    client.ShowDataSetError(
        &client, e.Code() == 3 && dynamic_cast<const ArryError *>(&e) ? nullptr : e.Message());
  }
  // Placed behind the handlers so that the cursor is also reset after a reported error.
  client.SetWaitCursor(false);
}
