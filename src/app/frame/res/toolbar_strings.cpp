/*
 * Supplies the German help texts of the toolbar commands as string resources of the application
 * module. The texts form a constant table, and RegisterToolbarStrings hands it over as a whole
 * when first called. A function-local static makes sure that this happens once, however often the
 * function is called. The call has to come before the texts are looked up by id.
 */
#include "app/frame/res/toolbar_strings.h"

#include "platform/resources.h"

namespace {

using platform::StringSpec;

// Most texts have two halves divided by a newline: a full sentence and then a short name, as in
// 7110 with "Projekt öffnen" as the second half. Some, such as 11701 and 6812, have only the
// first, so a reader must cope with a missing newline. The numbers are command ids and none of
// them appears in the bitmap table. Equal texts are repeated for each command, as in 7162, 17846
// and 9314, so change them together. The umlauts stand in plain narrow literals, so their bytes
// depend on the encoding in which the file is saved and compiled.
constexpr StringSpec kStrings[] = {
    // Applications.
    {7493, "Ein neues Bildbearbeitungsfenster öffnen\nBildbearbeitungsfenster"},
    {7192, "Die Datensätze der Applikation verwalten\nDatensatzverwaltung"},
    {7492, "Ein neues Datenansichtsfenster öffnen\nDatenansichtsfenster"},
    {7496, "Ein neues Plotfenster öffnen\nPlotfenster"},
    {7187, "Ein neues Dateneingabefenster öffnen\nDateneingabefenster"},
    {7495, "Neues Fenster für Kurvenfits öffnen\nKurvenfit"},
    {7494, "Die Befehlszeile öffnen\nBefehlszeile"},
    {7497, "Ein neues Editorfenster öffnen\nEditorfenster"},
    {7119, "Die Projektbeschreibung anzeigen und bearbeiten\nProjektbeschreibung"},
    {11707, "Hilfe zu Menü-Befehlen: der nächste gewählte Befehl zeigt seine Hilfe\n"
            "Hilfe zu Menü-Befehlen"},
    {11701, "Hilfe aufrufen (Inhalt)"},
    // Projects, data sets and files, shared by the window groups.
    {7110, "Ein gespeichertes Projekt öffnen\nProjekt öffnen"},
    {7117, "Das Projekt mit allen Fenstern speichern\nProjekt speichern"},
    {7161, "Datensätze aus einer Datei laden\nDatensätze laden"},
    {7163, "Datensätze in einer Datei speichern\nDatensätze speichern"},
    {7162, "Informationen zu Dateien anzeigen\nDatei-Info"},
    {7185, "Den aktiven Datensatz wählen\nAktiver Datensatz"},
    {7186, "Ausschnitte von Datensätzen definieren\nAusschnitt"},
    {7211, "X-Achse logarithmisch oder linear teilen\nlog (X)"},
    {7214, "Werteachse (Y, im Konturplot Z) logarithmisch oder linear teilen\nlog (Werteachse)"},
    // Data entry.
    {7246, "Eine Zeile einfügen\nZeile einfügen"},
    {7247, "Eine Spalte einfügen\nSpalte einfügen"},
    {7248, "Zeilen löschen\nZeile löschen"},
    {7249, "Spalten löschen\nSpalte löschen"},
    // Image window.
    {17843, "Eine Bildbearbeitungsdatei öffnen\nBildbearbeitungsdatei öffnen"},
    {17844, "Das Bild speichern\nSpeichern"},
    {17846, "Informationen zu Dateien anzeigen\nDatei-Info"},
    {18125, "Bilder auswählen und das erste davon öffnen\nBilder auswählen"},
    {18127, "Weitere Bilder zur Bilder-Liste auswählen\nWeitere Bilder auswählen"},
    {18129, "Die Bilder-Liste bearbeiten\nBilder-Liste bearbeiten"},
    {18282, "Dunkelbilder auswählen und Master-Dark oder -Bias berechnen\nMaster-Dark"},
    {18402, "Flats auswählen und Master-Flat berechnen\nMaster-Flat"},
    {18251, "Bilder manuell ausrichten\nManuell ausrichten"},
    {18252, "Bilder aufaddieren (stacken) wie zuletzt ausgerichtet\nBilder addieren"},
    {18253, "Bilder vorverabeiten, konvertieren und speichern"},
    {18249, "Einstellungen für Format und Vorschau\nFormat + Vorschau"},
    {18471, "Das Bild mit der Lupe betrachten (Befehlsdatei Bild-Lupe.qcm)\nLupe"},
    {18482, "Schnitte durch das Bild zeigen (Befehlsdatei Bild-Schnitte.qcm)\nSchnitte"},
    // Plots.
    {6812, "Als Plot gespeicherte Diagramme und Einstellungen laden"},
    {6813, "Alle Diagramme und die Einstellung als Plot speichern"},
    {6845, "Informationen zu Dateien anzeigen"},
    {6846, "Diagramme drucken"},
    {6912, "Schriftart und Größe auswählen"},
    {6902, "Beschriftung des Diagramms, Einstellungen"},
    {6900, "Größe, Position und Form von Diagrammen ändern"},
    {6711, "Symbole und Linienart wählen"},
    {6941, "Skalierung, Beschriftung und Layout der Achsen ändern"},
    // Editor and project description.
    {24332, "Eine Textdatei öffnen\nÖffnen"},
    {24333, "Den Text speichern\nSpeichern"},
    {16216, "Den Text drucken\nDrucken"},
    {16215, "Die Druckvorschau des Textes anzeigen\nDruckvorschau"},
    {24351, "Text suchen\nSuchen"},
    {24353, "Die letzte Suche wiederholen\nSuche wiederholen"},
    {24352, "Text suchen und ersetzen\nErsetzen"},
    {24321, "Die letzte Änderung rückgängig machen\nRückgängig"},
    {16220, "Den markierten Text fett darstellen\nFett"},
    {16221, "Den markierten Text kursiv darstellen\nKursiv"},
    {16222, "Den markierten Text unterstreichen\nUnterstrichen"},
    {16236, "Den Absatz linksbündig ausrichten\nLinksbündig"},
    {16237, "Den Absatz zentrieren\nZentriert"},
    {16238, "Den Absatz rechtsbündig ausrichten\nRechtsbündig"},
    {16239, "Den Absatz als Aufzählung formatieren\nAufzählung"},
    {16233, "Schriftart und Größe des Textes wählen\nSchriftart"},
    {16232, "Die Textfarbe wählen\nFarbe"},
    // Fits.
    {9311, "Einen gespeicherten Fit öffnen\nFit öffnen"},
    {9312, "Den Fit speichern\nFit speichern"},
    {9314, "Informationen zu Dateien anzeigen\nDatei-Info"},
    {9315, "Ein Fitmodell wählen\nFitmodell wählen"},
    {9331, "Einen Plot der Daten und der Fitkurve erstellen\nPlot erstellen"},
    {9332, "Den Fit noch einmal in den zuletzt gewählten Plot zeichnen\nFit plotten"},
    {9319, "Einen Datensatz der Applikation in den Fit kopieren\nDatensatz kopieren"},
    {9361, "Den Datenbereich des Fits festlegen\nAusschnitt"},
    {9358, "Die Fitparameter bearbeiten\nFitparameter"},
    {9366, "X-Achse logarithmisch oder linear teilen\nlog (X)"},
    {9369, "Werteachse logarithmisch oder linear teilen\nlog (Werteachse)"},
};

} // namespace

// Further calls cost only the check of an initialised static. Unlike the bitmap registration, this
// one leaves the bookkeeping to the language, not to a flag set by hand.
void RegisterToolbarStrings() {
  // The lambda runs when control first reaches this declaration. Should several threads arrive
  // together, one runs it and the others wait until it has finished. It must not lead back into
  // this function, because re-entering a static's initialisation is undefined.
  static const bool done = [] {
    // The array goes in whole, with its length as part of its type, so a new text needs only a new
    // row and no count to adjust.
    platform::ApplicationModule().Add(kStrings);
    // The value itself says nothing; the static just needs something to hold. If Add throws, this
    // line is not reached, the static stays uninitialised and the next call tries again.
    return true;
  }();
  (void)done;
}
