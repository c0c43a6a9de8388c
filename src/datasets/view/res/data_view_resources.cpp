/*
 * Builds two popup menus and a 16 by 16 icon in code and hands them to the application's resource
 * module. Popup wraps the shared item table, plus the items of one menu, between a popup header
 * and an end marker; IconPixels draws its picture once and keeps it. RegisterDataViewResources
 * brings these together on its first call, and later calls change nothing.
 */
#include "datasets/view/res/data_view_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

using namespace platform;

namespace {

// The type, axis and display items both menus share.
const MenuItemSpec kViewItems[] = {
    {0, kCmViewSelect, "Daten a&uswählen..."},
    {MF_SEPARATOR},
    {0, kCmView2D, "&2D"},
    {0, kCmView3D, "&3D"},
    {0, kCmViewContour, "&Konturplot"},
    {0, kCmViewAutoType, "&Automatisch"},
    {MF_SEPARATOR},
    {0, kCmViewLogX, "log (&X)"},
    {0, kCmViewLogX + 1, "log (&Y)"},
    {0, kCmViewLogX + 2, "log (&Z)"},
    {MF_SEPARATOR},
    {0, kCmViewFitLimits, "&Grenzen anpassen"},
    {0, kCmViewExactLimits, "Grenzen &exakt anpassen"},
    {0, kCmViewFixLimits, "Grenzen &fixieren"},
    {MF_SEPARATOR},
    {0, kCmViewLegend, "Lege&nde"},
    {0, kCmViewAutoLayout, "&Layout automatisch"},
    {0, kCmViewTitle, "Fenstert&itel angeben"},
    {MF_SEPARATOR},
    {0, kCmViewLayoutDialog, "&Diagramm-Layout..."},
    {0, kCmViewLayoutDialog + 1, "&Achsen skalieren..."},
    {0, kCmViewLayoutDialog + 2, "&Kurvendarstellung..."},
    {0, kCmViewLayoutDialog + 3, "&Legende..."},
    {0, kCmViewPolynomialDialog, "&Polynomanzeige..."},
    {0, kCmViewResetPalette, "P&alette rücksetzen"},
    {MF_SEPARATOR},
    {0, kCmViewPaste, "&Einfügen\tStrg+V"},
    {MF_SEPARATOR},
    {0, kCmViewToPlot, "In &Plotfenster umwandeln"},
    {0, kCmViewPrint, "&Drucken..."},
};

// Starts with a separator because Popup appends these right after the print item, the last shared
// one. The frame menu passes an empty list and so ends without a stray line.
const MenuItemSpec kContextItems[] = {
    {MF_SEPARATOR},
    {0, 7185, "&Aktiver Datensatz..."},
    {0, 7187, "Datenein&gabefenster..."},
    {0, 7161, "&Datensatz laden..."},
    {0, 7163, "Datensatz &speichern..."},
    {0, 7496, "&Plot erstellen..."},
    {MF_SEPARATOR},
    {0, kCmViewHelp, "Hilfe zum aktiven &Fenster"},
};

// A popup titled title: the shared items, then extra ones.
std::vector<MenuItemSpec> Popup(const char *title, std::span<const MenuItemSpec> extra) {
  std::vector<MenuItemSpec> items{{MF_POPUP, 0, title}};
  items.insert(items.end(), std::begin(kViewItems), std::end(kViewItems));
  items.insert(items.end(), extra.begin(), extra.end());
  items.push_back({kEndPopup});
  return items;
}

constexpr int kSide = 16;

// A small diagram: axes and a rising curve.
const std::array<uint32_t, kSide * kSide> &IconPixels() {
  static const std::array<uint32_t, kSide *kSide> pixels = [] {
    // Zero-filled, so the outermost ring of pixels that the loop below skips stays 0. Pixels are
    // stored row by row: column x of row y is at y * 16 + x.
    std::array<uint32_t, kSide * kSide> p{};
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x)
        p[static_cast<size_t>(y * kSide + x)] = 0xFFFFFFFFu;
    for (int i = 2; i < 14; ++i) {
      p[static_cast<size_t>(13 * kSide + i)] = 0xFF303030u; // X axis
      p[static_cast<size_t>(i * kSide + 2)] = 0xFF303030u;  // Y axis
    }
    // Rows for columns 3 to 13, with row 0 at the top: the curve climbs from row 11 to row 3. The
    // loop's 11 must match the number of entries.
    const int curve[] = {11, 11, 10, 9, 9, 7, 6, 6, 5, 4, 3};
    for (int i = 0; i < 11; ++i)
      p[static_cast<size_t>(curve[i] * kSide + 3 + i)] = 0xFFD02020u;
    return p;
  }();
  return pixels;
}

} // namespace

void RegisterDataViewResources() {
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    // Static, so the item lists outlive this call even if a MenuSpec only refers to them.
    static const std::vector<MenuItemSpec> frame = Popup("&Anzeige", {});
    static const std::vector<MenuItemSpec> context = Popup("Datenansicht", kContextItems);
    m.Add(MenuSpec{kDataFrameMenu, frame});
    m.Add(MenuSpec{kDataViewMenu, context});
    m.AddIcon(ImageSpec{kDataFrameIcon, {kSide, kSide}, IconPixels()});
    return true;
  }();
  (void)done;
}
