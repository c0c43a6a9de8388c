/*
 * Turns the number of an entry type into its German display name by indexing a table that follows
 * the numeric order of XdfEntryType.
 */
#include "base/datafile/xdf_entry_type.h"

namespace {
// The position is the type number, so a name can't be inserted or moved alone. A missing name at
// the end would compile and leave a null pointer.
const char *const kNames[XdfEntryTypeCount] = {
    "unbekannt",
    "String (64K)",
    "[int16]",
    "[uint16]",
    "[int32]",
    "[uint32]",
    "[int64]",
    "[uint64]",
    "[float]",
    "[double]",
    "[extended]",
    "[complex]",
    "[xtd complex]",
    "Array",
    "Datensatz",
    "Diagramm",
    "Achse",
    "Gaußpeak",
    "Gauß-Set",
    "Optik-Auswertung",
    "Kurve",
    "Plot",
    "Kurvenfit",
    "Optik-Referenz",
    "Kontur-Parameter",
    "Datenlabel-Parameter",
    "Erweiterung Inhaltsverzeichnis",
    "Kurvenvorlage",
    "OLE Plot-Info",
    "Brelix Datensatz",
    "Brelix Projekt",
    "String(s)",
    "RTF Dokument",
    "Brelix View",
    "Erweiterung Optik-Auswertung",
    "Befehlszeilenvariable",
    "Mathematische Funktion",
    "Liste von Dateinamen",
    "Liste von Bild-Dateien",
    "Farb- und Histogrammeinstellungen",
    "Bildbearbeitung",
    "User-Button",
    "Ebenennamen",
};
} // namespace

const char *XdfTypeName(uint32_t type) {
  return type < XdfEntryTypeCount ? kNames[type] : kNames[0];
}
