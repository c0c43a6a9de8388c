#pragma once
// Images stored as text tables: a header line "... consisting of <rows> ... lines with
// <columns> ...", then one line of sample levels (decimal comma) per picture row, top row
// first.

#include <cstdint>

class AsciiFile;
class Arry;
class ImageFileIter;

// Reads the picture (or with infoOnly its size) into the context; fd (>= 0) is taken over.
bool ReadAsciiImage(const char *name, int fd, int frame, bool array16, ImageFileIter *iter,
                    bool infoOnly);

// Reads lines of numbers into out (2-D, columns x rows, row 0 the first line read), dropping the
// first skip values of each line. A 2-D out gives the expected row length. False with the
// message set when nothing could be read; true with a message when reading stopped early.
bool ReadAsciiRows(AsciiFile *file, int skipColumns, Arry *out, const char **message);
// The same with the expected row length and row count given (0: unknown) instead of by out.
bool ReadAsciiRowsHinted(AsciiFile *file, int skipColumns, Arry *out, const char **message,
                         uint32_t hintColumns, uint32_t hintRows);
