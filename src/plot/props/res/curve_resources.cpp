/*
 * Describes the curve dialog as one control table, six id lists for its tab pages and the page
 * table that joins lists and captions. The left column with curve list, colour and line width, the
 * tab control and the bottom buttons stay outside the lists and so belong to no page. The pages
 * overlap in the area below the tabs, and the lists alone say which control belongs where. A new
 * page control needs a row in the table and its id in one list. RegisterCurveResources must run
 * before the dialog is created from the application's module.
 */
#include "plot/props/res/curve_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

using propres::kButton;
using propres::kCheck;
using propres::kField;
using propres::kFirstRadio;
// Without kFirstRadio on the first button of a set, selecting a symbol could clear the line type
// or the interpolation, since all pages live in the same dialog window. Later buttons of each set
// use this plain style.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr ControlKind kBtn = ControlKind::Button;
constexpr ControlKind kStatic = ControlKind::Static;
constexpr ControlKind kEdit = ControlKind::Edit;

// Curve page, 29 ids. The line types are 2780 to 2783 and follow the group box, so the offset from
// 2779 gives the choice: 2782, the lengthwise lines, is 3. The interpolation works the same way
// from 2960, where 2963 means B-splines and has the order field beside it. Labels are listed along
// with their fields, which is why they carry ids such as 3010 and 3011; a 16-bit list entry cannot
// single out one of several controls that share the id -1.
const uint16_t kPage0[] = {2941, 2779, 2780, 2781, 2782, 2783, 3030, 2813, 2814, 2812,
                           2816, 3022, 2772, 2914, 3010, 2908, 3011, 2907, 2960, 2961,
                           2962, 2963, 3012, 2964, 2756, 2762, 2777, 3013, 2909};
// Symbol and bar page, 27 ids. The twelve symbols are 3110 to 3121, one radio set drawn in two
// columns of six: 3110 to 3115 on the left, 3116 to 3121 on the right. The set therefore runs down
// the left column first, and 3116, the hexagon, follows 3115, the star. The last one, 3121, takes
// a character or its code from the edit field beside it.
const uint16_t kPage1[] = {2910, 3014, 2906, 3109, 3110, 3111, 3112, 3113, 3114,
                           3115, 3116, 3117, 3118, 3119, 3120, 3121, 3101, 3102,
                           2902, 3015, 2903, 3017, 2904, 2755, 3016, 3021, 2932};
// Data label page, 20 ids. Under the alignment box 2934 lie two different sets: 2935 to 2937 are
// radio buttons for left, centre and right, while 2938 to 2940 for below, middle and above use the
// check box style. The radio set does not keep those three exclusive, so any rule between them has
// to come from the dialog's code.
const uint16_t kPage2[] = {2926, 3018, 2925, 3019, 2920, 2929, 2927, 2928, 2919, 2934,
                           2935, 2936, 2937, 2938, 2939, 2940, 3020, 2917, 2916, 2918};
// Colour coding page, 39 ids, the longest list. Check boxes 2785 to 2788 choose what is coloured
// (lines, areas, symbols, bars) and can be combined. Radio buttons 2790 to 2797 choose the one
// source of the colour, laid out in three columns of 3, 3 and 2. Button 2797 is just 10 units wide
// because the push button for external data, 12 units to its right, stands next to it in place of
// a caption.
const uint16_t kPage3[] = {2784, 2785, 2786, 2787, 2788, 2789, 2790, 2791, 2792, 2793,
                           2794, 2795, 2796, 2797, 2798, 2845, 2846, 2847, 2848, 3032,
                           2818, 3033, 2819, 3034, 2827, 3035, 2825, 3036, 2820, 3037,
                           2821, 3038, 2849, 3039, 2822, 3040, 2824, 2829, 2828};
// Lighting page, 18 ids. Each lamp has an angle in the X/Y plane, an angle in the X/Z plane and a
// colour button, numbered from 2835, 2830 and 2840. Lamp n is the base plus n - 1, so lamp 2 uses
// 2836, 2831 and 2841. The single text 3044 heads all three columns, its words spaced to stand
// roughly over x = 200, 250 and 300; moving a column means changing the spaces too.
const uint16_t kPage4[] = {3041, 2811, 3042, 3043, 3044, 3045, 2835, 2830, 2840,
                           3046, 2836, 2831, 2841, 3047, 2837, 2832, 2842, 2810};
// Cuts page, 9 ids. Radio buttons 2951 to 2954 follow the group box 2950 and choose an absolute
// position, a relative position, an index or all cuts. The list also holds both hint texts, which
// have the same rectangle (141, 126, 320, 18) and would overprint each other if shown together.
const uint16_t kPage5[] = {2955, 2950, 2951, 2952, 2953, 2954, 2956, 2957, 2958};

// Row order is the Tab order, and a label's mnemonic moves the focus to the next control that can
// take it, so keep each label right before its field. Two controls borrow their id from a field:
// the palette button is kCurveColourId + 1 and the check box for data labels is
// kCurveLabelIntervalId + 1, so neither number may be given to something else. The tab control is
// a strip of 15 units, from y = 4 to 19; page controls start at 24, below it instead of inside it.
const ControlSpec kControls[] = {
    {ControlKind::ListBox, kCurveListId, "", DluRect(7, 7, 120, 104),
     LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {kStatic, kKeyLabelStaticId, "&1 &2 &+", DluRect(7, 113, 120, 9), 0},
    {kStatic, -1, "&Farbe", DluRect(7, 128, 26, 9), 0},
    {kEdit, kCurveColourId, "", DluRect(36, 126, 30, 12), kField},
    {kBtn, kCurveColourId + 1, "<< &Palette", DluRect(70, 125, 57, 14), kButton},
    {kStatic, -1, "für Linien, Symbole, Balken", DluRect(7, 141, 120, 9), 0},
    {kStatic, -1, "&Linienbreite in %", DluRect(7, 158, 72, 9), 0},
    {kEdit, kCurveLineWidthId, "", DluRect(84, 156, 40, 12), kField},
    {ControlKind::TabControl, kCurveTabId, "", DluRect(133, 4, 340, 15), WS_TABSTOP},

    // Page 0: curve.
    {kBtn, kCurveLineTypeGroupId, "Linientyp", DluRect(141, 24, 200, 64), BS_GROUPBOX},
    {kBtn, 2780, "keine Kur&ve", DluRect(147, 35, 190, 10), kFirstRadio},
    {kBtn, 2781, "&Querlinien ( ==== )", DluRect(147, 47, 190, 10), kRadio},
    {kEdit, kCurveSlopeId, "", DluRect(298, 58, 36, 12), kField},
    {kBtn, 2782, "Längslinien ( / / / )", DluRect(147, 59, 120, 10), kRadio},
    {kBtn, 2783, "&Gitternetz", DluRect(147, 71, 120, 10), kRadio},
    {kBtn, kCurveTransparentId, "&transparente Flächen und Säulen (falls nicht farbkodiert)",
     DluRect(141, 92, 320, 10), kCheck},
    {kBtn, kCurvePatternOnId, "&Muster für Kurvenlinien:", DluRect(141, 106, 120, 10), kCheck},
    {kStatic, 3010, "Muster-Code", DluRect(151, 119, 50, 9), 0},
    {kEdit, kCurvePatternId, "", DluRect(204, 117, 40, 12), kField},
    {kStatic, 3011, "Musterdichte", DluRect(151, 133, 50, 9), 0},
    {kEdit, kCurveDensityId, "", DluRect(204, 131, 40, 12), kField},
    {kBtn, kCurveInterpGroupId, "Interpolation:", DluRect(141, 146, 200, 36), BS_GROUPBOX},
    {kBtn, 2961, "l&inear", DluRect(147, 157, 40, 10), kFirstRadio},
    {kBtn, 2962, "kubische Splines", DluRect(190, 157, 80, 10), kRadio},
    {kBtn, 2963, "&B-Splines,", DluRect(147, 169, 50, 10), kRadio},
    {kStatic, 3012, "Ordnung:", DluRect(200, 170, 34, 9), 0},
    {kEdit, kCurveOrderId, "", DluRect(236, 168, 30, 12), kField},
    {kStatic, 3013, "Interpolationsdichte (alle Datensätze)", DluRect(141, 187, 150, 9), 0},
    {kEdit, kCurveInterpDensityId, "", DluRect(296, 185, 40, 12), kField},
    {kBtn, 3030, "Flächenfarben", DluRect(347, 24, 118, 64), BS_GROUPBOX},
    {kStatic, 2813, "&Oberseite", DluRect(353, 36, 50, 9), 0},
    {kBtn, kCurveUpperSideId, "", DluRect(405, 34, 54, 13), kButton},
    {kStatic, 2812, "&Unterseite", DluRect(353, 52, 50, 9), 0},
    {kBtn, kCurveLowerSideId, "", DluRect(405, 50, 54, 13), kButton},
    {kStatic, 3022, "Li&nien der Unterseite", DluRect(353, 68, 50, 16), 0},
    {kBtn, kCurveLowerLinesId, "", DluRect(405, 68, 54, 13), kButton},
    {kBtn, kCurveContoursId, "K&onturlinien und -flächen", DluRect(347, 112, 118, 14), kButton},
    {kBtn, kCurveNoEdgeInterpId, "Randinterpolation aus (alle Kurven)", DluRect(347, 132, 128, 10),
     kCheck},

    // Page 1: symbols and bars.
    {kBtn, kCurveSymbolsDrawnId, "Symbole &zeichnen", DluRect(141, 26, 90, 10), kCheck},
    {kStatic, 3014, "&Größe in %", DluRect(240, 27, 50, 9), 0},
    {kEdit, kCurveSymbolSizeId, "", DluRect(292, 25, 40, 12), kField},
    {kBtn, kCurveSymbolGroupId, "Symbol", DluRect(141, 40, 200, 92), BS_GROUPBOX},
    {kBtn, 3110, "K&reis", DluRect(147, 51, 90, 10), kFirstRadio},
    {kBtn, 3111, "3-&Eck Spitze", DluRect(147, 63, 90, 10), kRadio},
    {kBtn, 3112, "3-Eck Basis", DluRect(147, 75, 90, 10), kRadio},
    {kBtn, 3113, "&Quadrat", DluRect(147, 87, 90, 10), kRadio},
    {kBtn, 3114, "Dia&mant", DluRect(147, 99, 90, 10), kRadio},
    {kBtn, 3115, "Ster&n", DluRect(147, 111, 90, 10), kRadio},
    {kBtn, 3116, "Sechseck", DluRect(243, 51, 94, 10), kRadio},
    {kBtn, 3117, "Kreuz ( + )", DluRect(243, 63, 94, 10), kRadio},
    {kBtn, 3118, "Kreuz ( X )", DluRect(243, 75, 94, 10), kRadio},
    {kBtn, 3119, "Kreuz (6-fach)", DluRect(243, 87, 94, 10), kRadio},
    {kBtn, 3120, "Kreuz (8-fach)", DluRect(243, 99, 94, 10), kRadio},
    {kBtn, 3121, "Zeichen (''x'')\noder Code:", DluRect(243, 110, 56, 18), kRadio},
    {kEdit, kCurveSymbolCharId, "", DluRect(300, 113, 36, 12), kField},
    {kBtn, kCurveSymbolFillId, "S&ymbole füllen", DluRect(141, 138, 90, 10), kCheck},
    {kBtn, kCurveBarsId, "&Balken zeichnen", DluRect(347, 26, 110, 10), kCheck},
    {kStatic, 3015, "Balkenbreite", DluRect(347, 41, 60, 9), 0},
    {kEdit, kCurveBarWidthId, "", DluRect(410, 39, 50, 12), kField},
    {kStatic, 3017, "Bas&is", DluRect(347, 57, 60, 9), 0},
    {kEdit, kCurveBarBaseId, "", DluRect(410, 55, 50, 12), kField},
    {kStatic, 3016, "&Tiefe (in %)", DluRect(347, 73, 60, 9), 0},
    {kEdit, kCurveBarDepthId, "", DluRect(410, 71, 50, 12), kField},
    {kStatic, 3021, "Randfarbe von Balken und gefüllten Symbolen", DluRect(347, 92, 118, 18), 0},
    {kBtn, kCurveBorderColourId, "", DluRect(347, 112, 112, 13), kButton},

    // Page 2: data labels.
    {kBtn, kCurveLabelIntervalId + 1, "Datenpunkte b&eschriften", DluRect(141, 26, 120, 10),
     kCheck},
    {kStatic, 3018, "&Intervall", DluRect(151, 41, 50, 9), 0},
    {kEdit, kCurveLabelIntervalId, "", DluRect(204, 39, 50, 12), kField},
    {kStatic, 3019, "&Größe (%)", DluRect(151, 57, 50, 9), 0},
    {kEdit, kCurveLabelSizeId, "", DluRect(204, 55, 50, 12), kField},
    {kBtn, kCurveLabelColourId, "Farbe wie K&urve", DluRect(151, 72, 100, 10), kCheck},
    {kStatic, 2927, "&Winkel in Grad:", DluRect(151, 88, 58, 9), 0},
    {kEdit, kCurveLabelAngleId, "", DluRect(210, 86, 34, 12), kField},
    {kBtn, kCurveAngleFromCurveId, "&von der Kurve ausgehen", DluRect(248, 87, 98, 10), kCheck},
    {kBtn, kCurveHAlignGroupId, "Ausrichtung", DluRect(347, 24, 118, 88), BS_GROUPBOX},
    {kBtn, 2935, "&linksbündig", DluRect(353, 35, 100, 10), kFirstRadio},
    {kBtn, 2936, "&zentriert", DluRect(353, 47, 100, 10), kRadio},
    {kBtn, 2937, "&rechtsbündig", DluRect(353, 59, 100, 10), kRadio},
    {kBtn, 2938, "un&terhalb", DluRect(353, 75, 100, 10), kCheck},
    {kBtn, 2939, "&mittig", DluRect(353, 87, 100, 10), kCheck},
    {kBtn, 2940, "oberhalb", DluRect(353, 99, 100, 10), kCheck},
    {kStatic, 3020, "F&ormat:", DluRect(141, 106, 40, 9), 0},
    {ControlKind::ComboBox, kCurveLabelFormatId, "", DluRect(141, 117, 180, 90),
     CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
    {kBtn, kCurveFormatHelpId, "?", DluRect(325, 117, 14, 12), kButton},
    {kBtn, kCurveGetDataId, "Date&n beschaffen", DluRect(141, 140, 90, 14), kButton},

    // Page 3: colour coding.
    {kBtn, 2784, "Farbkodierung", DluRect(141, 24, 96, 62), BS_GROUPBOX},
    {kBtn, 2785, "Li&nien", DluRect(147, 35, 80, 10), kCheck},
    {kBtn, 2786, "Fl&ächen", DluRect(147, 47, 80, 10), kCheck},
    {kBtn, 2787, "S&ymbole", DluRect(147, 59, 80, 10), kCheck},
    {kBtn, 2788, "&Balken", DluRect(147, 71, 80, 10), kCheck},
    {kBtn, kCurveSourceGroupId, "Farbe berechnen aus:", DluRect(243, 24, 222, 62), BS_GROUPBOX},
    {kBtn, 2790, "Z Mittel&wert", DluRect(249, 35, 70, 10), kFirstRadio},
    {kBtn, 2791, "Z = RGB-Wert", DluRect(249, 47, 70, 10), kRadio},
    {kBtn, 2792, "Neigewinkel", DluRect(249, 59, 70, 10), kRadio},
    {kBtn, 2793, "Z Maximum", DluRect(322, 35, 66, 10), kRadio},
    {kBtn, 2794, "Z Minimum", DluRect(322, 47, 66, 10), kRadio},
    {kBtn, 2795, "Drehwinkel", DluRect(322, 59, 66, 10), kRadio},
    {kBtn, 2796, "&Index", DluRect(391, 35, 60, 10), kRadio},
    {kBtn, 2797, "", DluRect(391, 48, 10, 10), kRadio},
    {kBtn, kCurveExtDataId, "&Ext. Daten", DluRect(403, 46, 56, 13), kButton},
    {kStatic, 2845, "Farbe an der &Obergrenze ", DluRect(141, 92, 96, 9), 0},
    {kBtn, kCurveHighColourId, "", DluRect(240, 90, 60, 13), kButton},
    {kStatic, 2847, "Farbe an der &Untergrenze", DluRect(141, 108, 96, 9), 0},
    {kBtn, kCurveLowColourId, "", DluRect(240, 106, 60, 13), kButton},
    {kStatic, 3032, "Betonung &Zwischenfarben (%)", DluRect(141, 126, 110, 9), 0},
    {kEdit, kCurveEmphasisId, "", DluRect(256, 124, 40, 12), kField},
    {kStatic, 3033, "Farbweg &Verlängerungen", DluRect(141, 142, 110, 9), 0},
    {kEdit, kCurveTurnsId, "", DluRect(256, 140, 40, 12), kField},
    {kBtn, kCurveRefLabelledId, "Beschriften (wie Ordinate)", DluRect(141, 162, 150, 10), kCheck},
    {kBtn, kCurveRefFrameId, "Rahmen zeichnen", DluRect(141, 176, 150, 10), kCheck},
    {kBtn, 3034, "Farbreferenzbalken", DluRect(305, 90, 160, 104), BS_GROUPBOX},
    {kBtn, kCurveRefShownId, "Farb&referenz anzeigen", DluRect(311, 100, 150, 10), kCheck},
    {kStatic, 3035, "Felderzahl", DluRect(311, 115, 70, 9), 0},
    {kEdit, kCurveRefFieldsId, "", DluRect(385, 113, 40, 12), kField},
    {kStatic, 3036, "&X-Position", DluRect(311, 128, 70, 9), 0},
    {kEdit, kCurveRefXId, "", DluRect(385, 126, 40, 12), kField},
    {kStatic, 3037, "Y-Position", DluRect(311, 141, 70, 9), 0},
    {kEdit, kCurveRefYId, "", DluRect(385, 139, 40, 12), kField},
    {kStatic, 3038, "Z-Position", DluRect(311, 154, 70, 9), 0},
    {kEdit, kCurveRefZId, "", DluRect(385, 152, 40, 12), kField},
    {kStatic, 3039, "Brei&te (in %)", DluRect(311, 167, 70, 9), 0},
    {kEdit, kCurveRefWidthId, "", DluRect(385, 165, 40, 12), kField},
    {kStatic, 3040, "H&öhe (in %)", DluRect(311, 180, 70, 9), 0},
    {kEdit, kCurveRefHeightId, "", DluRect(385, 178, 40, 12), kField},

    // Page 4: lighting.
    {kStatic, 3041, "Anteil der richtungsabhängigen Beleuchtung an der Gesamthelligkeit (in %)",
     DluRect(141, 28, 280, 9), 0},
    {kEdit, kCurveLightingId, "", DluRect(424, 26, 36, 12), kField},
    {kBtn, 3042, "Lichtquellen (für alle Kurven)", DluRect(141, 46, 324, 92), BS_GROUPBOX},
    {kStatic, 3043, "Beleuchtungswinkel (in Grad) in der:", DluRect(149, 58, 200, 9), 0},
    {kStatic, 3044, "X/Y-Ebene       X/Z-Ebene           Farbe", DluRect(200, 70, 200, 9), 0},
    {kStatic, 3045, "&Lampe 1:", DluRect(149, 85, 45, 9), 0},
    {kEdit, 2835, "", DluRect(200, 83, 40, 12), kField},
    {kEdit, 2830, "", DluRect(250, 83, 40, 12), kField},
    {kBtn, 2840, "", DluRect(300, 82, 60, 13), kButton},
    {kStatic, 3046, "La&mpe 2:", DluRect(149, 101, 45, 9), 0},
    {kEdit, 2836, "", DluRect(200, 99, 40, 12), kField},
    {kEdit, 2831, "", DluRect(250, 99, 40, 12), kField},
    {kBtn, 2841, "", DluRect(300, 98, 60, 13), kButton},
    {kStatic, 3047, "Lamp&e 3:", DluRect(149, 117, 45, 9), 0},
    {kEdit, 2837, "", DluRect(200, 115, 40, 12), kField},
    {kEdit, 2832, "", DluRect(250, 115, 40, 12), kField},
    {kBtn, 2842, "", DluRect(300, 114, 60, 13), kButton},
    {kBtn, kCurveIgnoreOrientationId, "&Orientierung der Flächen ignorieren",
     DluRect(141, 146, 200, 10), kCheck},

    // Page 5: cuts.
    {kBtn, kCurveCutGroupId, "Schnittposition", DluRect(141, 24, 200, 74), BS_GROUPBOX},
    {kBtn, 2951, "a&bsolut, bei:", DluRect(147, 35, 110, 10), kFirstRadio},
    {kBtn, 2952, "&relativ, bei:", DluRect(147, 47, 110, 10), kRadio},
    {kBtn, 2953, "bei Stützstellen&index:", DluRect(147, 59, 110, 10), kRadio},
    {kBtn, 2954, "all&e Schnitte anzeigen", DluRect(147, 71, 110, 10), kRadio},
    {kEdit, kCurveCutPosId, "", DluRect(262, 46, 70, 12), kField},
    {kBtn, kCurveCutsAllId, "Für alle Kurven übernehmen", DluRect(141, 104, 140, 14), kButton},
    {kStatic, kCurveCutsNoneTextId,
     "Schnitte können nur für 3D-Kurven in 2D-Diagrammen angezeigt werden.",
     DluRect(141, 126, 320, 18), 0},
    {kStatic, kCurveCutsSwapTextId,
     "Für Schnitte entlang der Y-Richtung X und Y vertauschen (für Achsen oder Kurvendaten).",
     DluRect(141, 126, 320, 18), 0},

    {kBtn, IDOK, "Ok", DluRect(217, 204, 60, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kBtn, IDCANCEL, "Abbrechen", DluRect(281, 204, 60, 14), kButton},
    {kBtn, kCmdApply, "&Übernehmen", DluRect(345, 204, 60, 14), kButton},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(409, 204, 60, 14), kButton},
};

} // namespace

// The position in this table is the page number, in the order of the kPage lists. The counts come
// from std::size, so extending a list needs no change here. The mnemonics in the captions are in
// use next to those of the page controls.
const TabPage kCurvePages[kCurvePageCount] = {
    {kPage0, std::size(kPage0), "&Kurve"},      {kPage1, std::size(kPage1), "&Symbol, Balken"},
    {kPage2, std::size(kPage2), "&Datenlabel"}, {kPage3, std::size(kPage3), "F&arbkodierung"},
    {kPage4, std::size(kPage4), "Lichter"},     {kPage5, std::size(kPage5), "S&chnitte"},
};

// Can be called any number of times; the template is added by the first call that succeeds, and
// the id comes back each time.
int RegisterCurveResources() {
  // Thread-safe through the language's rule for local statics: a second caller waits until the
  // first has finished adding the template.
  static const bool done = [] {
    // The bottom buttons end at 409 + 60 = 469 of 478 units across and at 204 + 14 = 218 of 224
    // down. The widest page row reaches 347 + 128 = 475, so hardly any room is left on the right.
    // The frame has a caption and a system menu but cannot be resized by the user.
    ApplicationModule().Add(DialogSpec{kCurveTemplateId,
                                       "Kurvendarstellung",
                                       {},
                                       {478, 224},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kCurveTemplateId;
}
