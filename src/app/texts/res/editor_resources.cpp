/*
 * Defines the menus, shortcut keys, icons and find and replace dialogs of the text windows as
 * constant tables, with the icons drawn pixel by pixel in code. RegisterEditorResources hands them
 * all to the application's module under the ids of the header. The tables are tied together by
 * command numbers: a shortcut named in a menu caption is only text, and the key itself works
 * through the accelerator row with the same number, so both have to change together.
 */
#include "app/texts/res/editor_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

#include <array>

using namespace platform;

namespace {

// The drawing loops in SheetIcon use fixed pixel limits, so a new side length here would enlarge
// the array but not the sheet.
constexpr int kIconSide = 16;
using IconPixels = std::array<std::uint32_t, kIconSide * kIconSide>;

// A sheet with lines of text; the description's has a coloured heading line.
IconPixels SheetIcon(std::uint32_t heading) {
  // Pixels outside the sheet keep the value 0, whose top byte differs from the 0xFF of the drawn
  // colours.
  IconPixels p{};
  auto at = [&](int x, int y) -> std::uint32_t & {
    return p[static_cast<size_t>(y * kIconSide + x)];
  };
  for (int y = 1; y < 15; ++y)
    for (int x = 2; x < 14; ++x)
      at(x, y) = (x == 2 || x == 13 || y == 1 || y == 14) ? 0xFF606060u : 0xFFFFFFFFu;
  // Rows 4, 8 and 12 run from x = 4 to 11 and rows 6 and 10 only to 9, which gives the text a
  // ragged right edge. Only row 4 takes the heading colour.
  for (int y = 4; y <= 12; y += 2)
    for (int x = 4; x < (y % 4 == 0 ? 12 : 10); ++x)
      at(x, y) = y == 4 ? heading : 0xFF3050A0u;
  return p;
}

// Drawn on the first call and kept for the rest of the run, so the returned reference stays valid.
// The heading has the colour of the other lines and does not stand out.
const IconPixels &EditorIcon() {
  static const IconPixels pixels = SheetIcon(0xFF3050A0u);
  return pixels;
}

const IconPixels &DescriptionIcon() {
  static const IconPixels pixels = SheetIcon(0xFFD08000u);
  return pixels;
}

// A P row opens a popup that takes in the rows up to its E row, so the two must stay paired.
constexpr unsigned P = MF_POPUP, S = MF_SEPARATOR, E = kEndPopup;

const MenuItemSpec kEditorMenu[] = {
    {P, 0, "&Datei  "},
    {0, 24331, "&Neu"},
    {0, 24332, "Ö&ffnen...\tStrg+O"},
    {0, 16210, "Öffnen im gewählten Format..."},
    {0, 24333, "&Speichern\tStrg+S"},
    {0, 24334, "Speichern &unter..."},
    {0, 16211, "Speichern im gewählten Format..."},
    {S},
    {0, 16214, "Seite einric&hten"},
    {0, 16215, "D&ruckvorschau"},
    {0, 16216, "&Drucken...\tStrg+P"},
    {0, 11714, "Drucker &einrichten..."},
    {S},
    {0, 24310, "Beenden\tAlt+F4"},
    {E},
    {P, 0, "&Bearbeiten  "},
    {0, 24321, "&Rückgängig\tStrg+Z"},
    {0, 24329, "&Wiederherstellen\tStrg+Y"},
    {S},
    {0, 24322, "&Ausschneiden\tStrg+X"},
    {0, 24323, "&Kopieren\tStrg+C"},
    {0, 24324, "&Einfügen\tStrg+V"},
    {0, 24325, "&Löschen\tEntf"},
    {0, 24326, "Alles L&öschen"},
    {S},
    {0, 16218, "Alles &markieren\tStrg+A"},
    {S},
    {0, 16219, "Fenstert&itel vorgeben\tStrg+T"},
    {E},
    {P, 0, "&Suchen  "},
    {0, 24351, "&Suchen nach...\tStrg+F"},
    {0, 24352, "&Ersetzen...\tStrg+R"},
    {0, 24353, "Suche &wiederholen\tF3"},
    {E},
    {P, 0, "Forma&t  "},
    {0, 16233, "&Schriftart...\t(Strg+ +/-)"},
    {S},
    {0, 16220, "&Fett\tStrg+Shift+F"},
    {0, 16221, "&Kursiv\tStrg+Shift+K"},
    {0, 16222, "&Unterstrichen\tStrg+Shift+U"},
    {0, 16223, "&Durchgestrichen"},
    {0, 16232, "Far&be..."},
    {0, 16231, "&Hervorhebung..."},
    {S},
    {0, 16236, "&Linksbündig"},
    {0, 16237, "&Zentriert"},
    {0, 16238, "&Rechtsbündig"},
    {0, 16239, "&Aufzählung"},
    {S},
    {0, 16242, "&RTF Format"},
    {E},
};

const MenuItemSpec kDescriptionFile[] = {
    {P, 0, "&Datei  "},
    {0, 7162, "Datei-&Info"},
    {S},
    {0, 24334, "Text speichern &als..."},
    {0, 16210, "&Text aus Datei einfügen..."},
    {S},
    {0, 16214, "Seite einric&hten"},
    {0, 16215, "D&ruckvorschau"},
    {0, 16216, "&Drucken...\tStrg+P"},
    {0, 11714, "Drucker &einrichten..."},
    {S},
    {0, 24310, "Beenden\tAlt+F4"},
    {E},
};

// The entries sit in a popup with an empty caption because the top level of a Windows menu is a
// bar, while a shortcut menu has to be a popup below it.
const MenuItemSpec kPlainContext[] = {
    {P, 0, ""},
    {0, 24322, "&Ausschneiden\tStrg+X"},
    {0, 24323, "&Kopieren\tStrg+C"},
    {0, 24324, "&Einfügen\tStrg+V"},
    {S},
    {0, 16219, "Fenstert&itel vorgeben\tStrg+T"},
    {0, 16233, "&Schriftart wählen\t(Strg+ +/-)"},
    {E},
};

// The underlined letters are unique within this popup: K and A belong to Kopieren and
// Ausschneiden, so Kursiv uses V and Aufzählung H. A new entry needs a letter that is still free.
const MenuItemSpec kRtfContext[] = {
    {P, 0, ""},
    {0, 24322, "&Ausschneiden\tStrg+X"},
    {0, 24323, "&Kopieren\tStrg+C"},
    {0, 24324, "&Einfügen\tStrg+V"},
    {S},
    {0, 16233, "&Schriftart...\t(Strg+ +/-)"},
    {0, 16220, "&Fett\tStrg+Shift+F"},
    {0, 16221, "Kursi&v"},
    {0, 16222, "&Unterstrichen"},
    {S},
    {0, 16236, "&Linksbündig"},
    {0, 16237, "&Zentriert"},
    {S},
    {0, 16239, "Aufzä&hlung"},
    {E},
};

// FVIRTKEY makes the key field a virtual-key code; 'O' works there because the codes of letters
// equal their capitals.
constexpr unsigned V = FVIRTKEY, C = FVIRTKEY | FCONTROL, CS = FVIRTKEY | FCONTROL | FSHIFT;

// VK_F1 + 2 is F3. Plus and minus appear twice each, since the number pad and the main keyboard
// send different key codes.
const AcceleratorSpec kEditorKeys[] = {
    {C, 'O', 24332},         {C, 'S', 24333},          {C, 'P', 16216},
    {C, 'Z', 24321},         {C, 'Y', 24329},          {C, 'T', 16219},
    {C, 'X', 24322},         {C, 'C', 24323},          {C, 'V', 24324},
    {C, 'A', 16218},         {C, 'F', 24351},          {C, 'R', 24352},
    {V, VK_F1 + 2, 24353},   {CS, 'F', 16220},         {CS, 'K', 16221},
    {CS, 'U', 16222},        {C, VK_ADD, 16234},       {C, VK_OEM_PLUS, 16234},
    {C, VK_SUBTRACT, 16235}, {C, VK_OEM_MINUS, 16235}, {C, VK_F1, 11702},
};

// Differs from the editor's keys where the command does: Ctrl+S sends 7117 here and 24333 there.
const AcceleratorSpec kDescriptionKeys[] = {
    {CS, 'O', 7110},         {C, 'S', 7117},           {C, 'X', 24322},
    {C, 'C', 24323},         {C, 'V', 24324},          {C, 'Z', 24321},
    {C, 'Y', 24329},         {C, 'F', 24351},          {C, 'R', 24352},
    {V, VK_F1 + 2, 24353},   {C, 'P', 16216},          {C, 'A', 16218},
    {CS, 'F', 16220},        {CS, 'K', 16221},         {CS, 'U', 16222},
    {C, VK_SUBTRACT, 16235}, {C, VK_OEM_MINUS, 16235}, {C, VK_ADD, 16234},
    {C, VK_OEM_PLUS, 16234},
};

constexpr std::uint32_t kTab = WS_TABSTOP;

// Row order matters: Tab follows it, and the letter marked in a label moves the focus to the
// control after it. WS_GROUP on the upward button starts the radio group and on the next button
// ends it, so the arrow keys stay within the two directions.
const ControlSpec kFind[] = {
    {ControlKind::Static, -1, "Suchen &nach:", DluRect(6, 9, 48, 8), 0},
    {ControlKind::Edit, kFindWhatId, "", DluRect(56, 7, 120, 12),
     ES_AUTOHSCROLL | WS_BORDER | kTab},
    {ControlKind::Button, kFindWholeWordId, "Nur &ganzes Wort", DluRect(6, 28, 100, 10),
     BS_AUTOCHECKBOX | kTab},
    {ControlKind::Button, kFindMatchCaseId, "&Groß-/Kleinschreibung", DluRect(6, 42, 100, 10),
     BS_AUTOCHECKBOX | kTab},
    {ControlKind::Button, -1, "Richtung", DluRect(112, 20, 64, 36), BS_GROUPBOX},
    {ControlKind::Button, kFindUpId, "&Aufwärts", DluRect(116, 31, 56, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | kTab},
    {ControlKind::Button, kFindDownId, "A&bwärts", DluRect(116, 43, 56, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kFindNextButtonId, "&Weitersuchen", DluRect(184, 6, 56, 14),
     BS_DEFPUSHBUTTON | WS_GROUP | kTab},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(184, 24, 56, 14), BS_PUSHBUTTON | kTab},
};

// Uses the ids of kFind for the shared controls but has no direction buttons, so code serving both
// dialogs cannot count on kFindUpId or kFindDownId being there.
const ControlSpec kReplace[] = {
    {ControlKind::Static, -1, "Suchen &nach:", DluRect(6, 9, 52, 8), 0},
    {ControlKind::Edit, kFindWhatId, "", DluRect(60, 7, 116, 12),
     ES_AUTOHSCROLL | WS_BORDER | kTab},
    {ControlKind::Static, -1, "Ersetzen &durch:", DluRect(6, 26, 52, 8), 0},
    {ControlKind::Edit, kReplaceWithId, "", DluRect(60, 24, 116, 12),
     ES_AUTOHSCROLL | WS_BORDER | kTab},
    {ControlKind::Button, kFindWholeWordId, "Nur &ganzes Wort", DluRect(6, 46, 110, 10),
     BS_AUTOCHECKBOX | kTab},
    {ControlKind::Button, kFindMatchCaseId, "&Groß-/Kleinschreibung", DluRect(6, 60, 110, 10),
     BS_AUTOCHECKBOX | kTab},
    {ControlKind::Button, kFindNextButtonId, "&Weitersuchen", DluRect(184, 6, 56, 14),
     BS_DEFPUSHBUTTON | WS_GROUP | kTab},
    {ControlKind::Button, kReplaceButtonId, "&Ersetzen", DluRect(184, 23, 56, 14),
     BS_PUSHBUTTON | kTab},
    {ControlKind::Button, kReplaceAllButtonId, "&Alle ersetzen", DluRect(184, 40, 56, 14),
     BS_PUSHBUTTON | kTab},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(184, 57, 56, 14), BS_PUSHBUTTON | kTab},
};

constexpr std::uint32_t kModeless = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

} // namespace

void RegisterEditorResources() {
  // The static initialiser runs the lambda on the first call only. If an Add throws, the
  // initialisation counts as not done and the next call starts again from the first Add.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(MenuSpec{kEditorMenuResId, kEditorMenu});
    m.Add(MenuSpec{kDescriptionMenuResId, kDescriptionFile});
    m.Add(MenuSpec{kEditorPlainContextMenuId, kPlainContext});
    m.Add(MenuSpec{kEditorRtfContextMenuId, kRtfContext});
    m.AddIcon(ImageSpec{kEditorIconResId, {kIconSide, kIconSide}, EditorIcon()});
    m.AddIcon(ImageSpec{kDescriptionIconResId, {kIconSide, kIconSide}, DescriptionIcon()});
    // The key tables have the same ids as the menus of their windows, 16201 and 16207, so an id
    // names a resource only together with its type.
    m.Add(AcceleratorTableSpec{kEditorKeysId, kEditorKeys});
    m.Add(AcceleratorTableSpec{kDescriptionKeysId, kDescriptionKeys});
    // The width of 246 leaves 6 units beside the buttons, which end at 184 + 56 = 240.
    m.Add(DialogSpec{kFindDialogId, "Suchen", {"MS Sans Serif", 8}, {246, 60}, kModeless, kFind});
    m.Add(DialogSpec{
        kReplaceDialogId, "Ersetzen", {"MS Sans Serif", 8}, {246, 77}, kModeless, kReplace});
    return true;
  }();
  (void)done;
}
