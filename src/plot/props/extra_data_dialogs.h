#pragma once
// "Fehlerbalken" (FehlerbDialog): per curve error bars, a vector field or nothing, and per extra
// data slot where its contribution comes from. "Vektor-, Fehler- und Zusatzdatenfelder
// verwalten" (ExtraDataDialog): the arrays of a curve's six extra data slots, filled from a data
// set or the clipboard, copied, moved out into a data set or deleted; with a choice record it
// also picks a slot for its caller. Dialog slots name the drawn axes (-X, +X, -Y, +Y, -Z, +Z):
// under the curve's X/Y exchange they address the curve's slots with X and Y exchanged.

#include "plot/props/prop_dialog.h"

#include <cstdint>
#include <string>

class Arry;
class Check16;
class CrvBox;
class Curve;
class DblEdit;
class RadioGroup;
class S32Edit;
class U16Edit;
namespace platform {
class TabControl;
}

inline constexpr int kErrorBarHelp = 4440;
inline constexpr int kExtraDataHelp = 4445;

// Options of an ExtraDataChoice.
enum : int32_t {
  ExtraChoiceCheckFit = 1, // the chosen data must fit the curve
  ExtraChoicePicker = 2,   // "Als &Quelle auswählen" and "Abbrechen"
  ExtraChoiceFillMode = 4, // filling a slot sets its mode to the array
};

// What a caller of ExtraDataDialog asks and gets back.
struct ExtraDataChoice {
  // In: >= 0 this dialog slot is fixed; negative: ~(the caller's array number). Out: the chosen
  // array number (the dialog slot mapped through the exchange).
  int32_t slot = 0;
  int32_t curve = 0;
  int32_t options = 0;
};

// Tabs of the error-bar dialog for a curve of dims data dimensions (2 or 3): the vector field
// one per dimension, the other displays two (minus, plus).
int ErrorBarTabCount(int display, int dims);
// The dialog slot of tab t: t for error bars, 2t + 1 for a vector field.
int ErrorBarTabSlot(int display, int tab);
// The tab index kept when the display changes from one mode to another.
int ErrorBarTabAfterSwitch(int tab, int from, int to);
// The array a dialog slot addresses in a curve (null: none or empty).
Arry *ExtraSlotArray(const Curve &curve, int slot);
// The curve's data array of the dimension a dialog slot belongs to.
const Arry *ExtraSlotDataArray(const Curve &curve, int slot);
// Whether an array fits the curve's data of the slot's dimension (equal shapes, or for X and Y
// slots of a 3-D curve the shape of its Z array); with orEmpty also when the curve has no array
// of that dimension.
bool ExtraArrayFits(const Curve &curve, int slot, const Arry &array, bool orEmpty);

class FehlerbDialog : public DiagPropDialog {
public:
  // Display modes (group 2485).
  enum : int { ErrorBars = 0, VectorField = 1, Hidden = 2 };

  FehlerbDialog(platform::Window *parent, DiagWindow *owner, Diagram *diagram, int curve,
                const char *caption);
  ~FehlerbDialog() override;

  Curve *CurrentCurve() const { return curve_; }
  int CurrentSlot() const;
  // Validates the value edit, then writes the display, the slot's mode and value; false when
  // the value was rejected.
  bool StoreSlot();
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void BindControls() override;
  bool CheckInputs() override;
  void StoreControls() override;

private:
  void LoadCurve();
  void DisplayChanged();
  void RebuildTabs();
  void LoadSlot();
  void ModeChanged();
  void EnableArrayButtons();
  void CurveChanged();
  void FetchArray();
  void DeleteArray();
  void CopyArray();
  void MoveOutArray();

  std::string caption_;
  int first_;
  Curve *curve_ = nullptr;
  int shownDisplay_ = -1;
  int shownMode_ = 0;
  double spareValue_ = 0;
  CrvBox *curves_;
  RadioGroup *display_, *mode_;
  DblEdit *value_;
  U16Edit *size_;
  platform::TabControl *tabs_;
};

class ExtraDataDialog : public DiagPropDialog {
public:
  // choice: null, or what the caller asks (written back when the dialog closes with Ok).
  ExtraDataDialog(platform::Window *parent, DiagWindow *owner, Diagram *diagram,
                  ExtraDataChoice *choice, const char *caption);
  ~ExtraDataDialog() override;

  Curve *CurrentCurve() const { return curve_; }
  int CurrentSlot() const;
  // Fills the slot from the data set (copied or referenced) or the clipboard (kind 1 copy,
  // 2 reference, 3 clipboard).
  void FillSlot(int kind);
  // Reads the data-set and the clipboard source again; errors of the data set shown unless
  // quiet.
  void ReadSources(bool quiet);
  bool CanClose() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void BindControls() override;

private:
  void LoadCurve();
  void ShowContent();
  // Reads one source (0 the data set, 1 the clipboard): the fields offered as a bit mask.
  uint32_t ReadSource(int source, bool quiet);
  bool CheckChoice();
  void DeleteArray();

  std::string caption_;
  ExtraDataChoice *choice_;
  int first_;
  Curve *curve_ = nullptr;
  bool reading_ = false;
  bool setUp_ = false;
  bool binding_ = false;
  int32_t setNumber_ = 1;
  CrvBox *curves_;
  RadioGroup *slots_, *setFields_, *clipFields_;
  S32Edit *set_;
  Check16 *matching_;
};

// What the error-bar and extra-data dialogs do with a slot's array.
// Puts the array on the clipboard as "Brelix-Array"; null or the message.
const char *CopyExtraArray(platform::Window *window, const Arry &array);
// Moves the array into a new data set of the main client titled by format and the curve's
// legend text (the user chooses the field and whether the slot references it afterwards).
// False when nothing moved; the message shown.
bool MoveExtraArrayOut(platform::Window *window, Diagram &diagram, Curve &curve, int slot,
                       const char *format);
