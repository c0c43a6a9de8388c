/*
 * Constructing an EditDialog registers the dialog template on first use, then attaches an edit
 * object to each field by control id and binds most of them to variables inside the dialog. Tests
 * reach the edits through public pointers and compare an edit's pending value with its bound
 * variable. Messages travel the other way: the dialog keeps the WM_COMMANDs it gets and the label
 * keeps the change notices sent to it, each before normal handling. An id therefore has to agree
 * between the constants, the control table and the constructor.
 */
#pragma once
// A dialog with every kind of validated edit, for the edit tests and the picture: plain typed
// edits on the left, edits with scroll bars, check boxes and the text edit on the right.

#include "platform/controls/edit.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/edit/edit_companions.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"

#include <vector>

namespace edittest {

using namespace platform;

inline constexpr int kDialogId = 9360;
inline constexpr int kIntLabel = 1400; // the sibling of kInt (EF_SIBLINGNOTIFY)
inline constexpr int kInt = 1401;
inline constexpr int kS32 = 1402;
inline constexpr int kU32 = 1403;
inline constexpr int kAst = 1404;
inline constexpr int kS16 = 1405;
inline constexpr int kU16 = 1406;
inline constexpr int kDbl = 1407;
inline constexpr int kIntScrl = 1410;
inline constexpr int kIntBar = 1411;
inline constexpr int kDblScrl = 1412;
inline constexpr int kDblBar = 1413;
inline constexpr int kPwr = 1414;
inline constexpr int kPwrBar = 1415;
inline constexpr int kFac = 1416;
inline constexpr int kFacBar = 1417;
// These ids go up in twos to leave room for the box: edit 1420 has box 1421, and the next edit
// starts at 1422.
inline constexpr int kS16Chk = 1420; // check boxes on id + 1
inline constexpr int kS32Chk = 1422;
inline constexpr int kDblChk = 1424;
inline constexpr int kTxt = 1430;

inline constexpr std::uint32_t kEditStyle = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// An auto check box toggles itself when clicked, so its state can change while the edit beside it
// still holds the old value.
inline constexpr std::uint32_t kCheckStyle = WS_TABSTOP | BS_AUTOCHECKBOX;

inline constexpr int kLeftLabel = 7, kLeftEdit = 72, kRightLabel = 150, kRightEdit = 218;
// Top of row i in dialog units: Row(0) is 7 and Row(3) is 55. Edits are 12 high, so the pitch of
// 16 leaves a gap of 4.
constexpr int Row(int i) { return 7 + 16 * i; }

// Each label stands directly before its edit, following the dialog template convention that a
// static's mnemonic leads to the next control. Keep the pairs together when adding a row.
inline const ControlSpec kControls[] = {
    {ControlKind::Static, kIntLabel, "&Ganzzahl:", DluRect(kLeftLabel, Row(0) + 2, 62, 8), 0},
    {ControlKind::Edit, kInt, "", DluRect(kLeftEdit, Row(0), 60, 12), kEditStyle},
    {ControlKind::Static, 1501, "&32 Bit:", DluRect(kLeftLabel, Row(1) + 2, 62, 8), 0},
    {ControlKind::Edit, kS32, "", DluRect(kLeftEdit, Row(1), 60, 12), kEditStyle},
    {ControlKind::Static, 1502, "&Ohne Vorzeichen:", DluRect(kLeftLabel, Row(2) + 2, 62, 8), 0},
    {ControlKind::Edit, kU32, "", DluRect(kLeftEdit, Row(2), 60, 12), kEditStyle},
    {ControlKind::Static, 1503, "&Zähler:", DluRect(kLeftLabel, Row(3) + 2, 62, 8), 0},
    {ControlKind::Edit, kAst, "", DluRect(kLeftEdit, Row(3), 60, 12), kEditStyle},
    {ControlKind::Static, 1504, "&16 Bit:", DluRect(kLeftLabel, Row(4) + 2, 62, 8), 0},
    {ControlKind::Edit, kS16, "", DluRect(kLeftEdit, Row(4), 60, 12), kEditStyle},
    {ControlKind::Static, 1505, "16 Bit &positiv:", DluRect(kLeftLabel, Row(5) + 2, 62, 8), 0},
    {ControlKind::Edit, kU16, "", DluRect(kLeftEdit, Row(5), 60, 12), kEditStyle},
    {ControlKind::Static, 1506, "&Kommazahl:", DluRect(kLeftLabel, Row(6) + 2, 62, 8), 0},
    {ControlKind::Edit, kDbl, "", DluRect(kLeftEdit, Row(6), 60, 12), kEditStyle},
    {ControlKind::Static, 1507, "&Schritte:", DluRect(kRightLabel, Row(0) + 2, 66, 8), 0},
    {ControlKind::Edit, kIntScrl, "", DluRect(kRightEdit, Row(0), 50, 12), kEditStyle},
    {ControlKind::ScrollBar, kIntBar, "", DluRect(kRightEdit + 51, Row(0), 9, 12), SBS_VERT},
    {ControlKind::Static, 1508, "&Wert mit Pfeilen:", DluRect(kRightLabel, Row(1) + 2, 66, 8), 0},
    {ControlKind::Edit, kDblScrl, "", DluRect(kRightEdit, Row(1), 50, 12), kEditStyle},
    {ControlKind::ScrollBar, kDblBar, "", DluRect(kRightEdit + 51, Row(1), 9, 12), SBS_VERT},
    {ControlKind::Static, 1509, "&Basis:", DluRect(kRightLabel, Row(2) + 2, 66, 8), 0},
    {ControlKind::Edit, kPwr, "", DluRect(kRightEdit, Row(2), 50, 12), kEditStyle},
    {ControlKind::ScrollBar, kPwrBar, "", DluRect(kRightEdit + 51, Row(2), 9, 12), SBS_VERT},
    {ControlKind::Static, 1510, "&Faktor:", DluRect(kRightLabel, Row(3) + 2, 66, 8), 0},
    {ControlKind::Edit, kFac, "", DluRect(kRightEdit, Row(3), 50, 12), kEditStyle},
    {ControlKind::ScrollBar, kFacBar, "", DluRect(kRightEdit + 51, Row(3), 9, 12), SBS_VERT},
    {ControlKind::Static, 1511, "&Radius:", DluRect(kRightLabel, Row(4) + 2, 66, 8), 0},
    {ControlKind::Edit, kS16Chk, "", DluRect(kRightEdit, Row(4), 50, 12), kEditStyle},
    {ControlKind::Button, kS16Chk + 1, "&aktiv", DluRect(kRightEdit + 54, Row(4) + 1, 36, 10),
     kCheckStyle},
    {ControlKind::Static, 1512, "&Versatz:", DluRect(kRightLabel, Row(5) + 2, 66, 8), 0},
    {ControlKind::Edit, kS32Chk, "", DluRect(kRightEdit, Row(5), 50, 12), kEditStyle},
    {ControlKind::Button, kS32Chk + 1, "a&n", DluRect(kRightEdit + 54, Row(5) + 1, 36, 10),
     kCheckStyle},
    {ControlKind::Static, 1513, "Sc&hwelle:", DluRect(kRightLabel, Row(6) + 2, 66, 8), 0},
    {ControlKind::Edit, kDblChk, "", DluRect(kRightEdit, Row(6), 50, 12), kEditStyle},
    {ControlKind::Button, kDblChk + 1, "&nutzen", DluRect(kRightEdit + 54, Row(6) + 1, 36, 10),
     kCheckStyle},
    {ControlKind::Static, 1514, "&Name:", DluRect(kLeftLabel, Row(7) + 2, 62, 8), 0},
    {ControlKind::Edit, kTxt, "", DluRect(kLeftEdit, Row(7), 236, 12), kEditStyle},
    {ControlKind::Button, IDOK, "OK", DluRect(168, Row(8) + 4, 50, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(222, Row(8) + 4, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

// The local static runs its initializer once per process, so building many dialogs adds the
// template a single time.
inline void RegisterDialog() {
  static const bool done = [] {
    // The height follows the last row: Row(8) is 135, the buttons end at 135 + 4 + 14 = 153, and
    // the dialog is 159 high.
    ApplicationModule().Add(DialogSpec{kDialogId,
                                       "Eingabefelder",
                                       {},
                                       {316, Row(8) + 24},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                       kControls});
    return true;
  }();
  (void)done;
}

// A static that records what reaches it (the sibling notice of kInt).
class RecordingStatic : public Static {
public:
  using Static::Static;
  std::vector<Message> seen;
  std::optional<LResult> Respond(const Message &m) override {
    // Other messages pass unrecorded, so the size of seen is the number of sibling notices.
    if (m.msg == HEN_CHANGED)
      seen.push_back(m);
    return Static::Respond(m);
  }
};

// The dialog with an edit object on every field; the bound variables live here. Records the
// commands that reach it.
class EditDialog : public HDialog {
public:
  // The comma expression registers the template before the base constructor receives its id; a
  // call in the body would come after the base was built. The bound variables are initialized by
  // the time the body takes their addresses.
  explicit EditDialog(Window *parent = nullptr)
      : HDialog(parent, (RegisterDialog(), DialogInfo{0, kDialogId, nullptr, nullptr})) {
    label = new RecordingStatic(this, kIntLabel);
    // The narrow range matters to tests: 427 is refused because the maximum is 100.
    intEdit = new IntEdit(this, kInt, &i32, 0, 100);
    s32 = new S32Edit(this, kS32, &s32v);
    u32 = new U32Edit(this, kU32, &u32v);
    ast = new ASTEdit(this, kAst, &astv);
    s16 = new S16Edit(this, kS16, &s16v);
    u16 = new U16Edit(this, kU16, &u16v);
    dbl = new DblEdit(this, kDbl, &d, -10.0, 10.0);
    intScrl = new IntEditScrl(this, kIntScrl, kIntBar, &steps, 0, 50);
    dblScrl = new DblEditScrl(this, kDblScrl, kDblBar, &dscrl, -5, 5);
    pwr = new DblEditSPwr(this, kPwr, kPwrBar);
    // pwr must already exist here, since fac takes its step base from it: with 2 in pwr, one step
    // up turns 1 into 2.
    fac = new DblEditSFac(this, kFac, kFacBar, pwr);
    // The check box edits get no variable, so their values live in the edits until a test binds
    // one.
    s16Chk = new S16ChkEdit(this, kS16Chk);
    s32Chk = new S32ChkEdit(this, kS32Chk);
    dblChk = new DblChkEdit(this, kDblChk);
    // sizeof yields the full 16 bytes only while name is an array; with a pointer it would give
    // the pointer's size.
    txt = new TxtEdit(this, kTxt, name, sizeof name);
  }

  std::optional<LResult> Respond(const Message &m) override {
    // Recording first keeps the order of arrival: a command raised while the base handles this one
    // is listed after it.
    if (m.msg == WM_COMMAND)
      commands.push_back(m);
    return HDialog::Respond(m);
  }
  // WM_COMMAND with this wParam from the control with this handle.
  int Count(WParam wParam) const {
    // The whole wParam must match, id and notice code together, while lParam is ignored. The two
    // ways of packing kInt and HEN_CHANGED thus count separately.
    int n = 0;
    for (const Message &m : commands)
      n += m.wParam == wParam;
    return n;
  }

  // The edits hold these addresses, so the variables must outlive their use. Start values lie
  // within the ranges given above, such as 10 in 0 to 50 for steps, and can be changed before
  // Create.
  int32_t i32 = 5, s32v = 0, steps = 10;
  uint32_t u32v = 0, astv = 0;
  int16_t s16v = 0;
  uint16_t u16v = 0;
  double d = 0.5, dscrl = 1;
  char name[16] = "Vega";
  // Nothing here empties the list, so a test compares counts before and after an action or looks
  // at the last entry.
  std::vector<Message> commands;

  // These pointers are set in the constructor body and hold no usable value while the base
  // constructor runs.
  RecordingStatic *label;
  IntEdit *intEdit;
  S32Edit *s32;
  U32Edit *u32;
  ASTEdit *ast;
  S16Edit *s16;
  U16Edit *u16;
  DblEdit *dbl;
  IntEditScrl *intScrl;
  DblEditScrl *dblScrl;
  DblEditSPwr *pwr;
  DblEditSFac *fac;
  S16ChkEdit *s16Chk;
  S32ChkEdit *s32Chk;
  DblChkEdit *dblChk;
  TxtEdit *txt;
};

} // namespace edittest
