#pragma once
// The settings sections of plot windows: "PlotWin" (view options, undo depth), "Plot" (page and
// font defaults of a new plot) and "Diag2D" / "Diag3D" (defaults of new diagrams), and the
// command that stores the current plot's settings as defaults. Values outside a sane range are
// ignored, so a damaged settings file never gives a window an unusable page, font or undo depth.
//
// Top-view diagrams (type 4) keep their defaults in "Diag3D", like 3-D diagrams: the writer
// here and every builder of new diagrams agree on it, so stored defaults come back.

#include <cstdint>

class DiagWindow;
class FName;
class Diagram;
class SettingsKey;

inline constexpr const char *kPlotWinSection = "PlotWin";
inline constexpr const char *kPlotSection = "Plot";
inline constexpr const char *kDiag2DSection = "Diag2D";
inline constexpr const char *kDiag3DSection = "Diag3D";

// Command "Einstellungen als &Vorgaben speichern...".
inline constexpr int kCmStoreDefaults = 6923;

// The section that holds the defaults of diagrams of this type: "Diag2D" for type 2, "Diag3D"
// for types 3 and 4.
const char *DiagramProfileSection(int diagramType);

// View options of plot windows in "PlotWin".
struct PlotWinSettings {
  int32_t aspectMode = 2;     // "AspectMode", 0-3
  int32_t indexing = 0;       // "Indexing"
  int32_t showPrintable = 1;  // "ShowPrintable"
  int32_t templateRules = 15; // "TemplateRules", bits 0-4
};

// Reads the view options; a value out of its range keeps the default.
void ReadPlotWinSettings(SettingsKey &key, PlotWinSettings &out);
// Writes the view options and the program-wide undo depth; false when a value was refused.
bool WritePlotWinSettings(SettingsKey &key, const PlotWinSettings &in);
// "RcntDir": the plot file name as given (the current folder when empty), quoted when it begins
// or ends with blanks.
bool WriteRecentPlotName(SettingsKey &key, const char *fileName);
// The start of an empty plot file name: "WorkDir", else "RcntDir" without its quotes; false
// when neither gives one.
bool ReadRecentPlotName(SettingsKey &key, FName &name);

// The program-wide undo depth ("MaxUndoLevels", 0-100, default 10): read from the section only
// while it is still unset in this run; the depth in force.
int32_t LoadUndoDepthOnce(SettingsKey *key);
// Forgets that the depth was read (tests, and a settings reset).
void ForgetUndoDepth();

// Page, number characters, font and palette of section "Plot" into the window; a missing
// section (null) changes nothing. Paper sizes outside 1-100000 mm and font heights outside the
// font range keep the window's values.
void LoadPlotSettings(SettingsKey *key, DiagWindow &window);
// Writes the window's page, number characters, font and palette into "Plot".
bool WritePlotSettings(SettingsKey &key, const DiagWindow &window);
// Writes position, size, angle and axes of the diagram into its defaults section (the key must
// be that section: DiagramProfileSection(diagram.type)).
bool WriteDiagramDefaults(SettingsKey &key, const Diagram &diagram);

// The defaults command of a plot window: asks what to store when there are diagrams
// ("Ploteinstellungen speichern"), writes "Plot" for choices 1 and 3 and the current diagram's
// section for 2 and 3. Shows "Zugriff auf INI-Datei verweigert!" when the diagram section cannot
// be opened. The choice made (0 nothing stored).
int StorePlotDefaults(DiagWindow &window, const Diagram *current, int diagramCount);
