#pragma once
// Text import: numbers of a text file into the X, Y and Z arrays of a data set, by one of seven
// layouts (series in rows or columns, a matrix with or without X and Y, triples in three rows or
// columns, one series in free order). The options record is copied between callers and the
// dialog "Datei im Textformat laden"; the readers return null on success or a German text.

#include "base/array/arry.h"
#include "script/text_import_options.h"

#include <cstdint>
#include <vector>

class AsciiFile;
class FName;
class d2DSet;
class d3DSet;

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
// "Zeile %d enthält mehr als 268435456 Zeichen!": the text for a line too long to keep
// (AsciiFile::kLongLine), naming its 1-based number.
const char *LongLineText(int32_t line);
