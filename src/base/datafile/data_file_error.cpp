/*
 * Turns numeric file error codes into German message texts, which callers receive as plain C
 * strings. Codes are looked up in a constant table whose strings live as long as the program.
 * Texts made at run time go instead into one static buffer shared by two functions, so a result of
 * either is overwritten by the next call to either.
 */
#include "base/datafile/data_file_error.h"

#include "base/text/any_error.h"
#include "base/text/text_routines.h"
#include "platform/safe_file_errors.h"

#include <cstdio>

namespace {

struct CodeText {
  DataFileError code;
  const char *text;
};

// The small bare numbers are errno values, the DFE_ names the program's own codes. The search
// takes the first match, so a second row for the same code would never be reached.
constexpr CodeText kTexts[] = {
    {2, "Pfad/Datei nicht gefunden"},
    {9, "Ungültiges Datei-Handle"},
    {13, "Zugriff nicht gestattet"},
    {24, "Zu viele Dateien offen"},
    {DFE_DISK_FULL, "Diskette/Platte voll"},
    {DFE_NOT_OPEN_READ, "Keine Datei zum Lesen geöffnet"},
    {DFE_HEADER_OVERFLOW, "Überlauf des Dateikopfes"},
    {DFE_BAD_COMMENT_INDEX, "Ungültiger Kommentar-Index"},
    {DFE_NOT_OPEN_WRITE, "Keine Datei zum Schreiben geöffnet"},
    {DFE_UNEXPECTED_EOF, "Unerwartet Dateiende erreicht"},
    {DFE_TARGET_EXISTS, "Zieldatei existiert schon"},
    {DFE_NOT_ASYST, "Datei ist kein ASYST Data File"},
    {DFE_UNKNOWN_OBJECT, "Format nicht bekannt (Objekt-Index aus neuerer Programm-Version oder "
                         "beschädigter Datei)"},
    {DFE_UNKNOWN_TYPE, "Datentyp nicht bekannt"},
    {DFE_INCOMPATIBLE_TYPE, "Datentyp nicht kompatibel"},
    {DFE_COMPLEX_TO_REAL, "Konvertierung komplex nach reell nicht möglich"},
    {DFE_UNKNOWN_FORMAT, "Dateiformat nicht bekannt"},
    {DFE_TOO_MANY_DIMS, "Array-Dimensionszahl zu groß"},
    {DFE_ARRAY_TOO_LARGE, "Array zu groß"},
    {DFE_STRING_TOO_LONG, "Maximale Stringlänge überschritten"},
    {DFE_UNKNOWN_DIAGRAM, "Diagrammformat nicht bekannt"},
    {DFE_BAD_OBJECT_SIZE, "Ungültige Datenobjektgröße (aus neuerer Programm-Version oder "
                          "beschädigter Datei)"},
    {DFE_UNKNOWN_CURVE, "Kurvenformat nicht bekannt"},
    {DFE_NO_DATA, "Keine Daten gefunden"},
    {DFE_UNKNOWN_PLOT, "Plotformat nicht bekannt"},
    {DFE_NO_CURVE_MEMORY, "Nicht genug Speicherplatz für weitere Kurven"},
    {DFE_UNKNOWN_REFERENCE, "Referenzdatenformat nicht bekannt"},
    {DFE_ARRAY_NO_DATA, "Das Array besitzt keine Daten"},
    {DFE_TOO_MANY_VALUES, "Zu viele Datenwerte gefunden"},
    {DFE_TOO_FEW_VALUES, "Zu wenige Datenwerte gefunden"},
    {DFE_COMPRESS_FAILED, "Komprimierung der Daten fehlgeschlagen"},
    {DFE_UNPACK_FAILED, "Entpacken der Daten nicht möglich"},
    {platform::kSafeFolderNotWritable,
     "Der Ordner ist nicht beschreibbar, die Datei bleibt unverändert"},
};

// Size of the buffer in bytes, not letters: an umlaut takes two in UTF-8.
constexpr int kErrorRoom = 80;
char g_fileErrorText[kErrorRoom];

} // namespace

const char *DataFileErrorText(DataFileError code) {
  // Null means success to callers that test only the pointer, so 0 must not reach the fallback
  // text.
  if (code == 0)
    return nullptr;
  for (const CodeText &entry : kTexts)
    if (entry.code == code)
      return entry.text;
  // An errno without a row, such as 5, ends here: the result is still non-null and so counts as a
  // failure, but the number is lost.
  return "Unbekannter Fehler";
}

// Copies the message, so the returned pointer does not depend on the lifetime of error.
const char *FileErrorTextOf(const AnyError &error) {
  StrCopyN(g_fileErrorText, error.Message(), kErrorRoom);
  return g_fileErrorText;
}

const char *InternalFileErrorText(int n) {
  // Even -2147483648 gives only 52 characters, so the number is never cut off.
  std::snprintf(g_fileErrorText, kErrorRoom, "Interner Fehler %d bei einer Dateioperation", n);
  return g_fileErrorText;
}
