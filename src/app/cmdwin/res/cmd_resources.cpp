/*
 * Describes the command window's menus, shortcut keys and icon as constant tables and hands them
 * to the application's resource module. RegisterCmdResources is the one way in: it adds the two
 * menus, the accelerator table and an icon that IconPixels computes instead of loading it from a
 * file. It has to run before anything looks these resources up by their ids.
 */
#include "app/cmdwin/res/cmd_resources.h"

#include "app/cmdwin/cmd_frame.h"
#include "platform/messages.h"
#include "platform/resources.h"

#include <array>
#include <cstdint>

using namespace platform;

namespace {

// The key names after the tab are display text; the keys themselves work through a table such as
// kAccelerators, so change both together.
const MenuItemSpec kEditMenu[] = {
    {MF_POPUP, 0, "&Bearbeiten"},
    {0, kCmEditUndo, "&Rückgängig\tStrg+Z"},
    {0, kCmEditRedo, "&Wiederherstellen\tStrg+Y"},
    {0, kCmEditCut, "&Ausschneiden\tStrg+X"},
    {0, kCmEditCopy, "&Kopieren\tStrg+C"},
    {0, kCmEditPaste, "&Einfügen\tStrg+V"},
    {0, kCmEditDelete, "&Löschen\tDel"},
    {0, kCmEditClear, "Alles l&öschen"},
    {0, kCmSelectAll, "Alles &markieren"},
    {0, kCmChooseFont, "&Schriftart wählen\t(Strg+ +/-)"},
    {kEndPopup},
};

const MenuItemSpec kContextMenu[] = {
    {MF_POPUP, 0, ""},
    {0, kCmRunFile, "&Datei ausführen...\tStrg+A"},
    {0, kCmRunBlock, "&Block ausführen\tEnter"},
    {MF_SEPARATOR},
    {0, kCmInsertBreak, "&Zeilenumbruch einfügen\tStrg+Enter"},
    {0, kCmEditCut, "&Ausschneiden\tStrg+X"},
    {0, kCmEditCopy, "&Kopieren\tStrg+C"},
    {0, kCmEditPaste, "&Einfügen\tStrg+V"},
    {MF_SEPARATOR},
    {0, kCmCmdHelp, "&Hilfe\tStrg+F1"},
    {0, kCmRedrawViews, "Datenansichten &neu zeichnen"},
    {0, kCmClearOutput, "Fensterinhalt &löschen"},
    {0, kCmChooseFont, "&Schriftart wählen\t(Strg+ +/-)"},
    {kEndPopup},
};

// Plus and minus each appear twice, because the main keyboard and the number pad send different
// virtual key codes.
const AcceleratorSpec kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'Z', kCmEditUndo},
    {FVIRTKEY | FCONTROL, 'Y', kCmEditRedo},
    {FVIRTKEY | FCONTROL, 'X', kCmEditCut},
    {FVIRTKEY | FCONTROL, 'C', kCmEditCopy},
    {FVIRTKEY | FCONTROL, 'V', kCmEditPaste},
    {FVIRTKEY | FCONTROL, 'A', kCmRunFile},
    {FVIRTKEY | FCONTROL, VK_OEM_MINUS, kCmFontSmaller},
    {FVIRTKEY | FCONTROL, VK_SUBTRACT, kCmFontSmaller},
    {FVIRTKEY | FCONTROL, VK_OEM_PLUS, kCmFontLarger},
    {FVIRTKEY | FCONTROL, VK_ADD, kCmFontLarger},
    {FVIRTKEY | FCONTROL | FSHIFT, VK_F1 + 3, 11715},
};

constexpr int kSide = 16;

// A dark console with a prompt and a cursor, drawn once.
const std::array<uint32_t, kSide * kSide> &IconPixels() {
  static const std::array<uint32_t, kSide *kSide> pixels = [] {
    std::array<uint32_t, kSide * kSide> p{};
    auto at = [&](int x, int y) -> uint32_t & { return p[static_cast<size_t>(y * kSide + x)]; };
    // Rows 0 and 15 keep the zero fill and so stay transparent; rows 1 to 3 form the blue title
    // band, rows 4 to 14 the dark area.
    for (int y = 1; y < 15; ++y)
      for (int x = 0; x < 16; ++x)
        at(x, y) = (y < 4) ? 0xFF3060A0u : 0xFF202020u;
    const int prompt[][2] = {{3, 6}, {4, 7}, {5, 8}, {6, 9}, {5, 10}, {4, 11}, {3, 12}};
    for (const auto &xy : prompt)
      at(xy[0], xy[1]) = 0xFFFFFFFFu;
    for (int x = 8; x < 13; ++x)
      at(x, 12) = 0xFFFFFFFFu;
    return p;
  }();
  return pixels;
}

} // namespace

void RegisterCmdResources() {
  // The static's initialiser runs on the first call alone, so a repeated call adds nothing twice.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(MenuSpec{kCmdMenuId, kEditMenu});
    m.Add(MenuSpec{kCmdContextMenuId, kContextMenu});
    m.Add(AcceleratorTableSpec{kCmdAcceleratorsId, kAccelerators});
    m.AddIcon(ImageSpec{kCmdIconId, {kSide, kSide}, IconPixels()});
    return true;
  }();
  (void)done;
}
