// Read-only views of an image list: the results of all entries as a data set, the one-line
// description of an entry, and the lines of the list control.

#include "stack/imagelist/image_list_reports.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/file_names.h"
#include "base/text/new_str.h"
#include "base/text/float_specials.h"
#include "stack/imagelist/image_list.h"
#include "ui/files/fname.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Degrees per radian (180 / pi); the alignment angles are kept in radians and shown in degrees.
constexpr double kDegPerRad = 57.29577951308232;

// One row of the table that ties a kind to its menu id, its title and the number of values it
// yields per entry. The column count decides the shape of the data set.
struct ResultKind {
  int kind;
  int menuId;
  const char *title;
  int columns;
};

// Kinds are compared for equality, so they can't be combined like flags although the lower ones
// are powers of two. A new row also needs a case in KindValues, and its column count must not
// exceed kExchangeCount, the size of the buffer that ResultDataSet passes.
constexpr ResultKind kKinds[] = {
    {1, 18200, "X-Positionskorrektur", 1},
    {2, 18201, "Y-Positionskorrektur", 1},
    {4, 18202, "Rotationskorrektur", 1},
    {8, 18203, "Skalierungskorrektur", 1},
    {16, 18204, "Abweichung vom Master", 1},
    {32, 18205, "Transformationskoeff. (order, cx[], cy[], N_match, N_ok, N, sig, N_Master, sy)",
     PolyTransform::kExchangeCount},
    {64, 18207, "Stern-Eigenschaften (N, Nsub, FWMH, Ex, phi, Chi2, Drift)", 7},
    {65, 18208, "Zahl der im Bild identifizierten Sterne", 1},
    {66, 18209, "Zahl der im vorgegebenen Master-Ausschnitt identifizierten Sterne", 1},
    {67, 18210, "Sterndurchmesser (FWHM) aus der Anpassung einer Gausskurve ", 1},
    {68, 18211, "Stern-Exzentrizität sqrt(1-(b/a)²) mit a und b als großer und kleiner Halbachse",
     1},
    {69, 18212, "Winkel der Stern-Elliptizität", 1},
    {70, 18213, "Abweichung der Sternform von einem Gaussprofil (Chi²)", 1},
    {71, 18214, "Sterndrift", 1},
};

const ResultKind *FindKind(int kind) {
  for (const ResultKind &k : kKinds)
    if (k.kind == kind)
      return &k;
  return nullptr;
}

// The values of one entry for a kind (columns of them).
void KindValues(int kind, const ImageListEntry &e, double *out) {
  const ImageAlignment &a = e.alignment;
  // An unknown kind would leave out untouched; ResultDataSet keeps such kinds away by asking
  // FindKind first.
  switch (kind) {
  case 1:
    // Offsets are stored in 1/256 units with the opposite sign of what is reported: dx = -384
    // gives 1.5.
    out[0] = -a.dx / 256.0;
    break;
  case 2:
    out[0] = -a.dy / 256.0;
    break;
  case 4:
    out[0] = -a.angle * kDegPerRad;
    break;
  case 8:
    out[0] = a.scale;
    break;
  case 16:
    out[0] = e.mismatch / 256.0;
    break;
  case 32: {
    Arry values;
    a.transform.ToArray(values);
    const double *v = reinterpret_cast<const double *>(values.FirstElementPtr());
    for (int k = 0; k < PolyTransform::kExchangeCount; ++k)
      out[k] = v[k];
    break;
  }
  case 64: {
    // The order matches kinds 65 to 71, so column k here is the single value of kind 65 + k.
    const double stars[7] = {
        double(e.starCount), double(e.subCount), e.meanFwhm, e.meanEccentricity,
        e.meanAngle,         e.deformation,      e.drift};
    for (int k = 0; k < 7; ++k)
      out[k] = stars[k];
    break;
  }
  case 65:
    out[0] = e.starCount;
    break;
  case 66:
    out[0] = e.subCount;
    break;
  case 67:
    out[0] = e.meanFwhm;
    break;
  case 68:
    out[0] = e.meanEccentricity;
    break;
  case 69:
    out[0] = e.meanAngle;
    break;
  case 70:
    out[0] = e.deformation;
    break;
  case 71:
    out[0] = e.drift;
    break;
  }
}

// ElementPtr takes the index of the last index given.
double *DoubleAt(Arry &array, int32_t i, int32_t j) {
  const int32_t index[2] = {i, j};
  return reinterpret_cast<double *>(array.ElementPtr(index, 1));
}

double *DoubleAt(Arry &array, int32_t i) {
  return reinterpret_cast<double *>(array.ElementPtr(&i, 0));
}

template <typename T> std::string Printed(const char *format, T value) {
  // Longer results are cut to 63 characters. The format must hold exactly one conversion that fits
  // T.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

} // namespace

int ResultKindOfMenu(int menuId) {
  for (const ResultKind &k : kKinds)
    if (k.menuId == menuId)
      return k.kind;
  // 0 is free to mean "none" because no row of the table uses it as a kind.
  return 0;
}

// Builds one row per origin position and returns their number. An unknown kind returns 0 with
// title and set untouched; an empty list returns 0 with only the title set.
int ImageList::ResultDataSet(int kind, d3DSet &set, NewStr &title) const {
  const ResultKind *k = FindKind(kind);
  if (!k)
    return 0;
  title.Assign(k->title);
  const int count = Size();
  if (count == 0)
    return 0;
  const int columns = k->columns;
  // All values start as NaN, so a position for which FindByOrigin finds no entry stays a gap
  // instead of a false 0.
  const double nan = QuietNan();
  set.X = Arry(ArrDouble, uint32_t(count));
  if (columns == 1) {
    // A single value per entry makes a plain curve, Y over X, without Z.
    set.Y = Arry(ArrDouble, uint32_t(count));
    for (int r = 0; r < count; ++r)
      *DoubleAt(set.Y, r) = nan;
    set.Z.Clear();
    set.noZ = 1;
  } else {
    // Several values make a matrix: X runs over the entries, Y holds the column numbers from 1,
    // and Z has count rows by columns.
    set.Y = Arry(ArrDouble, uint32_t(columns));
    for (int c = 0; c < columns; ++c)
      *DoubleAt(set.Y, c) = c + 1;
    DimSpec spec;
    spec.Set2D(uint32_t(count), uint32_t(columns));
    set.Z = Arry(ArrDouble, spec);
    for (int r = 0; r < count; ++r)
      for (int c = 0; c < columns; ++c)
        *DoubleAt(set.Z, r, c) = nan;
    set.noZ = 0;
  }
  // The first entry found decides for the whole set whether X is a time or the list index.
  bool timeDecided = false, timeAxis = false;
  double t0 = 0;
  double values[PolyTransform::kExchangeCount];
  for (int r = 0; r < count; ++r) {
    const int i = FindByOrigin(r);
    double x = double(static_cast<uint32_t>(i));
    if (i >= 0) {
      const ImageListEntry &e = *Entry(i);
      double t = 0;
      // Once the first file has failed to give a time, this stops asking the remaining files.
      if ((!timeDecided || timeAxis) && GetFileTimeSec(e.name.c_str(), t, 2)) {
        if (!timeDecided) {
          timeDecided = timeAxis = true;
          // Times count from the first file, which keeps the axis near 0.
          t0 = t;
          title.AppendFormat("%s", " vs. t(s)");
        }
        // frameTime is in milliseconds: 2500 adds 2.5 s. Without it, the frame number adds a
        // microsecond each, so frames of one file keep distinct, ascending X values.
        x = e.frameTime != 0 ? t - t0 + e.frameTime * 0.001 : t - t0 + e.frame * 1e-6;
      } else if (!timeDecided) {
        timeDecided = true; // the first file has no time: no time axis at all
      }
      KindValues(kind, e, values);
      if (columns == 1)
        *DoubleAt(set.Y, r) = values[0];
      else
        for (int c = 0; c < columns; ++c)
          *DoubleAt(set.Z, r, c) = values[c];
    }
    *DoubleAt(set.X, r) = x;
  }
  return count;
}

// Appends one tab-separated line to text. The low bits of flags are options; the bits from
// DescribeIndexShift upwards carry the zero-based entry index, shown from 1, so index 4 prints
// "5:".
void ImageListEntry::Describe(const ImageListEntry &e, NewStr &text, uint32_t flags) {
  const ImageAlignment &a = e.alignment;
  std::string line;
  line.reserve(100);
  if (flags & DescribeLineNumber)
    line += Printed("%u:\t", (flags >> DescribeIndexShift) + 1);
  // The cut keeps the columns narrow: -0.01234 becomes -0.012 at six characters and -0.0123 at
  // seven. For Y the seven include the leading tab.
  line += Printed("% .4g", -a.dx / 256.0).substr(0, flags & DescribeLineNumber ? 7 : 6);
  line += Printed("\t% .4g", -a.dy / 256.0).substr(0, 7);
  line += "\t";
  if (a.angle == 0)
    line += " 0°   \t";
  else
    line += Printed("% .4f°\t", a.angle * kDegPerRad);
  // A scale of 1.00003 prints as "1.0000x" normally, but is left out, tab included, under
  // DescribeHideUnitScale: below 5e-5 four decimals can't show the difference from 1.
  const double off = std::fabs(a.scale - 1.0);
  if (!(flags & DescribeHideUnitScale))
    line += off > 1e-5 ? Printed("%0.4fx\t", a.scale) : std::string("1.0x   \t");
  else if (off >= 5e-5)
    line += Printed("%0.4fx\t", a.scale);
  const PolyTransform &t = a.transform;
  // A short mark for the order of the transform. Order 1 gets its mark only with more than two
  // matches, the same condition under which the text export writes the coefficients.
  switch (t.order) {
  case 1:
    if (t.N_match > 2)
      line += " + ";
    break;
  case 2:
    line += " +-";
    break;
  case 3:
    line += " ++";
    break;
  case 4:
    line += " ++*";
    break;
  default:
    line += "    ";
  }
  line += Printed(" %.3g\t", e.mismatch / 256.0);
  if (e.frame != 0)
    line += Printed("[%d] ", e.frame);
  if (!(flags & DescribeNoName))
    line += flags & DescribeFullPath ? e.name : std::string(GetFileName(e.name.c_str()));
  text.AppendN(line.c_str(), static_cast<uint32_t>(line.size()));
}

void ImageList::FillListBox(ImageListLines &control, uint32_t options) const {
  const int data = control.DataOptions();
  uint32_t flags = 0;
  // A negative value from DataOptions counts as no options; without this test its set bits would
  // switch on both flags.
  if (data >= 0 && (data & 0x10))
    flags |= ImageListEntry::DescribeFullPath;
  if (data >= 0 && (data & 0x20))
    flags |= ImageListEntry::DescribeLineNumber;
  if (options & 0x100)
    flags |= ImageListEntry::DescribeHideUnitScale;
  // Lines appear in origin order, while the number shown in a line is the entry's current list
  // index.
  for (int p = 0; p < Size(); ++p) {
    const int i = FindByOrigin(p);
    if (i < 0)
      continue;
    const ImageListEntry &e = *Entry(i);
    NewStr line("");
    // The shift binds tighter than the |, so the index lands above the option bits.
    ImageListEntry::Describe(e, line, flags | uint32_t(i) << ImageListEntry::DescribeIndexShift);
    // Line state: 2 for the master, 1 for a marked entry, 3 for both.
    control.AddLine(line.text, (i == master ? 2 : 0) | (e.IsMarked() ? 1 : 0));
  }
}
