#include "exchange/text/text_import.h"

#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/padded_table.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "base/text/text_routines.h"
#include "base/text/text_scanner.h"
#include "exchange/text_scanner_readers.h"
#include "platform/cursor.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "ui/files/fname.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const char kImportCaption[] = "Fehler beim Textimport";
const char kBadColumns[] = "Ungültige Spaltenindizes";
const char kNoDataFound[] = "Kann keine Daten finden!";
const char kUnknownFormat[] = "Kann Dateiformat nicht erkennen!";
const char kTooFewColumns[] = "Zu wenige Spalten gefunden!";
const char kFormatChanged[] = "Einlesen beendet wegen Formatänderung nach %d Zeile||n|!";
const char kOutOfMemory[] = "Abbruch wegen Speichermangel nach %d Zeile||n|!";
const char kLayoutRefused[] = "Das gewählte Dateiformat kann hier nicht verarbeitet werden!";
const char kNothingRead[] = "Die Datei enthält keine vollständige Zeile mit Zahlen!";

constexpr size_t kFirstRows = 1000;
constexpr size_t kFirstRoom = size_t{1} << 20; // values reserved at first over all columns
constexpr uint64_t kValueChunk = 4096;

// The shared buffer of the formatted reader texts; one thread runs every import.
std::string &TextBuffer() {
  static std::string buffer;
  return buffer;
}

const char *FormatPlural(const char *format, int32_t count) {
  NewStr text(format, count, '|');
  TextBuffer() = text.text ? text.text : "";
  return TextBuffer().c_str();
}

// Up to `wanted` values of the current line into values (grown only as far as the line holds
// values), the rest of the line skipped. Returns ReadValues' status of the last part read.
int ReadLineValues(AsciiFile &file, uint64_t wanted, std::vector<double> &values) {
  values.clear();
  for (;;) {
    const size_t have = values.size();
    const uint64_t part = std::min<uint64_t>(wanted - have, kValueChunk);
    values.resize(have + part);
    int count = 0;
    const int status = file.ReadValues(static_cast<int>(part), values.data() + have, count);
    values.resize(have + static_cast<size_t>(count));
    if (status == 1 && values.size() < wanted)
      continue;
    if (status == 1 || status == 3)
      file.SkipLines(1);
    return status;
  }
}

// A 1-D double array of n elements; running out of memory is a bad_alloc.
Arry Allocated(uint64_t n) {
  try {
    return Arry(ArrDouble, static_cast<uint32_t>(n));
  } catch (const AnyError &) {
    throw std::bad_alloc();
  }
}

// Values read straight into one growing block, which then becomes the result: a long line's
// values are kept once, not in a line buffer and a table and the array besides.
class ValueStore {
public:
  uint64_t Size() const { return used_; }
  // Room for n more values (doubling); false beyond the reader's limit.
  bool Reserve(uint64_t n) {
    const uint64_t need = used_ + n;
    if (need <= room_)
      return true;
    if (need > kMaxReaderElements)
      return false;
    const uint64_t room = GrownRoom(room_, std::max(need, kValueChunk), kMaxReaderElements);
    Arry bigger = Allocated(room);
    if (used_)
      std::memcpy(bigger.Data(), at_, used_ * sizeof(double));
    block_ = std::move(bigger);
    at_ = reinterpret_cast<double *>(block_.Data());
    room_ = room;
    return true;
  }
  // Appends within the room reserved.
  void Push(double value) { at_[used_++] = value; }
  void Truncate(uint64_t n) { used_ = std::min(used_, n); }
  // Up to n values of the current line appended (no further than the reader's limit);
  // ReadValues' status of the last part read.
  int Read(AsciiFile &file, uint64_t n, uint64_t &got) {
    int status = 1;
    for (uint64_t done = 0; done < n && status == 1;) {
      const uint64_t part = std::min(n - done, kValueChunk);
      if (!Reserve(part))
        break;
      int count = 0;
      status = file.ReadValues(static_cast<int>(part), at_ + used_, count);
      used_ += static_cast<uint64_t>(count);
      done += static_cast<uint64_t>(count);
      got += static_cast<uint64_t>(count);
    }
    return status;
  }
  // The values as an array of these counts (whose product is Size()); the block itself when
  // it is little larger, else a copy of the values.
  Arry Take(int rank, const uint32_t *counts) {
    Arry result;
    if (room_ - used_ <= used_ / 8) {
      result = std::move(block_);
    } else {
      result = Allocated(used_);
      std::memcpy(result.Data(), at_, used_ * sizeof(double));
      block_.Clear();
    }
    result.Redim(rank, counts);
    used_ = room_ = 0;
    at_ = nullptr;
    return result;
  }

private:
  Arry block_;
  double *at_ = nullptr;
  uint64_t used_ = 0, room_ = 0;
};

// Reads the current line: its first `skip` values are passed over, then one value goes to x
// (when given) and up to `keep` values to z; the rest of the line is skipped. held counts the
// values the line gave; returns ReadValues' status of the last part read.
int ReadLineParts(AsciiFile &file, uint64_t skip, ValueStore *x, uint64_t keep, ValueStore &z,
                  uint64_t &held) {
  held = 0;
  int status = 1;
  double scratch[256];
  while (held < skip && status == 1) {
    int count = 0;
    status =
        file.ReadValues(static_cast<int>(std::min<uint64_t>(skip - held, 256)), scratch, count);
    held += static_cast<uint64_t>(count);
  }
  if (status == 1 && x && x->Reserve(1)) {
    int count = 0;
    double value = 0;
    status = file.ReadValues(1, &value, count);
    if (count) {
      x->Push(value);
      ++held;
    }
  }
  if (status == 1)
    status = z.Read(file, keep, held);
  if (status == 1 || status == 3)
    file.SkipLines(1);
  return status;
}

// The status line of the owner's frame; the text must outlive the posted message.
void PostStatus(const TextImportOptions *options, const char *text) {
  platform::Window *owner = options ? options->Owner() : nullptr;
  platform::Window *frame = owner ? owner->GetTopLevel() : nullptr;
  if (frame && frame->Exists())
    frame->PostMessage(kMsgStatusText, 1, reinterpret_cast<platform::LParam>(text));
}

void ShowImportError(const TextImportOptions *options, const char *text) {
  if (!options)
    return;
  if (options->file)
    options->file->ErrorBox(text, kImportCaption);
  else
    ReportError(options->Owner(), text, kImportCaption);
}

// Columns read row by row straight into the arrays that keep them. The arrays grow with the
// rows read, by doubling: room taken ahead for lines not yet read would be refused for a file
// of many blank lines, and a file that grows while it is read has no end to count to.
class ColumnTable {
public:
  explicit ColumnTable(const TextImportOptions *options) : options_(options) {}

  bool Empty() const { return columns_.empty(); }
  size_t Count() const { return columns_.size(); }
  void Start(size_t count) { columns_.resize(count), at_.resize(count); }
  // Room for one more row; false (after the box) when the table cannot grow. A column beyond
  // a line's values is padded, so the table may hold at most a small multiple of the values
  // read (valuesRead counts the new row's line too).
  bool RoomForRow(uint64_t valuesRead) {
    const uint64_t cells = (static_cast<uint64_t>(rows_) + 1) * columns_.size();
    if (rows_ >= kMaxReaderElements || !PaddedTableFits(cells, valuesRead)) {
      if (options_)
        ReportError(options_->Owner(), TooManyPointsText(), kImportCaption);
      return false;
    }
    if (rows_ == capacity_)
      Grow(rows_ == 0 ? FirstRoom() : GrownRoom(capacity_, capacity_ + 1, kMaxReaderElements));
    return true;
  }
  void Set(size_t column, double value) { at_[column][rows_] = value; }
  void EndRow() { ++rows_; }
  size_t Rows() const { return rows_; }
  // Each column as an array of its rows, appended to arrays.
  void MoveTo(std::vector<Arry> &arrays) {
    for (Arry &c : columns_) {
      if (rows_ == capacity_) {
        arrays.push_back(std::move(c));
        continue;
      }
      arrays.push_back(Allocated(rows_));
      if (rows_)
        std::memcpy(arrays.back().Data(), c.Data(), rows_ * sizeof(double));
      c.Clear();
    }
  }

private:
  // Many columns start small: their rows may never come.
  size_t FirstRoom() const { return std::min(kFirstRows, kFirstRoom / columns_.size() + 1); }
  void Grow(size_t capacity) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      Arry bigger = Allocated(capacity);
      if (rows_)
        std::memcpy(bigger.Data(), columns_[c].Data(), rows_ * sizeof(double));
      columns_[c] = std::move(bigger);
      at_[c] = reinterpret_cast<double *>(columns_[c].Data());
    }
    capacity_ = capacity;
  }

  const TextImportOptions *options_;
  std::vector<Arry> columns_;
  std::vector<double *> at_;
  size_t rows_ = 0, capacity_ = 0;
};

template <class F> const char *Guarded(F &&body) {
  try {
    return body();
  } catch (const AnyError &e) {
    return FileErrorTextOf(e);
  } catch (const std::bad_alloc &) {
    return TooManyPointsText();
  }
}

} // namespace

const char *MissingDataText(int32_t count, const char *what) {
  char text[120];
  std::snprintf(text, sizeof text, "Nicht genügend Daten gefunden: %d %s%s", count, what,
                count == 1 ? "e fehlt!" : "en fehlen!");
  TextBuffer() = text;
  return TextBuffer().c_str();
}

const char *LongLineText(int32_t line) {
  char text[80];
  std::snprintf(text, sizeof text, "Zeile %d enthält mehr als %u Zeichen!", line,
                AsciiFile::kLongestLine);
  TextBuffer() = text;
  return TextBuffer().c_str();
}

platform::Window *TextImportOptions::Owner() const { return file ? file->Owner() : nullptr; }

void TextImportOptions::Probe(AsciiFile &source) {
  TextScanner scanner(&source);
  char hint = 0;
  while (scanner.NextDataLine()) {
    double value = 0;
    if (scanner.ScanNumber(value, hint)) {
      const int32_t line = scanner.lineIndex;
      if (!(commentLines & TextCommentMinimum) || CommentCount() < line)
        commentLines =
            static_cast<int32_t>((commentLines & TextCommentMinimum) | static_cast<uint32_t>(line));
      if (scanner.decimal && decimal >= 0)
        decimal = scanner.decimal;
      return;
    }
    hint = scanner.TrimSeparators(hint);
  }
}

bool TextImportOptions::Ask(bool probe) {
  if ((flags & TextNoDialog) && (commentLines & TextCommentMinimum) && decimal < 0)
    return true;
  if (!file)
    return false;
  if (probe) {
    AsciiFile source;
    if (!source.Open(file->Text(), false)) {
      Probe(source);
      source.Close(false);
    }
  }
  if (flags & TextNoDialog)
    return true;
  return RunTextInDialog(*this);
}

const char *TextImportOptions::ReadRows(AsciiFile &source, const int32_t *rows, Arry **arrays,
                                        int n) const {
  struct Entry {
    int32_t row;
    Arry *array;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < n; ++i)
    if (rows[i] >= 0)
      entries.push_back({rows[i], arrays[i]});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry &a, const Entry &b) { return a.row < b.row; });
  int64_t next = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry &e = entries[i];
    if (e.row < next) {
      const char *error = Guarded([&]() -> const char * {
        Arry copy(*entries[i - 1].array, ArrDouble, 0);
        e.array->Swap(copy);
        return nullptr;
      });
      if (error)
        return error;
      continue;
    }
    const int32_t missing = static_cast<int32_t>(entries.size() - i);
    if (!source.SkipLines(static_cast<int>(e.row - next))) {
      if (const char *error = source.ErrorText())
        return error;
      return MissingDataText(missing, "Reih");
    }
    const char *error = nullptr;
    const int result = ReadRow(source, *e.array, 1000, RR_QUIET_EMPTY, error);
    if (error)
      return error;
    if (result & RR_EMPTY)
      return MissingDataText(missing, "Reih");
    next = static_cast<int64_t>(e.row) + 1;
  }
  return nullptr;
}

const char *TextImportOptions::ReadColumns(AsciiFile &source, int32_t xColumn, int32_t y,
                                           int32_t count, std::vector<Arry> &arrays) const {
  arrays.clear();
  const bool wantX = xColumn >= 1;
  const int64_t series = y >= 1 && count >= 1 ? count : 0;
  if (!wantX && series == 0)
    return kBadColumns;
  // Sums in 64 bits: the dialog allows indices and counts up to 0x7fffffff.
  const bool xInside = wantX && series && xColumn > y && xColumn <= y + series - 1;
  int64_t needed = xColumn;
  if (series)
    needed = xInside ? y + series : std::max<int64_t>(y + series - 1, wantX ? xColumn : 0);
  if (needed > kMaxTextColumn)
    return kBadColumns;
  auto columnOf = [&](int64_t k) {
    const int64_t c = y + k;
    return xInside && c >= xColumn ? c + 1 : c;
  };
  const int64_t firstNeeded = std::max<int64_t>(wantX ? xColumn : 0, series ? y : 0);

  return Guarded([&]() -> const char * {
    std::vector<double> values;
    ColumnTable columns(this);    // X first (when wanted), then the series
    std::vector<int64_t> sources; // 0-based value index of each column
    uint64_t valuesRead = 0;
    bool first = true;
    int64_t firstHeld = 0;
    const char *result = nullptr;
    for (;;) {
      const int status = ReadLineValues(source, static_cast<uint64_t>(needed), values);
      const auto held = static_cast<int64_t>(values.size());
      if (status == 4 && held == 0) {
        result = source.ErrorText();
        break;
      }
      if (held < firstNeeded) {
        if (held == 0 && first && !source.endOfFile && !source.lastError)
          continue; // an empty line before the first row
        if (first)
          firstHeld = held;
        if (!source.endOfFile && !first)
          result = source.ErrorText();
        break;
      }
      if (first) {
        first = false;
        firstHeld = held;
        int64_t usable = series;
        if (held < needed) {
          ShowImportError(this, MissingDataText(static_cast<int32_t>(needed - held), "Spalt"));
          // The series whose columns the line holds, counted without walking a huge count.
          int64_t held1 = held >= y ? held - y + 1 : 0;
          if (xInside && xColumn <= held)
            --held1;
          usable = std::clamp<int64_t>(held1, 0, series);
          needed = held;
        }
        if (wantX)
          sources.push_back(xColumn - 1);
        for (int64_t k = 0; k < usable; ++k)
          sources.push_back(columnOf(k) - 1);
        columns.Start(sources.size());
      }
      valuesRead += static_cast<uint64_t>(held);
      if (!columns.RoomForRow(valuesRead))
        break;
      for (size_t c = 0; c < columns.Count(); ++c)
        columns.Set(c, sources[c] < held ? values[static_cast<size_t>(sources[c])]
                                         : source.missingValue);
      columns.EndRow();
      if (source.endOfFile)
        break;
    }
    if (columns.Rows() == 0) {
      if (result)
        return result;
      if (firstHeld > 0)
        return MissingDataText(static_cast<int32_t>(needed - firstHeld), "Spalt");
      return kNoDataFound;
    }
    if (!wantX)
      arrays.emplace_back();
    columns.MoveTo(arrays);
    return result;
  });
}

const char *TextImportOptions::ReadTripleColumns(AsciiFile &source, int32_t xc, int32_t yc,
                                                 int32_t zc, int32_t n,
                                                 std::vector<Arry> &arrays) const {
  arrays.clear();
  if (xc < 1 || yc < 1 || zc < 1 || n < 1)
    return kBadColumns;
  int64_t needed = std::max<int64_t>({xc, yc, static_cast<int64_t>(zc) + n - 1});
  if (needed > kMaxTextColumn)
    return kBadColumns;
  const int64_t least = std::max({xc, yc, zc});
  return Guarded([&]() -> const char * {
    std::vector<double> values;
    ColumnTable columns(this);
    std::vector<int64_t> sources;
    uint64_t valuesRead = 0;
    bool anyValues = false, allEnough = true;
    int64_t shortest = needed;
    const char *result = nullptr;
    for (;;) {
      const int status = ReadLineValues(source, static_cast<uint64_t>(needed), values);
      const auto held = static_cast<int64_t>(values.size());
      if (held)
        anyValues = true;
      if (held < needed) {
        if (status == 4 || (source.lastError && !source.endOfFile)) {
          result = source.ErrorText();
          break;
        }
        if (held < least) {
          if (held) {
            allEnough = false;
            shortest = std::min(shortest, held);
          }
          if (source.endOfFile || held || columns.Rows())
            break; // a line without X, Y or the first Z ends the data
          continue;
        }
      }
      if (columns.Empty()) {
        // No more Z series than the first data line holds columns.
        sources = {xc - 1, yc - 1};
        for (int64_t k = 0; k < n && zc + k <= std::max(held, least); ++k)
          sources.push_back(zc - 1 + k);
        columns.Start(sources.size());
      }
      valuesRead += static_cast<uint64_t>(held);
      if (!columns.RoomForRow(valuesRead))
        break;
      for (size_t c = 0; c < columns.Count(); ++c)
        columns.Set(c, sources[c] < held ? values[static_cast<size_t>(sources[c])]
                                         : source.missingValue);
      columns.EndRow();
      if (source.endOfFile)
        break;
    }
    if (columns.Rows() == 0) {
      if (result)
        return result;
      if (!anyValues || allEnough)
        return kNoDataFound;
      return MissingDataText(static_cast<int32_t>(least - shortest), "Spalt");
    }
    columns.MoveTo(arrays);
    return result;
  });
}

const char *TextImportOptions::ReadFree(AsciiFile &source, int32_t firstLine, d2DSet &target,
                                        int32_t &lines) const {
  lines = 0;
  if (firstLine > 1 && !source.SkipLines(firstLine - 1))
    return source.ErrorText() ? source.ErrorText() : DataFileErrorText(DFE_NO_DATA);
  return ReadAll(source, target.Y, lines);
}

const char *ReadTextMatrix(const TextImportOptions *options, AsciiFile &source, int32_t first,
                           d2DSet &target, bool withXY) {
  if (first < 1 || first > kMaxTextColumn)
    return kBadColumns;
  const auto skipped = static_cast<uint64_t>(first - 1);
  return Guarded([&]() -> const char * {
    ValueStore z, x;
    uint64_t held = 0;
    uint64_t expected = 0; // values per line with X and Y
    int status = 0;
    if (withXY) {
      // The first line holds the Y values behind the skipped columns.
      ValueStore y;
      do
        status = ReadLineParts(source, skipped, nullptr, kMaxTextColumn - skipped, y, held);
      while (held == 0 && status != 4 && !source.endOfFile);
      if (held == 0)
        return status == 4 ? source.ErrorText() : kNoDataFound;
      if (held <= skipped)
        return kTooFewColumns;
      const auto count = static_cast<uint32_t>(y.Size());
      target.Y = y.Take(1, &count);
      expected = held + 1;
    }
    // The first data line decides the width.
    const uint64_t keep = withXY ? expected - skipped - 1 : kMaxTextColumn - skipped;
    do {
      x.Truncate(0);
      z.Truncate(0);
      status = ReadLineParts(source, skipped, withXY ? &x : nullptr, keep, z, held);
    } while (held == 0 && status != 4 && !source.endOfFile);
    if (held == 0)
      return status == 4 ? source.ErrorText() : kNoDataFound;
    if (withXY && (held != expected || status == 1))
      return kUnknownFormat;
    if (held <= skipped)
      return kTooFewColumns;
    const uint64_t w = z.Size();
    if (w < 1)
      return kTooFewColumns;
    const uint64_t rowLimit = kMaxReaderElements / w;
    // Short rows are padded to the width: the table grows only while it stays a small multiple
    // of the values read.
    uint64_t valuesRead = held;
    PostStatus(options, "Textdatei importieren ");
    uint64_t rows = 1;
    for (;;) {
      if (source.endOfFile)
        break;
      status = ReadLineParts(source, skipped, withXY ? &x : nullptr, w, z, held);
      auto dropRow = [&] {
        z.Truncate(rows * w);
        x.Truncate(rows);
      };
      if (status == 4) {
        dropRow();
        ShowImportError(options, source.ErrorText());
        break;
      }
      if (held == 0) {
        dropRow();
        break;
      }
      if (held <= skipped + (withXY ? 1 : 0)) {
        dropRow();
        ShowImportError(options, FormatPlural(kFormatChanged, static_cast<int32_t>(rows)));
        break;
      }
      valuesRead += held;
      if (rows >= rowLimit || !PaddedTableFits((rows + 1) * w, valuesRead) ||
          !z.Reserve((rows + 1) * w - z.Size())) {
        dropRow();
        ShowImportError(options, FormatPlural(kOutOfMemory, static_cast<int32_t>(rows)));
        break;
      }
      while (z.Size() < (rows + 1) * w)
        z.Push(source.missingValue);
      ++rows;
    }
    PostStatus(options, "");
    const uint32_t counts[2] = {static_cast<uint32_t>(rows), static_cast<uint32_t>(w)};
    target.Z = z.Take(2, counts);
    target.noZ = 0;
    if (withXY) {
      const auto n = static_cast<uint32_t>(x.Size());
      target.X = x.Take(1, &n);
    }
    return nullptr;
  });
}

const char *ReadTextLayout(AsciiFile &file, d2DSet &target, TextImportOptions &options) {
  if (options.decimal)
    file.SetDecimalPoint(options.decimal < 0 ? -options.decimal : options.decimal);
  file.SetMissingValue(options.placeholder, options.replacement);
  if (options.CommentCount() && !file.SkipLines(options.CommentCount()))
    return file.ErrorText() ? file.ErrorText() : kNoDataFound;
  switch (options.layout) {
  case TextRows: {
    const int32_t rows[2] = {options.x - 1, options.y - 1};
    Arry *arrays[2] = {&target.X, &target.Y};
    return options.ReadRows(file, rows, arrays, 2);
  }
  case TextColumns: {
    std::vector<Arry> arrays;
    const char *error = options.ReadColumns(file, options.x, options.y, 1, arrays);
    if (arrays.size() > 0)
      target.X = std::move(arrays[0]);
    if (arrays.size() > 1)
      target.Y = std::move(arrays[1]);
    return error;
  }
  case TextMatrixXY:
    return ReadTextMatrix(&options, file, options.x, target, true);
  case TextMatrix:
    return ReadTextMatrix(&options, file, options.x, target, false);
  case TextTripleRows: {
    const int32_t rows[3] = {options.x - 1, options.y - 1, options.z - 1};
    Arry *arrays[3] = {&target.X, &target.Y, &target.Z};
    if (const char *error = options.ReadRows(file, rows, arrays, 3))
      return error;
    target.noZ = 0;
    return target.MakeGrid();
  }
  case TextTripleColumns: {
    std::vector<Arry> arrays;
    if (const char *error =
            options.ReadTripleColumns(file, options.x, options.y, options.z, 1, arrays))
      return error;
    target.X = std::move(arrays[0]);
    target.Y = std::move(arrays[1]);
    target.Z = std::move(arrays[2]);
    target.noZ = 0;
    return target.MakeGrid();
  }
  case TextFree: {
    int32_t lines = 0;
    const char *error = options.ReadFree(file, options.x, target, lines);
    if (!error && lines == 0)
      ShowImportError(&options, kNothingRead);
    return error;
  }
  default:
    return kLayoutRefused;
  }
}

bool ImportTextFile(AsciiFile &file, d3DSet &target, TextImportOptions &options) {
  for (;;) {
    if (!options.Ask(true))
      return false;
    const platform::Cursor before = platform::SetCursor(platform::LoadCursor(platform::IDC_WAIT));
    const char *error = ReadTextLayout(file, target, options);
    platform::SetCursor(before);
    if (!error)
      return true;
    ShowImportError(&options, error);
    // Without a dialog the same options would fail again and again.
    if (options.flags & TextNoDialog)
      return false;
    file.Seek(0);
  }
}
