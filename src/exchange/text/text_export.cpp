/*
 * Turns a data set into text table lines in two steps: TextExportShape sorts the set's arrays into
 * one of four kinds and copies them as doubles, then WriteTextExportData picks a writer from that
 * kind and the requested layout. The writers send their lines through LineWriter and stop at the
 * first error; a null return means success, anything else is a message. Separately,
 * AskTextExportFormat runs the dialog that yields layout, separator and flags, and keeps the
 * confirmed settings in two file-level variables.
 */
#include "exchange/text/text_export.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "ui/dialog/auto_dialog.h"

#include <cstring>

namespace {

constexpr const char *kNotRowsOrColumns =
    "Daten nicht geeignet zum Schreiben in Zeilen- oder Spaltenanordnung!";
constexpr const char *kNotMatrix = "Daten nicht geeignet zum Schreiben als Matrix!";

// The array's current section as doubles in its memory order.
std::vector<double> Doubles(const Arry &a) {
  Arry copy(a, ArrDouble, 0);
  std::vector<double> v(copy.Count());
  // An empty array leaves the vector empty, and memcpy must not be handed its possibly null
  // pointer.
  if (!v.empty())
    std::memcpy(v.data(), copy.Data(), v.size() * sizeof(double));
  return v;
}

bool Present(const Arry &a) { return a.Dims() && a.Count() > 0; }

// Writes the text's lines through one place so that every data line gets its frame.
class LineWriter {
public:
  LineWriter(AsciiFile &file, const TextExportOptions &options) : f_(file), o_(options) {}

  // prefix, the values, suffix, line end.
  const char *Line(const double *values, int n) {
    if (o_.prefix)
      if (const char *e = f_.WriteText(o_.prefix))
        return e;
    return f_.WriteRow(values, n, o_.suffix);
  }
  // The matrix head: a blank cell over the X column, then the Y values.
  const char *Head(const std::vector<double> &y) {
    if (o_.prefix)
      if (const char *e = f_.WriteText(o_.prefix))
        return e;
    if (const char *e = f_.WriteText(" "))
      return e;
    // Marks the blank as the line's first cell, so the Y values stand over the field's columns and
    // not over the X column.
    f_.lineHasValues = true;
    return f_.WriteRow(y.data(), static_cast<int>(y.size()), o_.suffix);
  }

private:
  AsciiFile &f_;
  const TextExportOptions &o_;
};

const char *WriteCoordinates(LineWriter &w, const TextExportData &d) {
  if (d.kind == TextExportData::Cloud) {
    for (size_t i = 0; i < d.z.size(); ++i) {
      const double p[3] = {d.x[i], d.y[i], d.z[i]};
      if (const char *e = w.Line(p, 3))
        return e;
    }
    return nullptr;
  }
  for (uint32_t i = 0; i < d.rows; ++i)
    for (uint32_t j = 0; j < d.columns; ++j) {
      // Y runs fastest: with 2 rows and 3 columns, i = 1 and j = 2 read z[5]. The cast keeps the
      // product from wrapping in 32 bits.
      const double p[3] = {d.x[i], d.y[j], d.z[size_t(i) * d.columns + j]};
      if (const char *e = w.Line(p, 3))
        return e;
    }
  return nullptr;
}

const char *WriteMatrix(LineWriter &w, const TextExportData &d, int layout) {
  const bool grid = d.kind == TextExportData::Grid;
  // A two-dimensional Single keeps its field in x and has no axes, so even the X/Y matrix layout
  // writes it as a plain matrix.
  const std::vector<double> &field = grid ? d.z : d.x;
  const bool withXY = grid && layout == TextExpMatrixXY;
  if (withXY)
    if (const char *e = w.Head(d.y))
      return e;
  // One cell more than the field is wide: the X value goes first, the field's row behind it.
  std::vector<double> row(d.columns + 1);
  for (uint32_t i = 0; i < d.rows; ++i) {
    const double *values = field.data() + size_t(i) * d.columns;
    if (!withXY) {
      if (const char *e = w.Line(values, static_cast<int>(d.columns)))
        return e;
      continue;
    }
    row[0] = d.x[i];
    std::memcpy(row.data() + 1, values, d.columns * sizeof(double));
    if (const char *e = w.Line(row.data(), static_cast<int>(row.size())))
      return e;
  }
  return nullptr;
}

// Handles one-dimensional data. Any layout other than rows, coordinates included, ends up as one
// line per element.
const char *WriteSeries(LineWriter &w, const TextExportData &d, int layout) {
  const std::vector<double> &first = d.x;
  const bool withY = d.kind == TextExportData::Curve;
  if (layout == TextExpRows) {
    if (const char *e = w.Line(first.data(), static_cast<int>(first.size())))
      return e;
    return withY ? w.Line(d.y.data(), static_cast<int>(d.y.size())) : nullptr;
  }
  for (size_t i = 0; i < first.size(); ++i) {
    // Indexing y by x's size relies on both having equal length, as a Curve does. For a Single the
    // 0 is only filler, since just one value is written.
    const double p[2] = {first[i], withY ? d.y[i] : 0};
    if (const char *e = w.Line(p, withY ? 2 : 1))
      return e;
  }
  return nullptr;
}

} // namespace

bool TextExportShape(const d2DSet &set, TextExportData &data) {
  const Arry *x = Present(set.X) ? &set.X : nullptr;
  const Arry *y = Present(set.Y) ? &set.Y : nullptr;
  const Arry *z = !set.noZ && Present(set.Z) ? &set.Z : nullptr;
  const uint32_t shape = ClassifyXYZ(x, y, z);
  // Clears rows and columns too; columns staying 0 is how the writer later recognises
  // one-dimensional data.
  data = TextExportData{};
  if (x && y && z && (shape & XyzSurface)) {
    data.kind = TextExportData::Grid;
    data.rows = z->DimSize(0);
    data.columns = z->DimSize(1);
    data.x = Doubles(*x);
    data.y = Doubles(*y);
    data.z = Doubles(*z);
    // The matrix and coordinate writers index x by row and y by column, so differing lengths are
    // refused. data is already filled by then and must not be used after false.
    return data.x.size() == data.rows && data.y.size() == data.columns;
  }
  if (x && y && z && (shape & XyzCloud)) {
    data.kind = TextExportData::Cloud;
    data.x = Doubles(*x);
    data.y = Doubles(*y);
    data.z = Doubles(*z);
    return true;
  }
  if (x && y && (shape & XyzCurve)) {
    data.kind = TextExportData::Curve;
    data.x = Doubles(*x);
    data.y = Doubles(*y);
    return true;
  }
  // Picks an array only when it is the sole one present; two or three that matched no shape above
  // give null and are refused.
  const Arry *single = x && !y && !z ? x : y && !x && !z ? y : z && !x && !y ? z : nullptr;
  if (!single || single->Rank() > 2)
    return false;
  data.kind = TextExportData::Single;
  if (single->Rank() == 2) {
    data.rows = single->DimSize(0);
    data.columns = single->DimSize(1);
  }
  data.x = Doubles(*single);
  return true;
}

const char *WriteTextExportData(AsciiFile &file, const TextExportData &data, int layout,
                                const TextExportOptions &options) {
  LineWriter w(file, options);
  const bool grid = data.kind == TextExportData::Grid;
  const bool cloud = data.kind == TextExportData::Cloud;
  // A point list has no separate series to lay out, so rows and columns also give one X, Y, Z line
  // per point. Its matrix layouts fall through to the refusal below, because its columns count is
  // 0.
  if ((layout == TextExpCoordinates && (grid || cloud)) ||
      (cloud && (layout == TextExpColumns || layout == TextExpRows)))
    return WriteCoordinates(w, data);
  // Two-dimensional data from here on: a grid asked for as rows or columns is refused, and so is a
  // lone field asked for as coordinates.
  if (data.columns > 0) {
    if (layout != TextExpMatrix && layout != TextExpMatrixXY)
      return kNotRowsOrColumns;
    return WriteMatrix(w, data, layout);
  }
  if (layout == TextExpMatrix || layout == TextExpMatrixXY)
    return kNotMatrix;
  return WriteSeries(w, data, layout);
}

// ---- dialog 15840 ----------------------------------------------------------------------------

namespace {

// Layout by the dialog's button order: rows, columns, matrix with X and Y, matrix, coordinates.
constexpr int kLayoutOfButton[] = {TextExpRows, TextExpColumns, TextExpMatrixXY, TextExpMatrix,
                                   TextExpCoordinates};
enum : uint32_t { kBoxComma = 0x1, kBoxSeparator = 0x2, kBoxTab = 0x4, kBoxFileName = 0x8 };

// Kept for the program's run: "Spaltenanordnung", no check box on.
int16_t g_layoutButton = 1;
uint32_t g_boxes = 0;

} // namespace

bool AskTextExportFormat(platform::Window *owner, TextExportChoice &choice) {
  AutoOptions o;
  o.firstCheck = kTextExportFirstCheckId;
  o.checkCount = 4;
  o.checkBits = g_boxes;
  o.firstRadio = kTextExportLayoutGroupId;
  o.radioCount = 5;
  o.radioIndex = g_layoutButton;
  AutoDialog(owner, DialogInfo{kTextExportHelp, RegisterTextExportResources(), nullptr, nullptr},
             o)
      .RunModal();
  if (o.result != 1)
    return false;
  // An index outside the five buttons keeps the previous choice, so the table lookup below stays
  // in bounds.
  if (o.radioIndex >= 0 && o.radioIndex < 5)
    g_layoutButton = o.radioIndex;
  g_boxes = o.checkBits & 0xF;
  choice.layout = kLayoutOfButton[g_layoutButton];
  // A comma beside the decimal comma would split the numbers: then a semicolon.
  char separator[2];
  size_t n = 0;
  if (g_boxes & kBoxSeparator)
    separator[n++] = (g_boxes & kBoxComma) ? ';' : ',';
  // Tab or blank is appended in every case, so the separator is never empty and has at most two
  // characters. Comma, separator and tab boxes together give a semicolon and a tab; no box gives a
  // single blank.
  separator[n++] = (g_boxes & kBoxTab) ? '\t' : ' ';
  choice.separator.assign(separator, n);
  choice.flags = TextExpAskComments | TextExpNoFilePreset;
  if (g_boxes & kBoxFileName)
    choice.flags |= TextExpFileLine;
  if (g_boxes & kBoxComma)
    choice.flags |= TextExpDecimalComma;
  return true;
}
