/*
 * Builds the tables behind the data-entry dialog and window and adds them to the application's
 * module under the ids of the header. The control and menu tables are constants, while the
 * accelerators and icon pixels are computed on first use; all have static storage and so last for
 * the program's run. RegisterGridResources ties them together and has to run before a resource is
 * looked up by id.
 */
#include "datasets/grid/res/grid_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

#include <array>
#include <cstdint>

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// WS_VSCROLL gives the one-line edit a pair of arrows; TGDoubleEdit answers their line messages by
// stepping the value.
constexpr std::uint32_t kCellEdit = ES_AUTOHSCROLL | ES_RIGHT | WS_VSCROLL | WS_TABSTOP;
constexpr std::uint32_t kCaptioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr std::uint32_t kChild = WS_CHILD;

// The grid window is made by the grid itself over the cell rectangle; the edit control is the
// template's and moves with the current cell.
const ControlSpec kCaptionedControls[] = {
    {ControlKind::Edit, kGridEditId, "", DluRect(4, 4, 60, 10), kCellEdit},
    {ControlKind::Button, IDOK, "&Ok", DluRect(4, 159, 60, 14), kDefault},
    {ControlKind::Button, kGridTakeOverId, "&Übernehmen", DluRect(70, 159, 60, 14), kButton},
    {ControlKind::Button, kGridRestoreId, "&Wiederherstellen", DluRect(136, 159, 64, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(206, 159, 60, 14), kButton},
    {ControlKind::Button, kGridHelpButtonId, "&Hilfe", DluRect(272, 159, 60, 14), kButton},
};
// Narrow enough for a data-entry window of 320 pixels.
const ControlSpec kChildControls[] = {
    {ControlKind::Edit, kGridEditId, "", DluRect(4, 4, 60, 10), kCellEdit},
    {ControlKind::Button, IDOK, "&Ok", DluRect(4, 182, 30, 14), kDefault},
    {ControlKind::Button, kGridTakeOverId, "&Übernehmen", DluRect(38, 182, 50, 14), kButton},
    {ControlKind::Button, kGridRestoreId, "&Wiederherstellen", DluRect(92, 182, 60, 14), kButton},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(156, 182, 42, 14), kButton},
};

// Ctrl(+Shift)+O, Ctrl(+Shift)+S and Ctrl(+Shift)+0..9 reach the application as its shortcut
// commands 15000 + key.
const std::array<AcceleratorSpec, 24> &Accelerators() {
  static const std::array<AcceleratorSpec, 24> table = [] {
    // The size is exact: two passes, without and with Shift, of 2 letters and 10 digits make 24.
    // Another key needs a larger array, or n runs past its end.
    std::array<AcceleratorSpec, 24> t{};
    int n = 0;
    for (unsigned shift : {0u, FSHIFT}) {
      t[n++] = {FVIRTKEY | FCONTROL | shift, 'O', 15079};
      t[n++] = {FVIRTKEY | FCONTROL | shift, 'S', 15083};
      // Digit 7 has key code 55 and so sends 15055, with or without Shift.
      for (int k = 0; k < 10; ++k)
        t[n++] = {FVIRTKEY | FCONTROL | shift, '0' + k, 15048 + k};
    }
    return t;
  }();
  return table;
}

// The MF_POPUP entry opens the submenu and kEndPopup closes it, so new commands belong between the
// two.
const MenuItemSpec kFrameMenu[] = {
    {MF_POPUP, 0, "&Bearbeiten"},
    {0, kCmFrameInsertRow, "&Zeile einfügen"},
    {0, kCmFrameInsertCol, "&Spalte einfügen"},
    {0, kCmFrameDeleteRow, "Zeile &löschen..."},
    {0, kCmFrameDeleteCol, "Spalte lös&chen..."},
    {MF_SEPARATOR},
    {0, kCmFrameRowWise, "Zeilenförmige &Anzeige"},
    {0, kCmFrameFont, "Sch&riftart..."},
    {0, kCmFramePrecision, "&Format, Stellenzahl..."},
    {0, kCmFrameUpperLimit, "&Oberer Grenzwert"},
    {0, kCmFrameLowerLimit, "&Unterer Grenzwert"},
    {MF_SEPARATOR},
    {0, kCmFrameDataSet, "&Datensatz..."},
    {kEndPopup},
};

constexpr int kSide = 16;

// A sheet of cells with a blue header row and column.
const std::array<uint32_t, kSide * kSide> &IconPixels() {
  static const std::array<uint32_t, kSide *kSide> pixels = [] {
    std::array<uint32_t, kSide * kSide> p{};
    // The outermost pixels are skipped and keep the value 0, which leaves a transparent margin
    // around the sheet.
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x) {
        uint32_t c = 0xFFFFFFFFu;
        if (x < 5 || y < 4)
          c = 0xFFC8D8F0u;
        // Tested last so that the grid lines overwrite both the white cells and the header colour.
        if (x == 1 || x == 14 || y == 1 || y == 14 || x == 5 || x == 10 || y == 4 || y == 7 ||
            y == 10)
          c = 0xFF707070u;
        p[static_cast<size_t>(y * kSide + x)] = c;
      }
    return p;
  }();
  return pixels;
}

} // namespace

void RegisterGridResources() {
  // The initialiser of a local static runs once, so repeated calls add nothing twice.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{
        kGridDialogCaptioned, "Dateneingabe", {}, {340, 177}, kCaptioned, kCaptionedControls});
    m.Add(DialogSpec{kGridDialogChild, "", {}, {340, 198}, kChild, kChildControls});
    m.Add(AcceleratorTableSpec{kGridAccelerators, Accelerators()});
    m.Add(MenuSpec{kGridFrameMenu, kFrameMenu});
    m.AddIcon(ImageSpec{kGridFrameIcon, {kSide, kSide}, IconPixels()});
    return true;
  }();
  (void)done;
}
