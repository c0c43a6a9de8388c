#pragma once
// Current-voltage curve files of solar-cell and module testers: the module format (a file of
// exactly 2200 or 2220 bytes) and the tester format (the "DATA" signature, two variants told
// apart by where their time of day stands). The stored point count is untrusted.

#include "base/array/arry.h"

#include <string>

class RandomImport;

struct CurveFileData {
  std::string name; // composed from the measurement parameters, UTF-8
  Arry x;           // doubles
  Arry y;
};

// Null or the German reason ("Unbekanntes Dateiformat!", or the file error of a short file).
const char *ReadCurveFile(RandomImport &file, CurveFileData &out);

extern const char *const kUnknownCurveFormatText;
