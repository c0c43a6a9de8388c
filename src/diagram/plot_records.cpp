// The plot-settings record and arrays read as the data of a curve.

#include "base/datafile/xdf_file.h"
#include "base/text/any_error.h"
#include "diagram/curve.h"
#include "diagram/curve_layout_bytes.h"
#include "diagram/diagram_records.h"
#include "diagram/plot_settings.h"
#include "diagram/record_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace curve_layout_bytes;

namespace {

// Converts a plot's page settings to and from a packed header followed by a palette, and turns
// stored arrays into the x, y and z arrays of a curve. Writing packs the settings at fixed offsets
// and passes them to the raw writer; reading runs the raw reader first, then unpacks the bytes and
// converts older record versions. For curve data the entry type selects how the arrays are loaded,
// and MakeCurveArrays then completes or rejects them. Errors come back as text, and nullptr means
// success.
constexpr char kPlotFormat[] = "Plotformat nicht bekannt";
constexpr char kArrayEmpty[] = "Das Array enthält keine Daten!";
constexpr char kNotACurve[] = "Die Daten sind nicht als Kurve darstellbar!";
constexpr char kUnknownObject[] = "? XDF_???";
constexpr int kPaletteSize = ColorPalette::kSize;

// Fills 50 bytes: five 16-bit values, eight single bytes from 10 and the 32-byte face name from
// 18. Placed at header offset 28, the block ends at 78, where the resolution starts. ReadFont uses
// the same offsets, so both must change together.
void WriteFont(unsigned char *p, const PlotFont &f) {
  PutI16(p + 0, f.height);
  PutI16(p + 2, f.width);
  PutI16(p + 4, f.escapement);
  PutI16(p + 6, f.orientation);
  PutI16(p + 8, f.weight);
  const uint8_t bytes[8] = {f.italic,       f.underline,     f.strikeOut, f.charSet,
                            f.outPrecision, f.clipPrecision, f.quality,   f.pitchAndFamily};
  std::memcpy(p + 10, bytes, sizeof bytes);
  std::memcpy(p + 18, f.faceName, PlotFont::kFaceRoom);
}

void ReadFont(const unsigned char *p, PlotFont &f) {
  f.height = GetI16(p + 0);
  f.width = GetI16(p + 2);
  f.escapement = GetI16(p + 4);
  f.orientation = GetI16(p + 6);
  f.weight = GetI16(p + 8);
  f.italic = p[10];
  f.underline = p[11];
  f.strikeOut = p[12];
  f.charSet = p[13];
  f.outPrecision = p[14];
  f.clipPrecision = p[15];
  f.quality = p[16];
  f.pitchAndFamily = p[17];
  ReadCharField(f.faceName, p + 18, PlotFont::kFaceRoom);
}

// A double array of 0, 1, ... n-1.
Arry *IndexArray(uint32_t n) {
  auto *a = new Arry(ArrDouble, n);
  auto *v = reinterpret_cast<double *>(a->FirstElementPtr());
  for (uint32_t i = 0; i < n; ++i)
    v[i] = i;
  return a;
}

// An array object without dimensions counts as missing, just like a null pointer.
bool Present(const std::unique_ptr<Arry> &a) { return a && a->Dims(); }

} // namespace

// ---- plot settings --------------------------------------------------------------------------

const char *xdfile::WritePlotSettings(const PlotSettings &s, uint16_t diagramCount, uint16_t kind) {
  unsigned char head[kPlotSettingsHeaderSize] = {};
  PutU16(head, kPlotSettingsTag);
  PutU16(head + 2, kPaletteSize);
  PutU16(head + 4, diagramCount);
  const uint32_t diagrams = CountEntries(XDF_DIAGRAM);
  // The field has 16 bits, so a larger count is stored as 65535 instead of wrapping; 65537 would
  // read back as 1.
  PutU16(head + 6, static_cast<uint16_t>(diagrams > 0xFFFF ? 0xFFFF : diagrams));
  PutI32(head + 8, s.paperColor);
  PutF64(head + 12, s.paperHeight);
  PutF64(head + 20, s.paperWidth);
  WriteFont(head + 28, s.font);
  PutU16(head + 78, s.resolution);
  PutU16(head + 80, kPlotSettingsVersion);
  head[82] = static_cast<unsigned char>(s.decimalChar);
  head[83] = static_cast<unsigned char>(s.multiplChar);
  PutU16(head + 84, s.fileNamePrintPos);
  CopyText80(reinterpret_cast<char *>(head + 118), s.comment);
  uint32_t palette[kPaletteSize];
  for (int i = 0; i < kPaletteSize; ++i)
    palette[i] = s.palette.colors[i];
  return WritePlotSettingsRaw(head, palette, kPaletteSize, kind);
}

const char *xdfile::WritePlotSettingsRaw(const unsigned char *header, const uint32_t *palette,
                                         uint16_t count, uint16_t aux) {
  const uint64_t size = kPlotSettingsHeaderSize + 4ull * count;
  if (!Fits(size))
    return ErrorText(DFE_DISK_FULL);
  uint32_t entry = 0;
  if (const char *error = NewEntry(entry, aux))
    return error;
  unsigned char head[kPlotSettingsHeaderSize];
  std::memcpy(head, header, sizeof head);
  // Overwrites the palette length of the caller's header, so that it matches the number of colours
  // written after it.
  PutU16(head + 2, count);
  DataFileError code = WriteCode(head, sizeof head);
  for (uint16_t i = 0; i < count && !code; ++i) {
    unsigned char c[4];
    PutU32(c, palette[i]);
    code = WriteCode(c, 4);
  }
  if (code)
    return Fail(code);
  // Type and size are set only once the last write has succeeded; a failed write has already left
  // through Fail.
  SetEntryType(entry, XDF_PLOT);
  AddDataSize(size);
  return nullptr;
}

// The caller provides 198 bytes for header and kPaletteSize entries for palette. A palette cut
// short is no error: the result is nullptr with count 0, so count must be checked before palette
// is used.
const char *xdfile::ReadPlotSettingsRaw(int32_t n, unsigned char *header, uint32_t *palette,
                                        uint16_t &count, uint16_t *aux) {
  count = 0;
  if (const char *error = SeekEntry(n, XDF_PLOT))
    return error;
  if (aux)
    *aux = CurrentAux();
  if (DataFileError code = ReadCode(header, kPlotSettingsHeaderSize))
    return ErrorText(code);
  if (GetU16(header) != kPlotSettingsTag)
    return kPlotFormat;
  // A palette the file cannot hold counts as none; colours beyond the 16 are not used.
  const uint32_t stored = GetU16(header + 2);
  if (4ull * stored > Remaining())
    return nullptr;
  const uint32_t used = stored < kPaletteSize ? stored : kPaletteSize;
  unsigned char bytes[4 * kPaletteSize];
  if (ReadCode(bytes, 4 * used))
    return nullptr;
  for (uint32_t i = 0; i < used; ++i)
    palette[i] = GetU32(bytes + 4 * i);
  count = static_cast<uint16_t>(used);
  return nullptr;
}

const char *xdfile::ReadPlotSettings(int32_t n, PlotSettings &s, uint16_t *diagrams) {
  unsigned char p[kPlotSettingsHeaderSize];
  uint32_t palette[kPaletteSize];
  uint16_t count = 0;
  if (const char *error = ReadPlotSettingsRaw(n, p, palette, count, nullptr))
    return error;
  if (diagrams) {
    diagrams[0] = GetU16(p + 4);
    diagrams[1] = GetU16(p + 6);
  }
  // Must come before the paper colour below, which older records look up in this palette. Entries
  // from count on keep the colours s already had.
  for (uint16_t i = 0; i < count; ++i)
    s.palette.SetColor(i, palette[i]);
  ReadCharField(s.comment, p + 118, PlotSettings::kCommentRoom);
  s.paperHeight = GetF64(p + 12);
  s.paperWidth = GetF64(p + 20);
  ReadFont(p + 28, s.font);
  s.fileNamePrintPos = GetU16(p + 84);
  s.decimalChar = static_cast<int8_t>(p[82]);
  s.multiplChar = static_cast<int8_t>(p[83]);
  const uint16_t version = GetU16(p + 80);
  // From version 2 on the stored resolution is ignored and s keeps its own value.
  if (version < 2)
    s.resolution = GetU16(p + 78);
  if (version == 0) {
    // Version 0 keeps the font height in two of the bytes that version 3 uses for the paper
    // colour. Positive heights are scaled by 7.5 and others by -10, then rounded: 12 gives 90, -12
    // gives 120. The cap keeps the result inside int16_t, since -4000 would give 40000.
    const int16_t h = GetI16(p + 8);
    const double height = h > 0 ? std::floor(h * 7.5 + 0.5) : std::floor(h * -10.0 + 0.5);
    s.font.height = static_cast<int16_t>(std::min(height, 32767.0));
    // The first records stored an area and a ratio of the paper instead of its size.
    const double ratio = std::sqrt(GetF64(p + 12));
    const double area = GetF64(p + 20);
    // Replaces the paper size taken from the same two doubles above. With 4 at offset 12 and
    // 261.4720725068 at offset 20, ratio is 2, the width 200 and the height 50, so width / height
    // is the stored 4 again.
    s.paperWidth = ratio * area / 2.614720725068;
    s.paperHeight = area / ratio / 2.614720725068;
    // Compared as a signed value, so 0 and anything from 32768 up become 100.
    if (static_cast<int16_t>(s.resolution) <= 0)
      s.resolution = 100;
  }
  // Before version 3 the colour is a palette index in the two bytes at offset 10; later it is a
  // 32-bit value at offset 8.
  s.paperColor =
      version < 3 ? static_cast<int32_t>(s.palette.GetColor(GetI16(p + 10))) : GetI32(p + 8);
  return nullptr;
}

// ---- arrays as curve data -------------------------------------------------------------------

const char *MakeCurveArrays(CurveArrays &a) {
  std::unique_ptr<Arry> *slots[3] = {&a.x, &a.y, &a.z};
  for (auto *slot : slots)
    if (*slot && !(*slot)->Dims())
      slot->reset();
  // The steps below rely on x being filled, so a lone y or z moves into it and takes the same path
  // as a lone x.
  if (!Present(a.x)) {
    if (Present(a.y))
      a.x = std::move(a.y);
    else if (Present(a.z))
      a.x = std::move(a.z);
    else
      return kNotACurve;
  }
  const int present = Present(a.x) + Present(a.y) + Present(a.z);
  if (present >= 2) {
    const uint32_t f = ClassifyXYZ(a.x.get(), a.y.get(), a.z.get());
    if (present == 3 && (f & (XyzSurface | XyzCloud)))
      return nullptr;
    // Three arrays that form neither surface nor cloud can still pass as an x/y curve, and z is
    // then dropped. Without y the data is refused, also when y was moved into x above.
    if (Present(a.y) && (f & XyzCurve)) {
      a.z.reset();
      return nullptr;
    }
    a.x.reset();
    a.y.reset();
    a.z.reset();
    return kNotACurve;
  }
  // Five values become y, with x running from 0 to 4. The length is read from y because the move
  // has emptied x.
  if (a.x->Rank() == 1) {
    a.y = std::move(a.x);
    a.x.reset(IndexArray(a.y->DimSize(0)));
  } else if (a.x->Rank() == 2) {
    // A 3 by 4 matrix becomes the heights, with x = 0..2 and y = 0..3.
    a.z = std::move(a.x);
    a.x.reset(IndexArray(a.z->DimSize(0)));
    a.y.reset(IndexArray(a.z->DimSize(1)));
  }
  return nullptr;
}

const char *xdfile::ReadArrayAsCurveData(int32_t n, uint16_t type, CurveArrays &out, char *name) {
  out = CurveArrays();
  if (name)
    name[0] = 0;
  try {
    if (type == XDF_ARRAY) {
      Arry *read = nullptr;
      if (const char *error = ReadArray(n, read, false, -1))
        return error;
      // Takes ownership at once, so that the early return or an exception during conversion frees
      // the array.
      std::unique_ptr<Arry> array(read);
      if (!array->Dims() || !array->Data())
        return kArrayEmpty;
      if (array->Type() == ArrComplex) {
        out.x = std::make_unique<Arry>(*array, ArrDouble, Arry::CopyRealPart);
        out.y = std::make_unique<Arry>(*array, ArrDouble, Arry::CopyRealPart | Arry::CopyImagPart);
        if (name)
          CopyText80(name, "Im vs. Re");
      } else if (array->Type() == ArrDouble) {
        out.x = std::move(array);
      } else {
        out.x = std::make_unique<Arry>(*array, ArrDouble, 0);
      }
    } else if (type == XDF_DATASET) {
      Arry *read[3] = {};
      if (const char *error = ReadDataSetArrays(n, read, -3, ArrDouble, name, nullptr))
        return error;
      out.x.reset(read[0]);
      out.y.reset(read[1]);
      out.z.reset(read[2]);
    } else if (type == XDF_APP_DATASET) {
      d2DSet set;
      if (const char *error = ReadAppDataSet(n, set, name, nullptr))
        return error;
      out.x = std::make_unique<Arry>(std::move(set.X));
      out.y = std::make_unique<Arry>(std::move(set.Y));
      out.z = std::make_unique<Arry>(std::move(set.Z));
    } else {
      return kUnknownObject;
    }
  } catch (const AnyError &e) {
    // x may already be set when building y throws, so the partial result is discarded.
    out = CurveArrays();
    return e.GetText();
  } catch (const std::bad_alloc &) {
    out = CurveArrays();
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  }
  return MakeCurveArrays(out);
}

const char *xdfile::ReadArrayIntoCurve(int32_t n, uint16_t type, Curve &curve, char *name) {
  CurveArrays arrays;
  if (const char *error = ReadArrayAsCurveData(n, type, arrays, name))
    return error;
  if (!XYZKind(ClassifyXYZ(arrays.x.get(), arrays.y.get(), arrays.z.get())))
    return kNotACurve;
  // Reached only after the arrays are classified as drawable, so the curve is untouched on error.
  // release() ends the ownership held here.
  curve.SetData(arrays.x.release(), arrays.y.release(), arrays.z.release(), true, true);
  return nullptr;
}
