#pragma once
// The client's Asyst import and export around AsystDataFile: the field question can be answered
// by tests, and the export's writing is a function of its own.

#include <functional>
#include <string>
#include <vector>

class AsystDataFile;
class BrelixData;
namespace platform {
class Window;
}

// The first field to read from a file of fieldCount >= 3 fields: 0 … fieldCount - 2, -1 for
// Cancel. By default "Ab welchem Datenfeld soll gelesen werden?" with the numbers 1 … fields - 1.
using AsystFieldChooser = std::function<int(platform::Window *owner, int fieldCount)>;
void SetAsystFieldChooser(AsystFieldChooser chooser);

// Writes an export into an open file: a new file gets 2 comment lines, line 1
// "(Exportiert aus Brelix/Win)"; line 0 becomes comment; each set with X and Y becomes 2 fields
// (X, Y) or 3 (with Z). skipped tells whether a set without X and Y was passed over. Null or the
// error text (the file is then closed without its header); the caller closes with the header.
const char *WriteAsystSets(AsystDataFile &file, bool newFile, const char *comment,
                           const std::vector<BrelixData *> &sets, bool &skipped);

extern const char *const kAsystExportNote;
