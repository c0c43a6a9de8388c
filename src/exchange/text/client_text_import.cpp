/*
 * Reads a text file into data sets of the main client. The options are settled first, from the
 * caller, the remembered ones and usually a dialog; then the last comment line is tried as a list
 * of field names and the file is rewound to its first data line. One branch per layout reads the
 * arrays and passes them to a SeriesStore, which lets later series refer to the first set; a bare
 * matrix is put into its set directly. The branches leave a failure in one error string, reported
 * after the file is detached.
 */
#include "exchange/text/client_text_import.h"

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/text/float_specials.h"
#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "datasets/model/brelix_data.h"
#include "platform/messages.h"
#include "ui/files/fname.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using platform::IDYES;
using platform::MB_YESNO;

namespace {

const char kAskCaption[] = "Textdatei importieren:";
const char kAskGrid[] = "Koordinatenliste(n) in ein 2D-Grid einordnen?\n(Weitere Umrechnungen s. "
                        "Menü \"Filter | Umformen\")";
const char kMatrix3D[] = "3D Textimport";

// The last comment line when it names the fields of the data.
struct TextHeader {
  // UTF-8, without comment marker or line end; empty when there is no usable header.
  std::string text;
  char separator = ' ';
  int32_t fieldCount = 0;

  bool Present() const { return !text.empty(); }
  // The 1-based field n, or empty.
  std::string Field(int64_t n) const {
    // Without a header fieldCount is 0, so each number yields an empty name.
    if (n < 1 || n > fieldCount)
      return {};
    // Steps over n - 1 separators: in "a;b;c" with n = 3 start goes 0, 2, 4 and the field is c.
    size_t start = 0;
    for (int64_t i = 1; i < n; ++i) {
      const size_t at = text.find(separator, start);
      if (at == std::string::npos)
        return {};
      start = at + 1;
    }
    const size_t end = text.find(separator, start);
    std::string field = text.substr(start, end == std::string::npos ? end : end - start);
    // The cast matters because isspace is undefined for negative values, which UTF-8 bytes of
    // umlauts are where char is signed.
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back())))
      field.pop_back();
    const size_t first = field.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : field.substr(first);
  }
};

// Each separator opens a field except one at the very end: "a;b;" counts 2, "a;;b" counts 3, and
// an empty line counts 1.
int32_t CountFields(const std::string &line, char separator) {
  int32_t n = 1;
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == separator && i + 1 < line.size())
      ++n;
  return n;
}

// Not empty and not beginning with a number (a number directly followed by a letter is text).
bool IsHeaderLine(const std::string &line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos)
    return false;
  const char *start = line.c_str() + first;
  const char *end = start;
  StrtodSpecial(start, &end);
  // "2 3" is data, as the number ends at a blank; "2nd" is a header, as it ends at a letter; "x y"
  // is one because no number was found.
  return end == start || std::isalpha(static_cast<unsigned char>(*end));
}

// A header written as a comment ("# x y", "%x y", "// x y") names its fields after the marker,
// which is no field of its own.
void DropCommentMarker(std::string &text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos)
    return;
  // A run of marker characters is dropped whole. For "# x y" start is 0, marker 1 and rest 2, so
  // two characters go and "x y" stays. A line of markers alone becomes empty, which IsHeaderLine
  // then rejects.
  const size_t marker = text.find_first_not_of("#%!;/", start);
  if (marker == start)
    return;
  const size_t rest = marker == std::string::npos ? marker : text.find_first_not_of(" \t", marker);
  text.erase(0, rest == std::string::npos ? text.size() : rest);
}

// error: the text when the header line is too long to keep.
TextHeader ReadHeader(AsciiFile &file, int32_t commentLines, const char *&error) {
  // Reads on from the current position and so has to run before the data is read; the caller
  // rewinds afterwards.
  TextHeader header;
  error = nullptr;
  if (commentLines <= 0)
    return header;
  if (commentLines > 1 && !file.SkipLines(commentLines - 1))
    return header;
  NewStr line;
  if (const char *text = file.ReadLine(line)) {
    // Compares addresses, not characters: the constant itself serves as the signal. Other read
    // failures only mean that there is no header.
    if (text == AsciiFile::kLongLine)
      error = LongLineText(commentLines);
    return header;
  }
  std::string text = line.text ? line.text : "";
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  DropCommentMarker(text);
  if (!IsHeaderLine(text))
    return header;
  // The fields are counted in the unconverted line below but looked up in the converted one; for
  // ASCII separators both agree, since recoding leaves those bytes alone.
  header.text = ToUtf8(text); // Windows-1252 unless it is UTF-8 already
  char separator = file.separator && *file.separator ? *file.separator : ' ';
  if (separator == ' ' && text.find('\t') != std::string::npos)
    separator = '\t';
  header.separator = separator;
  header.fieldCount = CountFields(text, separator);
  // The reader splits fields at ';' as well as at ',' (unless that is the decimal character),
  // so a header written with either names the columns too.
  const char others[2] = {';', file.decimalChar == ',' ? ';' : ','};
  // Another separator wins only with strictly more fields: "x;y;z" has 1 field at blanks and 3 at
  // ';', so ';' is taken. With a decimal comma both entries are ';' and the second pass changes
  // nothing.
  for (const char other : others) {
    const int32_t otherCount = CountFields(text, other);
    if (otherCount > header.fieldCount) {
      header.separator = other;
      header.fieldCount = otherCount;
    }
  }
  return header;
}

// Text beyond 95 characters would be cut off; the longest format used here, with three numbers of
// 11 characters, needs 58.
std::string Format(const char *format, int32_t a, int32_t b) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string Format(const char *format, int32_t a, int32_t b, int32_t c) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// 0, 1, 2, ... n - 1 as a 1-D double array.
Arry Ramp(uint32_t n) {
  Arry ramp(ArrDouble, n);
  auto *p = reinterpret_cast<double *>(ramp.Data());
  for (uint32_t i = 0; i < n; ++i)
    p[i] = i;
  return ramp;
}

// Series of one file: the later ones share the first set's X (and Y for triples) unless each
// gets its own.
class SeriesStore {
public:
  // Keeps references, so the client and the request must outlive the store.
  SeriesStore(Brelix &client, ImportRequest &request, bool separate)
      : client_(client), request_(request), separate_(separate) {}

  // False when the store failed or was cancelled. handOver: the arrays are dropped after the
  // store, and each is stored once (the later sets do not take an X of their own).
  bool Store(const Arry *x, const Arry *y, const Arry *z, const std::string &name,
             const std::string &comment, bool sharesY, bool handOver = false) {
    // firstSet_ stays -1 until a store has succeeded, so a failed one does not count as the first.
    const bool first = firstSet_ < 0;
    const bool own = first || separate_;
    const Arry *storeX = own ? x : nullptr;
    // A later series brings its own Y even when it shares X; only triples (sharesY) leave out
    // both.
    const Arry *storeY = own || !sharesY ? y : nullptr;
    // 0 means nothing is shared, hence the + 1: first set 0 gives 2, first set 4 gives 10.
    const int share = own ? 0 : (firstSet_ + 1) * 2;
    if (!client_.StoreImportedArrays(request_, storeX, storeY, z, share, false, true,
                                     &request_.options, handOver && (first || !separate_)))
      return false;
    if (first)
      firstSet_ = request_.target;
    client_.NameImportedSet(request_, name.empty() ? nullptr : name.c_str(),
                            comment.empty() ? nullptr : comment.c_str(), true);
    return true;
  }

private:
  Brelix &client_;
  ImportRequest &request_;
  bool separate_;
  int firstSet_ = -1;
};

// 1 gives "1 Reihe fehlt", 3 gives "3 Reihen fehlen".
std::string MissingRowsText(int32_t missing) {
  char text[96];
  std::snprintf(text, sizeof text, "Nicht genügend Daten gefunden: %d Reih%s!", missing,
                missing == 1 ? "e fehlt" : "en fehlen");
  return text;
}

} // namespace

void Brelix::ImportTextFile(int handle, ImportRequest &request, FName &name,
                            TextImportOptions *options) {
  // Once attached, the file is detached on each way out of this method; a new early return has to
  // do the same.
  AsciiFile file;
  if (const char *error = file.Attach(handle)) {
    request.Fail(error);
    return;
  }
  TextImportOptions &remembered = ClientTextImportOptions();
  TextImportOptions &caller = options ? *options : remembered;
  // A set count of 0 or a negative x, y, z or layout stands for "not given". The remembered values
  // are written into the caller's own options, so they stay there even if the dialog is cancelled.
  if (options) {
    if (caller.ordinateSets == 0)
      caller.ordinateSets = remembered.ordinateSets;
    if (caller.x < 0)
      caller.x = remembered.x;
    if (caller.y < 0)
      caller.y = remembered.y;
    if (caller.z < 0)
      caller.z = remembered.z;
    if (caller.layout < 0)
      caller.layout = remembered.layout;
  }
  // Works on a copy, so that a cancelled dialog leaves the remembered options as they were.
  TextImportOptions work(caller);
  // Both flags are decided anew from this request; a leftover from an earlier import would
  // otherwise suppress the dialog.
  work.flags &= ~(TextOkForAll | TextOfferOkForAll);
  if (request.options & kImportSeries) {
    work.flags |= TextOfferOkForAll;
    if (request.options & kImportAllChosen)
      work.flags |= TextOkForAll;
  }
  work.file = &name;
  if (!(work.flags & TextOkForAll)) {
    if (!work.Ask(true)) {
      request.target = kImportCancelled;
      file.Detach();
      return;
    }
    // Noted in the request, so the next file imported with it sets TextOkForAll above and skips
    // the dialog.
    if (work.flags & TextOkForAll)
      request.options |= kImportAllChosen;
  }
  // Tests the option, not whether Ask ran: it is also true for files covered by "ok for all", so
  // the questions of the matrix and free layouts still come up for them.
  const bool dialogShown = !(caller.flags & TextNoDialog);
  caller = work;
  // An import with TextNoDialog does not change the options remembered for later ones.
  if (!(caller.flags & TextNoDialog) && &caller != &remembered)
    remembered = work;

  // Comes before ReadHeader, which looks at file.decimalChar to decide whether ',' may separate
  // names. Both signs of decimal give the same character; 0 leaves the file's setting.
  if (work.decimal)
    file.SetDecimalPoint(work.decimal < 0 ? -work.decimal : work.decimal);
  file.SetMissingValue(work.placeholder, work.replacement);
  SetWaitCursor(true);
  recentFiles.Add(name.Text());
  const int32_t comments = work.CommentCount();
  const char *headerError = nullptr;
  const TextHeader header = ReadHeader(file, comments, headerError);
  if (headerError) {
    SetWaitCursor(false);
    file.Detach();
    request.Fail(headerError);
    return;
  }
  // Goes back to data row 0, so whoever calls this while tracking nextRow must set that to 0 as
  // well.
  auto rewind = [&] {
    file.Seek(0);
    file.SkipLines(comments);
  };
  rewind();

  // Widened before abs, which would overflow for the smallest int32_t; -3 gives 3 and 0 gives 1.
  const int64_t series = std::max<int64_t>(1, std::abs(static_cast<int64_t>(work.ordinateSets)));
  SeriesStore store(*this, request, (work.flags2 & kTextSeparateX) != 0);
  std::string error;
  d3DSet set;

  switch (work.layout) {
  case TextRows: {
    const bool named = header.Present() && header.fieldCount >= std::max(work.x, work.y);
    // Numbers start at 1, so an x below that names no row and adds no suffix.
    const std::string xSuffix = work.x >= 1 ? " vs. " + header.Field(work.x) : std::string();
    int64_t nextRow = 0; // rows after the comment lines read so far
    int32_t row = work.y;
    for (int64_t s = 0; s < series; ++s) {
      const char *text = nullptr;
      if (s == 0) {
        const int32_t rows[2] = {work.x - 1, work.y - 1};
        Arry *arrays[2] = {&set.X, &set.Y};
        text = work.ReadRows(file, rows, arrays, 2);
        nextRow = std::max(work.x, work.y);
      } else {
        // The Y rows follow one another but step over the X row: with x = 3, row 2 is followed by
        // row 4.
        row = row + 1 == work.x ? row + 2 : row + 1;
        // ReadRows counts from the current position, so a row already passed needs a rewind. With
        // x = 5 and y = 1 the first read ends at nextRow 5; row 2 has index 1, so the file is
        // rewound and one row skipped. Row 3 then follows directly with offset 0.
        if (row - 1 < nextRow) {
          rewind();
          nextRow = 0;
        }
        const int32_t rows[1] = {static_cast<int32_t>(row - 1 - nextRow)};
        Arry *arrays[1] = {&set.Y};
        text = work.ReadRows(file, rows, arrays, 1);
        nextRow = row;
        // A text without a file error means that the rows ran out. Of 5 series, a stop at s = 3
        // reports 2 missing; the sets stored before remain.
        if (text && !file.ErrorText()) {
          error = MissingRowsText(static_cast<int32_t>(series - s));
          break;
        }
      }
      if (text) {
        error = text;
        break;
      }
      const std::string comment =
          Format(named ? "Zeile %d, %d" : "X, Y = Datenzeile %d, %d", work.x, row);
      const std::string seriesName = named ? header.Field(row) + xSuffix : std::string();
      if (!store.Store(&set.X, &set.Y, nullptr, seriesName, comment, false))
        break;
    }
    break;
  }
  case TextColumns: {
    std::vector<Arry> arrays;
    // An error does not end this branch: the arrays that came back are still stored, and the text
    // is reported at the end. The limit is applied before the cast, so a large count cannot
    // overflow it.
    if (const char *text = work.ReadColumns(
            file, work.x, work.y, static_cast<int32_t>(std::min<int64_t>(series, kMaxTextColumn)),
            arrays))
      error = text;
    const bool named = header.Present() && header.fieldCount >= std::max(work.x, work.y);
    const std::string xSuffix = work.x >= 1 ? " vs. " + header.Field(work.x) : std::string();
    // The first array is X: 4 arrays make 3 sets, a single one makes a set without Y, and none
    // makes no set.
    const size_t sets = arrays.size() > 1 ? arrays.size() - 1 : (arrays.empty() ? 0 : 1);
    int32_t column = work.y;
    for (size_t s = 0; s < sets; ++s) {
      if (s > 0)
        column = column + 1 == work.x ? column + 2 : column + 1;
      const Arry *y = s + 1 < arrays.size() ? &arrays[s + 1] : nullptr;
      const std::string comment =
          Format(named ? "Spalte %d, %d" : "X, Y = Spalte %d, %d", work.x, column);
      const std::string seriesName = named ? header.Field(column) + xSuffix : std::string();
      // The columns go to the sets as they are: each value was written once, when read.
      if (!store.Store(&arrays[0], y, nullptr, seriesName, comment, false, true))
        break;
    }
    break;
  }
  case TextMatrixXY: {
    if (const char *text = ReadTextMatrix(&work, file, work.x, set, true))
      error = text;
    else
      store.Store(&set.X, &set.Y, &set.Z, header.text, kMatrix3D, false);
    break;
  }
  case TextMatrix: {
    if (const char *text = ReadTextMatrix(&work, file, work.x, set, false)) {
      error = text;
      break;
    }
    const int target = ChooseTargetDataSet(request.target, &request.options);
    request.target = target;
    BrelixData *data = target >= 0 ? DataSet(target) : nullptr;
    if (!data)
      break;
    // Asked before the change is announced, so the set is still untouched while the question is
    // open.
    const bool grid =
        dialogShown && AskUser("3D-Datensatz konstruieren?", kAskCaption, MB_YESNO) == IDYES;
    NotifyDataSetChange(true, target);
    // Axes left from the set's former data would not belong to the new matrix.
    data->X.Clear();
    data->Y.Clear();
    data->Z.Swap(set.Z);
    data->noZ = 0;
    if (grid) {
      // X runs along the matrix's first dimension (the file's rows), Y along its second.
      data->X = Ramp(data->Z.DimSize(0));
      data->Y = Ramp(data->Z.DimSize(1));
    }
    SetDataSetModifiedQuiet(target, !grid);
    DataSetChanged(target, true);
    NameImportedSet(request, header.text.empty() ? nullptr : header.text.c_str(), kMatrix3D, true);
    break;
  }
  case TextTripleRows:
  case TextTripleColumns: {
    std::vector<Arry> arrays; // X, Y, Z1, Z2, ...
    const bool rows = work.layout == TextTripleRows;
    if (rows) {
      arrays.resize(3);
      const int32_t r[3] = {work.x - 1, work.y - 1, work.z - 1};
      Arry *a[3] = {&arrays[0], &arrays[1], &arrays[2]};
      if (const char *text = work.ReadRows(file, r, a, 3)) {
        error = text;
        break;
      }
    } else if (const char *text = work.ReadTripleColumns(
                   file, work.x, work.y, work.z,
                   static_cast<int32_t>(std::min<int64_t>(series, kMaxTextColumn)), arrays)) {
      error = text;
      break;
    }
    const bool grid = AskUser(kAskGrid, kAskCaption, MB_YESNO) == IDYES;
    // MakeGrid works on an X and Y of its own for each Z, so gridded sets cannot refer to the
    // first set's axes and are stored as separate ones.
    SeriesStore gridStore(*this, request, true);
    int64_t nextRow = std::max({work.x, work.y, work.z});
    // Cast before the subtraction: fewer than two arrays then give a negative count and no pass,
    // where size_t would wrap around.
    const int64_t count = rows ? series : static_cast<int64_t>(arrays.size()) - 2;
    for (int64_t s = 0; s < count; ++s) {
      // In rows one array is reused and refilled for each Z; in columns each Z has been read
      // already.
      Arry *z = rows ? &arrays[2] : &arrays[static_cast<size_t>(s) + 2];
      const int32_t zIndex = static_cast<int32_t>(work.z + s);
      if (rows && s > 0) {
        // Same stepping as for TextRows: a row behind the reading position needs a rewind first.
        if (zIndex - 1 < nextRow) {
          rewind();
          nextRow = 0;
        }
        const int32_t r[1] = {static_cast<int32_t>(zIndex - 1 - nextRow)};
        Arry *a[1] = {z};
        const char *text = work.ReadRows(file, r, a, 1);
        nextRow = zIndex;
        if (text) {
          error = file.ErrorText() ? text : MissingRowsText(static_cast<int32_t>(count - s));
          break;
        }
      }
      const std::string comment =
          Format(rows ? "X, Y, Z = Datenzeile %d, %d, %d" : "X, Y, Z = Spalte %d, %d, %d", work.x,
                 work.y, zIndex);
      if (grid) {
        // The grid is built in a set of its own, because the X and Y lists are needed again for
        // the next Z.
        d2DSet g;
        g.X = Arry(arrays[0], ArrDouble, 0);
        g.Y = Arry(arrays[1], ArrDouble, 0);
        g.Z = Arry(*z, ArrDouble, 0);
        if (const char *text = g.MakeGrid()) {
          error = text;
          break;
        }
        if (!gridStore.Store(&g.X, &g.Y, &g.Z, header.text, comment, true))
          break;
      } else if (!store.Store(&arrays[0], &arrays[1], z, header.text, comment, true)) {
        break;
      }
    }
    break;
  }
  case TextFree: {
    int32_t lines = 0;
    if (const char *text = work.ReadFree(file, work.x, set, lines)) {
      error = text;
      break;
    }
    // Without values n is 0 and the question is left out.
    const uint32_t n = set.Y.Data() ? set.Y.Count() : 0;
    if (dialogShown && n && AskUser("2D-Datensatz konstruieren?", kAskCaption, MB_YESNO) == IDYES)
      set.X = Ramp(n);
    char comment[48];
    std::snprintf(comment, sizeof comment, "Y = Daten ab Zeile %d...", work.x);
    store.Store(set.X.Data() ? &set.X : nullptr, &set.Y, nullptr, header.text, comment, false);
    break;
  }
  default:
    error = "Kann Datenformat nicht bearbeiten!";
    break;
  }

  SetWaitCursor(false);
  file.Detach();
  // Sets stored before the failure are kept; only the request is marked as failed.
  if (!error.empty())
    request.Fail(error);
}
