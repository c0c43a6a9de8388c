#pragma once
// New diagrams: from the defaults of sections "Diag2D" / "Diag3D", from a template diagram in a
// plot file, and the two services that fill a new diagram (the curves of one data set, the date
// label format of an axis).

#include <cstdint>
#include <memory>

class Axis;
class CurveLayoutX;
class Diagram;
class FName;
class SettingsKey;
class d2DSet;
namespace platform {
class Window;
}

// Forms of a new diagram.
enum : int {
  NewDiagramStandard = 0, // "&Standard-Format nach Vorgaben"
  NewDiagramSimple = 1,   // "&einfache Form (eine Achsengruppe)"
};

// A diagram of type (2, 3 or 4) in form with its axes; section (may be null) supplies position,
// size, angle and axis keys. Null when it cannot be made.
Diagram *NewDiagramFromProfile(int type, int form, SettingsKey *section);
// The same, with the defaults section of the type opened through window (null: the settings
// root of the program).
Diagram *NewDiagramFromProfile(int type, int form, platform::Window *window);

// Asks for a plot file with title (an external name preset in file is taken without asking),
// reads diagram index of it with readParts (1 axes, 2 curves, 4 template; 133 settings, axes
// and template; 255 all). index -1 asks which diagram when there are several; other negative
// indexes take the last. Errors are shown with the file name; null then or on cancel.
std::unique_ptr<Diagram> LoadDiagramTemplate(FName &file, const char *title, uint32_t readParts,
                                             int index);
// The template reader of "&Vorlage laden" and of the command language: filter and extension
// of plot files, the last folder of "Diag2D", read parts 133.
std::unique_ptr<Diagram> AskDiagramTemplate(platform::Window *window, const char *fileName,
                                            int index);

// The curves of a data set in a diagram: one curve of X, Y (and Z) by reference, then every
// further array as a curve of its own; layout (may be null) styles the main curve, a non-empty
// title becomes its legend text. The number of curves made.
int AddDataSetCurves(Diagram &diagram, d2DSet &set, const CurveLayoutX *layout, const char *title);

// A date/time label format for an axis whose limits are recent calendar days; false (and the
// free format switched off) otherwise, also for null.
bool SetDateLabelFormat(Axis *axis);
