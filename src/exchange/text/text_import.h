#pragma once
// Text import: numbers of a text file into the X, Y and Z arrays of a data set, by one of seven
// layouts (series in rows or columns, a matrix with or without X and Y, triples in three rows or
// columns, one series in free order). The options record is copied between callers and the
// dialog "Datei im Textformat laden"; the readers return null on success or a German text.

#include "base/array/arry.h"

#include <cstdint>
#include <vector>

class AsciiFile;
class FName;
class d2DSet;
class d3DSet;
namespace platform {
class Window;
}

// Layouts.
enum : int32_t {
  TextRows = 0,
  TextColumns = 1,
  TextMatrixXY = 2,
  TextMatrix = 3,
  TextTripleRows = 4,
  TextTripleColumns = 5,
  TextFree = 6,
  TextLayoutCount = 7,
};

// Bits of TextImportOptions::flags (bits 0..6: layout not offered).
enum : uint32_t {
  TextOkForAll = 0x1000,            // "Ok für a&lle" was pressed
  TextOfferOkForAll = 0x2000,       // that button is offered
  TextNoDialog = 0x80000000u,       // the options are used unchanged
  TextCommentMinimum = 0x80000000u, // in commentLines: a minimum that probing may only raise
};

// Bit of flags2: a separate abscissa for each ordinate series.
inline constexpr uint16_t kTextSeparateX = 1;

// Column indices and counts beyond this are refused ("Ungültige Spaltenindizes").
inline constexpr int64_t kMaxTextColumn = 0x1fffffff;

struct TextImportOptions {
  int32_t commentLines = 0;
  int32_t x = 1;
  int32_t y = 2;
  int32_t z = 3;
  int32_t ordinateSets = -1; // <= 0: the count is fixed at its magnitude
  int32_t layout = TextColumns;
  uint32_t flags = 0;
  uint16_t flags2 = 0;
  int8_t decimal = '.'; // negative: fixed by the caller; 0: the file's setting
  char placeholder[16] = "#NV";
  double replacement = 0.0;
  FName *file = nullptr; // never copied with the record

  TextImportOptions() = default;
  TextImportOptions(const TextImportOptions &other) { *this = other; }
  TextImportOptions &operator=(const TextImportOptions &other);

  int32_t CommentCount() const { return commentLines & 0x7fffffff; }
  platform::Window *Owner() const;

  // Finds the first data line and the decimal character of an open text (from its current
  // position) and settles commentLines and decimal by their rules.
  void Probe(AsciiFile &file);
  // Probes the named file (when asked) and shows the dialog unless flags bit 31; true when the
  // import may go on.
  bool Ask(bool probe);

  // The readers read from the file's current line; null on success or an error text.
  // Whole lines into arrays: rows[i] is the 0-based row of arrays[i]; a negative row is not read.
  const char *ReadRows(AsciiFile &file, const int32_t *rows, Arry **arrays, int n) const;
  // arrays becomes X followed by the ordinate series (as many as the first data line holds, at
  // most count); columns are 1-based, X is left empty for xColumn < 1.
  const char *ReadColumns(AsciiFile &file, int32_t xColumn, int32_t y, int32_t count,
                          std::vector<Arry> &arrays) const;
  // arrays becomes X, Y and the Z series (at most n, as many as the first data line holds).
  const char *ReadTripleColumns(AsciiFile &file, int32_t xc, int32_t yc, int32_t zc, int32_t n,
                                std::vector<Arry> &arrays) const;
  // Every number from line firstLine on into the target's Y; lines counts the lines read.
  const char *ReadFree(AsciiFile &file, int32_t firstLine, d2DSet &target, int32_t &lines) const;
};

// The two matrix layouts; options may be null (then no message boxes are shown).
const char *ReadTextMatrix(const TextImportOptions *options, AsciiFile &file, int32_t first,
                           d2DSet &target, bool withXY);

// The reading part of ImportTextFile: the file's decimal character and missing value from the
// options, the comment lines skipped, the layout's reader into target. Null or an error text.
const char *ReadTextLayout(AsciiFile &file, d2DSet &target, TextImportOptions &options);

// The whole import of one text file into target, with dialog and retry: true on success, false
// when the user cancelled.
bool ImportTextFile(AsciiFile &file, d3DSet &target, TextImportOptions &options);

// The dialog "Datei im Textformat laden" on the options; true for Ok (text_in_dialog.cpp).
bool RunTextInDialog(TextImportOptions &options);

// "Nicht genügend Daten gefunden: %d %s%s" for count missing rows ("Reih") or columns ("Spalt").
const char *MissingDataText(int32_t count, const char *what);
