#pragma once
// The options record of the text import: the layout, the columns, the comment lines, the
// decimal character and the missing-value text. The command language fills it for OPENTXT and
// the windows that read text files pass it on to the import. The member functions that probe,
// ask and read are the import's, defined with it (exchange/text/text_import.cpp).

#include <cstdint>
#include <cstring>
#include <vector>

class Arry;
class AsciiFile;
class FName;
class d2DSet;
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
  TextImportOptions &operator=(const TextImportOptions &other) {
    if (this == &other)
      return *this;
    commentLines = other.commentLines;
    x = other.x;
    y = other.y;
    z = other.z;
    ordinateSets = other.ordinateSets;
    layout = other.layout;
    flags = other.flags;
    flags2 = other.flags2;
    decimal = other.decimal;
    std::memcpy(placeholder, other.placeholder, sizeof placeholder);
    placeholder[sizeof placeholder - 1] = 0;
    replacement = other.replacement;
    file = nullptr;
    return *this;
  }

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

// The main client's remembered text-import options: the defaults, but one editable ordinate
// series. Brelix::ImportTextFile (exchange/text/client_text_import.cpp) starts from them.
inline TextImportOptions &ClientTextImportOptions() {
  static TextImportOptions options = [] {
    TextImportOptions o;
    o.ordinateSets = 1;
    return o;
  }();
  return options;
}
