/*
 * Writes an image list to a text file and reads it back, with the dialogs around both. A file
 * starts with "#Key=value" lines, followed by one comma-separated row per image. Export fills it
 * through LineWriter, which remembers the first error. Import collects the header in an
 * ImageListTextHeader while the rows go straight into the list, and applies the header only after
 * all rows are read, and only when the list was replaced rather than extended. Key tables and
 * array order are shared by both directions, so they must change together.
 */
#include "stack/imagelist/image_list_text.h"

#include "base/datafile/ascii_file.h"
#include "base/datafile/data_file.h"
#include "base/datafile/file_names.h"
#include "base/text/text_encoding.h"
#include "base/text/text_scanner.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "stack/imagelist/image_list.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

// The writer uses only 1_1. The reader accepts both, and 1_0 makes the import scale the two dark
// limits.
const char *const kVersion10 = "##Morvek_Image_List_Version_1_0";
const char *const kVersion11 = "##Morvek_Image_List_Version_1_1";
const char *const kCommentKey = "#Comment=";
// The 11 counts the file name and the ten numbers behind it; the transform and star values that
// may follow in a row are not named.
const char *const kRowHeader = "#Rows=11: Imagefile, Frameindex, X, Y, Angle, Scaling, Aspect, "
                               "Preamp, Format, Select, Mismatch";
const char *const kTextFilter = "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*|";
const char *const kImportCaption = "Dateiliste importieren:";

// The position in this array is the index into ImageListTextHeader::ints and also the keyword id.
// It must agree with the header's index constants and with the value array in WriteImageListText.
const char *const kIntKeys[ImageListTextHeader::IntKeyCount] = {
    "#Num_Images=",           "#Is_Active=",
    "#Master_Index=",         "#PixelResolution=",
    "#Dark_Intensity_Limit=", "#Dark_Difference_Limit=",
    "#Image_Format=",         "#StackOptions=",
    "#StackScaling=",         "#ZeroOffset=",
    "#RangeFirst=",           "#RangeLast=",
    "#VarianceClipHigh=",     "#VarianceClipLow=",
    "#MixLimitLow=",          "#MixLimitHigh=",
};
const char *const kRealKeys[ImageListTextHeader::RealKeyCount] = {
    "#MixWeight=", "#NormalGain=", "#SelectLimit="};
const char *const kSubFieldKeys[3][2] = {{"#Sub_Field_0_X=", "#Sub_Field_0_Y="},
                                         {"#Sub_Field_1_X=", "#Sub_Field_1_Y="},
                                         {"#Sub_Field_2_X=", "#Sub_Field_2_Y="}};

// Ids of the keyword table beside the integer keys (0..15).
constexpr int KeyReal = 20;
// Six ids from here, 2 * sub-field + axis: "#Sub_Field_1_Y=" is 30 + 2 + 1 = 33. The id ranges
// must not overlap, since ReadHeaderLine tells the kinds of key apart by range alone.
constexpr int KeySubField = 30;
constexpr int KeyVersion10 = 100;
constexpr int KeyVersion11 = 101;
constexpr int KeyComment = 102;

const ScanKeyword *KeyTable() {
  // Built once on the first call and never changed afterwards, so the returned pointer stays
  // valid.
  static const std::vector<ScanKeyword> table = [] {
    std::vector<ScanKeyword> t;
    t.push_back({kVersion10, KeyVersion10});
    t.push_back({kVersion11, KeyVersion11});
    t.push_back({kCommentKey, KeyComment});
    for (int k = 0; k < ImageListTextHeader::IntKeyCount; ++k)
      t.push_back({kIntKeys[k], k});
    for (int k = 0; k < ImageListTextHeader::RealKeyCount; ++k)
      t.push_back({kRealKeys[k], KeyReal + k});
    for (int s = 0; s < 3; ++s)
      for (int a = 0; a < 2; ++a)
        t.push_back({kSubFieldKeys[s][a], KeySubField + 2 * s + a});
    // The null key ends the table, as only a bare pointer without a length is handed out.
    t.push_back({nullptr, 0});
    return t;
  }();
  return table.data();
}

std::string AsUtf8(std::string_view text) {
  // Text that is already valid UTF-8, plain ASCII included, passes unchanged; anything else is
  // converted.
  return IsValidUtf8(text) ? std::string(text) : ToUtf8(text);
}

// "%d": an optionally signed whole number after blanks; false when none stands there.
bool ScanInt(const char *&p, int32_t &out) {
  char *end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p)
    return false;
  // Too large numbers end at the int32 range: 5000000000 gives 2147483647.
  out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  // The position moves only on success, so a failed scan leaves it where it was.
  p = end;
  return true;
}

// Up to max numbers, each after the first directly preceded by a comma ("%lf, %lf, ...").
template <typename T, typename Scan> int ScanList(const char *p, T *out, int max, Scan scan) {
  int count = 0;
  while (count < max) {
    // The comma must follow the number at once, while blanks after it are skipped by the number
    // scan: "1, 2 ,3" yields two numbers. Elements beyond the returned count keep what the caller
    // put there.
    if (count > 0) {
      if (*p != ',')
        break;
      ++p;
    }
    if (!scan(p, out[count]))
      break;
    ++count;
  }
  return count;
}

bool ScanReal(const char *&p, double &out) {
  char *end = nullptr;
  // strtod also takes "nan" and "inf", which is why TruncColumn has to deal with them.
  const double v = std::strtod(p, &end);
  if (end == p)
    return false;
  out = v;
  p = end;
  return true;
}

// trunc(v) for the integer columns; values out of range end at the range, NaN gives 0.
int64_t TruncColumn(double v) {
  // Only NaN differs from itself.
  if (!(v == v))
    return 0;
  // The limit lies just below 2^63 (about 9.223e18). Converting a double outside the int64 range
  // is undefined, so the ends are caught before the cast.
  if (v >= 9.2e18)
    return INT64_MAX;
  if (v <= -9.2e18)
    return INT64_MIN;
  return static_cast<int64_t>(std::trunc(v));
}

int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// The file name at the position: the part's rule (up to the next '"' or ',' after one opening
// quote), and a quoted name with a closing quote taken whole, with "" for a quote inside.
std::string ReadRowName(TextScanner &scanner) {
  // Leaves the position behind the name and its closing character. An empty result makes ReadRow
  // drop the row.
  scanner.SkipBlanks();
  const char *s = scanner.Line();
  int32_t pos = scanner.pos;
  if (s[pos] == '"') {
    std::string name;
    for (int32_t i = pos + 1; s[i]; ++i) {
      if (s[i] != '"') {
        name += s[i];
      } else if (s[i + 1] == '"') {
        // A doubled quote stands for one: "a""b.fit" in quotes gives a"b.fit. The extra step keeps
        // the second quote from being taken as the closing one.
        name += '"';
        ++i;
      } else {
        scanner.pos = i + 1;
        return name;
      }
    }
    ++pos; // no closing quote: the plain rule from behind the opening quote
  }
  std::string name;
  while (s[pos] && s[pos] != '"' && s[pos] != ',')
    name += s[pos++];
  // Steps over the quote or comma that ended the name, but not past the end of the line.
  if (s[pos])
    ++pos;
  scanner.pos = pos;
  return name;
}

// Handles one '#' line. Lines with an unknown key change nothing, and a key whose value can't be
// read leaves its field unset.
void ReadHeaderLine(TextScanner &scanner, ImageListTextHeader &header, std::string &comment) {
  const int id = scanner.MatchKeyword(KeyTable());
  const char *p = scanner.Line() + scanner.pos;
  if (id == KeyVersion10) {
    header.version = 10;
  } else if (id == KeyVersion11) {
    header.version = 11;
  } else if (id == KeyComment) {
    // Each further comment line starts a new line of the text. On an import that keeps the old
    // entries the comment isn't cleared, so the file's lines are added below the existing ones.
    if (!comment.empty())
      comment += "\r\n";
    comment += AsUtf8(p);
  } else if (id >= 0 && id < ImageListTextHeader::IntKeyCount) {
    int32_t v = 0;
    if (ScanInt(p, v))
      header.ints[id] = v;
  } else if (id >= KeyReal && id < KeyReal + ImageListTextHeader::RealKeyCount) {
    double v = 0;
    if (ScanReal(p, v))
      header.reals[id - KeyReal] = v;
  } else if (id >= KeySubField && id < KeySubField + 6) {
    const int s = (id - KeySubField) / 2, a = (id - KeySubField) % 2;
    // Start and count are required; the step may be missing and is then 1: "100, 50" gives start
    // 100, count 50, step 1.
    int32_t v[3] = {0, 0, 1};
    const int n = ScanList(p, v, 3, ScanInt);
    if (n >= 2) {
      SubFieldAxis &axis = header.subFields[s].axis[a];
      axis.start = v[0];
      axis.count = static_cast<uint32_t>(v[1]);
      axis.step = n >= 3 ? v[2] : 1;
      // Tells the import that this axis was really in the file; otherwise the current sub-field is
      // kept.
      header.axisGiven[s][a] = true;
    }
  }
}

// Adds one entry per named row. Columns are taken as far as they are present; for missing ones the
// new entry keeps the values AppendEntry gave it.
void ReadRow(TextScanner &scanner, ImageList &list, int &rows) {
  const std::string name = ReadRowName(scanner);
  if (name.empty())
    return;
  scanner.SkipSeparators();
  double v[11] = {};
  // Reading stops after at most 11 numbers, so the transform coefficients and star values that the
  // export may add are not taken back.
  const int c = ScanList(scanner.Line() + scanner.pos, v, 11, ScanReal);
  ImageListEntry &e = list.AppendEntry(AsUtf8(name).c_str());
  ImageAlignment &a = e.alignment;
  if (c >= 1)
    e.frame = ToInt32(TruncColumn(v[0]));
  // X and Y count only as a pair; a row that ends after X sets neither. Sign and unit are turned
  // back: 1.5 is stored as -384.
  if (c >= 3) {
    a.dx = static_cast<float>(-v[1] * 256.0);
    a.dy = static_cast<float>(-v[2] * 256.0);
  }
  if (c >= 4)
    a.SetAngle(-v[3] * kRadPerDeg);
  if (c >= 5)
    a.SetScale(v[4]);
  if (c >= 6)
    a.aspect = static_cast<float>(v[5]);
  if (c >= 7)
    a.preamp = static_cast<float>(v[6]);
  if (c >= 8)
    a.format = ToInt32(TruncColumn(v[7]));
  // The cast keeps the low 16 bits. The export writes the flags as a signed number, so 0x8001 goes
  // out as -32767 and comes back as 0x8001.
  if (c >= 9)
    e.flags = static_cast<uint16_t>(TruncColumn(v[8]));
  // Back to 1/256 units: 1.5 gives 384.
  if (c >= 10)
    e.mismatch = static_cast<uint16_t>(TruncColumn(v[9] * 256.0));
  // Runs last, when offsets, angle and scale are all in place.
  a.BuildTransform();
  ++rows;
}

// Writers that stop at the first error.
class LineWriter {
public:
  // Keeps only a reference, so the file must outlive the writer. Calls return the writer itself,
  // which lets a line be chained as Text, Text, End; after an error the rest of the chain does
  // nothing.
  explicit LineWriter(AsciiFile &f) : file(f) {}
  LineWriter &Text(const char *text) {
    if (!error)
      error = file.WriteText(text);
    return *this;
  }
  LineWriter &Text(const std::string &text) { return Text(text.c_str()); }
  LineWriter &Doubles(const double *v, int n) {
    if (!error)
      error = file.WriteDoubles(v, n);
    return *this;
  }
  LineWriter &End() {
    if (!error)
      error = file.NewLine();
    return *this;
  }
  LineWriter &Key(const char *key, int32_t value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    return Text(key).Text(number).End();
  }
  LineWriter &Key(const char *key, double value) {
    char number[40];
    // Eight significant digits: 0.123456789 is written as 0.12345679.
    std::snprintf(number, sizeof number, "%.8g", value);
    return Text(key).Text(number).End();
  }

  AsciiFile &file;
  // The message of the first failure, null as long as everything succeeded.
  const char *error = nullptr;
};

void WriteComment(LineWriter &w, const std::string &comment) {
  std::size_t i = 0;
  // The body runs at least once, so an empty comment still writes one empty "#Comment=" line.
  do {
    std::size_t j = i;
    while (j < comment.size() && comment[j] != '\r' && comment[j] != '\n')
      ++j;
    w.Text(kCommentKey).Text(comment.substr(i, j - i)).End();
    if (j < comment.size()) {
      const char first = comment[j++];
      // Two different break characters in a row count as one break, two equal ones as two.
      // "a\r\nb" gives two lines, "a\n\nb" three with an empty one between.
      if (j < comment.size() && (comment[j] == '\r' || comment[j] == '\n') && comment[j] != first)
        ++j;
    }
    i = j;
  } while (i < comment.size());
}

void ShowFileError(ImageListTextWindow &window, const std::string &name, const char *text) {
  // Null means no error, so callers can pass a result on without testing it.
  if (!text)
    return;
  platform::GetPrompter().MessageBox(window.PromptOwner(), name + " :\n\n" + text,
                                     "Fehler:", platform::MB_OK | platform::MB_ICONERROR);
}

} // namespace

// The import applies a value only when it is 0 or more, so the unset marks have to be negative.
ImageListTextHeader::ImageListTextHeader() {
  for (int &v : ints)
    v = kUnsetInt;
  for (double &v : reals)
    v = kUnsetReal;
}

// The counterpart of ReadRowName: quotes inside the name are doubled, which lets commas and quotes
// survive the round trip.
std::string QuoteListFileName(const std::string &name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"')
      out += '"';
  }
  return out + "\"";
}

// Returns 1 to keep, 0 to replace and -1 for cancel. With neither entries nor a local image there
// is nothing to lose, so 0 comes back without a question.
int ImageListTextWindow::AskKeepEntries() {
  const char *text = nullptr;
  if (List().Count() > 0)
    text = "Sollen die bisher ausgewählten Bilder erhalten bleiben?";
  else if (HasLocalImage())
    text = "Soll das lokale Bild erhalten bleiben?";
  if (!text)
    return 0;
  const int answer =
      platform::GetPrompter().MessageBox(PromptOwner(), text, "Bilder-Liste laden oder einfügen",
                                         platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  return answer == platform::IDCANCEL ? -1 : answer == platform::IDYES ? 1 : 0;
}

void ImageListTextWindow::ActivateListMaster(int i) {
  List().SetMasterIndex(i);
  List().active = 1;
}

// ---- writing ----

const char *WriteImageListText(AsciiFile &file, ImageListTextWindow &window) {
  const ImageList &list = window.List();
  // Point and comma are fixed because the reader splits at commas: with a decimal comma, "1,5"
  // would be read as two numbers.
  file.SetDecimalPoint('.');
  file.separator = ", ";
  LineWriter w(file);
  w.Text(kVersion11).End();
  WriteComment(w, window.Comment());
  using H = ImageListTextHeader;
  // In the order of kIntKeys. The high variance clip has one key for two settings: with 0x2000 set
  // in StackOptions it carries clipKappa, otherwise clipUpper.
  const int32_t ints[H::IntKeyCount] = {
      list.Size(),
      list.active ? 1 : 0,
      list.MasterOrigin(),
      window.PixelResolution(),
      list.Dark_Intensity_Limit,
      list.Dark_Difference_Limit,
      window.ImageFormat() & 0xFF,
      static_cast<int16_t>(list.StackOptions),
      list.StackScaling,
      list.ZeroOffset,
      static_cast<int32_t>(list.RangeFirst),
      static_cast<int32_t>(list.RangeLast),
      list.StackOptions & 0x2000 ? int32_t{list.clipKappa} : int32_t{list.clipUpper},
      list.VarianceClipLow,
      list.MixLimitLow,
      list.MixLimitHigh,
  };
  for (int k = 0; k < H::IntKeyCount; ++k)
    w.Key(kIntKeys[k], ints[k]);
  w.Key(kRealKeys[H::MixWeight], list.MixWeight);
  w.Key(kRealKeys[H::NormalGain], double(list.NormalGain));
  w.Key(kRealKeys[H::SelectLimit], double(list.SelectLimit));
  // The third sub-field belongs to the window, not to the list; the import writes it back to the
  // same place.
  const SubField *subFields[3] = {&list.subFields[0], &list.subFields[1], &window.OwnSubField()};
  for (int s = 0; s < 3; ++s)
    for (int a = 0; a < 2; ++a) {
      const SubFieldAxis &axis = subFields[s]->axis[a];
      // Three numbers of up to 11 characters, two separators and the end take 38 bytes at most.
      char text[48];
      std::snprintf(text, sizeof text, "%d, %d, %d", axis.start, static_cast<int32_t>(axis.count),
                    axis.step);
      w.Text(kSubFieldKeys[s][a]).Text(text).End();
    }
  w.Text(kRowHeader).End();
  // Rows go out in origin order because the master is given by its origin too, while the import
  // uses that number as an index into the rows.
  for (int p = 0; p < list.Size() && !w.error; ++p) {
    const int i = list.FindByOrigin(p);
    if (i < 0)
      continue;
    const ImageListEntry &e = *list.Entry(i);
    const ImageAlignment &a = e.alignment;
    // The same order, signs and units that ReadRow undoes: dx = -384 is written as 1.5, and angles
    // change from radians to degrees.
    const double columns[10] = {
        double(static_cast<uint32_t>(e.frame)),
        -a.dx / 256.0,
        -a.dy / 256.0,
        -a.angle * kDegPerRad,
        a.scale,
        a.aspect,
        a.preamp,
        double(a.format),
        double(static_cast<int16_t>(e.flags)),
        e.mismatch / 256.0,
    };
    w.Text(QuoteListFileName(e.name) + ", ").Doubles(columns, 10);
    const PolyTransform &t = a.transform;
    // Only a transform fitted from more than two matches is written. Order, eight cx, eight cy and
    // six fit figures make 23 numbers, followed by the seven star values.
    if (t.order >= 1 && t.N_match > 2) {
      double exchange[PolyTransform::kExchangeCount];
      exchange[0] = t.order;
      for (int k = 0; k < 8; ++k) {
        exchange[1 + k] = t.cx[k];
        exchange[9 + k] = t.cy[k];
      }
      exchange[17] = t.N_match;
      exchange[18] = t.N_ok;
      exchange[19] = t.N;
      exchange[20] = t.sig;
      exchange[21] = t.N_Master;
      exchange[22] = t.sy;
      const double stars[7] = {
          double(e.starCount), double(e.subCount), e.meanFwhm, e.meanEccentricity,
          e.meanAngle,         e.deformation,      e.drift};
      w.Doubles(exchange, PolyTransform::kExchangeCount).Doubles(stars, 7);
    }
    w.End();
  }
  return w.error;
}

// ---- reading ----

int ReadImageListText(TextScanner &scanner, ImageListTextHeader &header, ImageList &list,
                      std::string &comment) {
  int rows = 0;
  bool more = scanner.NextDataLine();
  // The header ends at the first line without '#'. A '#' line further down is read as an image
  // row.
  while (more && scanner.SkipBlanks() == '#') {
    ReadHeaderLine(scanner, header, comment);
    more = scanner.NextDataLine();
  }
  for (; more; more = scanner.NextDataLine())
    ReadRow(scanner, list, rows);
  return rows;
}

// ---- the commands ----

bool ExportImageList(ImageListTextWindow &window) {
  platform::FileDialogSpec spec;
  spec.title = "Bilder-Liste exportieren (*.txt)";
  spec.filter = kTextFilter;
  spec.defaultExt = "txt";
  spec.flags = platform::OFN_OVERWRITEPROMPT | platform::OFN_HIDEREADONLY;
  // An empty list has no first entry and so gets no proposed name.
  if (const ImageListEntry *first = window.List().Entry(0)) {
    // A proposal without the image's extension.
    std::string proposal = first->name;
    const char *ext = GetFileExt(proposal.c_str());
    // The extra 1 removes the dot as well: for "m31.fits" the extension starts at 4 and the name
    // is cut to 3 characters. An existing txt extension stays.
    if (*ext && strcasecmp(ext, "txt") != 0)
      proposal.resize(static_cast<std::size_t>(ext - proposal.c_str()) - 1);
    spec.initialName = proposal;
  }
  const auto answer = platform::GetPrompter().AskSaveFile(window.PromptOwner(), spec);
  if (!answer || answer->Paths().empty())
    return false;
  std::string name = answer->Paths()[0];
  if (!*GetFileExt(name.c_str()))
    name += ".txt";
  AsciiFile file;
  const char *error = file.Create(name.c_str(), CreateReplace);
  if (!error) {
    // The old list is replaced only by a complete one.
    error = WriteImageListText(file, window);
    // A failed write discards the new file; a failure in closing is reported in the same way.
    if (error)
      file.Discard();
    else
      error = file.Close(false);
  }
  ShowFileError(window, name, error);
  return !error;
}

// Returns the number of rows read, 0 when nothing was imported and -1 when the question about the
// old entries was cancelled. The old list is touched only after the file is open and accepted as
// text.
int ImportImageList(ImageListTextWindow &window, const char *given) {
  const int keep = window.AskKeepEntries();
  if (keep < 0)
    return -1;
  const bool append = keep == 1;
  std::string name;
  // A given name that isn't a plain file name is ignored, and the dialog asks instead.
  if (given && IsPlainFileName(given)) {
    name = given;
  } else {
    platform::FileDialogSpec spec;
    spec.title = "Bilder-Liste importieren (*.txt)";
    spec.filter = kTextFilter;
    spec.defaultExt = "txt";
    spec.flags = platform::OFN_FILEMUSTEXIST | platform::OFN_HIDEREADONLY;
    const auto answer = platform::GetPrompter().AskOpenFile(window.PromptOwner(), spec);
    if (!answer || answer->Paths().empty())
      return 0;
    name = answer->Paths()[0];
  }
  platform::Prompter &prompter = platform::GetPrompter();
  AsciiFile file;
  if (const char *error = file.Open(name.c_str(), false)) {
    ShowFileError(window, name, error);
    return 0;
  }
  if (!(file.DetectFileKind(name.c_str()) & 0x80) &&
      prompter.MessageBox(window.PromptOwner(),
                          "Bei der Datei scheint es sich nicht um eine Textdatei zu handeln! "
                          "Trotzdem importieren?",
                          kImportCaption,
                          platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) {
    file.Close(false);
    return 0;
  }
  // Scanning has to begin at the first line, wherever the check of the file kind left the
  // position.
  file.Seek(0);
  ImageList &list = window.List();
  if (!append) {
    list.Clear();
    window.Comment().clear();
  }
  ImageListTextHeader header;
  TextScanner scanner(&file);
  const int rows = ReadImageListText(scanner, header, list, window.Comment());
  const char *readError = file.ErrorText();
  using H = ImageListTextHeader;
  // When the old entries are kept, the file's settings and master are ignored and those in use
  // stay; the list is only made active.
  if (rows > 0 && append) {
    list.active = 1;
  } else if (rows > 0) {
    SubField *targets[3] = {&list.subFields[0], &list.subFields[1], &window.OwnSubField()};
    for (int s = 0; s < 3; ++s)
      for (int a = 0; a < 2; ++a)
        if (header.axisGiven[s][a] && header.subFields[s].axis[a].step > 0)
          targets[s]->axis[a] = header.subFields[s].axis[a];
    int m = header.ints[H::MasterIndex];
    // A missing master index is negative as well. Falling back to 0 is valid because at least one
    // row was read.
    if (m < 0 || m >= list.Size()) {
      prompter.MessageBox(
          window.PromptOwner(),
          m < 0 ? "In der importierten Liste ist kein Master spezifiziert! Das erste Bild wurde "
                  "als Master ausgewählt."
                : "Der in der importierten Liste als Master spezifizierte Eintrag existiert "
                  "nicht!\nDas erste Bild wurde als Master ausgewählt.",
          kImportCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
      m = 0;
    }
    window.ActivateListMaster(m);
    // The other images are aligned relative to the master, so its own correction must vanish.
    // RebaseToMaster carries it over to the others; Reset drops it for the master alone. With a
    // single image there is nothing to ask.
    if (!list.Entry(m)->alignment.IsIdentity()) {
      const bool rebase =
          list.Size() > 1 &&
          prompter.MessageBox(
              window.PromptOwner(),
              "Für das Master-Bild ist eine Positionskorrektur angegeben! Diese Korrektur muss "
              "gelöscht werden.\nSoll die Position der anderen Bilder ebenfalls um diese "
              "Korrektur des Masters verschoben werden?",
              kImportCaption, platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
      if (rebase)
        list.RebaseToMaster(m);
      else
        list.Entry(m)->alignment.Reset();
    }
    const int *v = header.ints;
    // Version 1_0 holds the dark limits in steps 256 times as large: 4 becomes 4 << 8 = 1024.
    const int shift = header.version == 10 ? 8 : 0;
    auto u16 = [](uint32_t x) { return static_cast<uint16_t>(x); };
    // From here on a negative value means the key was missing or unusable, and the current setting
    // stays.
    if (v[H::PixelResolution] >= 0)
      window.PixelResolution() = static_cast<int16_t>(v[H::PixelResolution]);
    if (v[H::DarkIntensityLimit] >= 0)
      list.Dark_Intensity_Limit = u16(static_cast<uint32_t>(v[H::DarkIntensityLimit]) << shift);
    if (v[H::DarkDifferenceLimit] >= 0)
      list.Dark_Difference_Limit = u16(static_cast<uint32_t>(v[H::DarkDifferenceLimit]) << shift);
    if (v[H::ImageFormat] >= 0)
      window.ImageFormat() = static_cast<uint16_t>(v[H::ImageFormat] & 0xFF);
    if (v[H::StackOptions] >= 0)
      list.StackOptions = u16(v[H::StackOptions]);
    if (v[H::StackScaling] >= 0)
      list.StackScaling = static_cast<int16_t>(v[H::StackScaling]);
    if (v[H::ZeroOffset] >= 0)
      list.ZeroOffset = u16(v[H::ZeroOffset]);
    if (v[H::RangeFirst] >= 0)
      list.RangeFirst = static_cast<uint32_t>(v[H::RangeFirst]);
    if (v[H::RangeLast] >= 0)
      list.RangeLast = static_cast<uint32_t>(v[H::RangeLast]);
    // The one key fills both fields, so the right one is set whichever way StackOptions selects.
    if (v[H::VarianceClipHigh] >= 0) {
      list.clipUpper = static_cast<int16_t>(v[H::VarianceClipHigh]);
      list.clipKappa = u16(v[H::VarianceClipHigh]);
    }
    if (v[H::VarianceClipLow] >= 0)
      list.VarianceClipLow = u16(v[H::VarianceClipLow]);
    if (v[H::MixLimitLow] >= 0)
      list.MixLimitLow = u16(v[H::MixLimitLow]);
    if (v[H::MixLimitHigh] >= 0)
      list.MixLimitHigh = u16(v[H::MixLimitHigh]);
    if (header.reals[H::MixWeight] >= 0)
      list.MixWeight = header.reals[H::MixWeight];
    if (header.reals[H::NormalGain] >= 0)
      list.NormalGain = static_cast<float>(header.reals[H::NormalGain]);
    if (header.reals[H::SelectLimit] >= 0)
      list.SelectLimit = static_cast<float>(header.reals[H::SelectLimit]);
    // Comes last, when master and settings are in place.
    window.ShowMaster();
  }
  // Rows read before an error stay in the list and are counted in the result; the message only
  // follows.
  ShowFileError(window, name, readError);
  file.Close(false);
  return rows;
}
