#pragma once
// The text import's readers of every layout over one opened text, for the targets that feed it
// from memory and through a file descriptor. The first eight bytes of an input choose the
// layout, the X, Y and Z rows or columns, the series count (up to the largest the dialog
// allows), the decimal character and the comment lines; message boxes are answered at once.

#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "exchange/text/text_import.h"
#include "fuzz_prompter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kTextImportOptionBytes = 8;

// Small indices mostly, now and then one near or beyond the limits.
inline int32_t FuzzIndex(uint8_t b) {
  switch (b >> 5) {
  case 6:
    return 0x1fffffff - (b & 31);
  case 7:
    return 0x7fffffff - (b & 31);
  default:
    return static_cast<int32_t>(b & 63) - 2;
  }
}

// Runs the readers over file, which holds the `length` bytes of text behind the option bytes.
inline void ExerciseTextImport(AsciiFile &file, const uint8_t *options, size_t length) {
  static DialoglessPrompter answering(false);
  static bool installed = (platform::SetPrompter(&answering), true);
  (void)installed;
  TextImportOptions o;
  o.layout = options[0] % 8;
  o.x = FuzzIndex(options[1]);
  o.y = FuzzIndex(options[2]);
  o.z = FuzzIndex(options[3]);
  o.ordinateSets = FuzzIndex(options[4]);
  o.decimal = (options[5] & 1) ? ',' : '.';
  o.commentLines = options[5] >> 4;
  o.flags = TextNoDialog;

  if (options[6] & 1) {
    o.Probe(file);
    file.Seek(0);
  }
  d3DSet set;
  ReadTextLayout(file, set, o);

  // The series readers with the counts the client passes.
  file.Seek(0);
  std::vector<Arry> arrays;
  if (options[7] & 1)
    o.ReadColumns(file, o.x, o.y, o.ordinateSets, arrays);
  else
    o.ReadTripleColumns(file, o.x, o.y, o.z, o.ordinateSets, arrays);
  if (arrays.size() > length + 3)
    __builtin_trap(); // never more arrays than the text could fill
}
