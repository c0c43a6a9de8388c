/*
 * Holds the preset label formats, each with its German description in the same string; the null
 * must stay last, since no count is exported.
 */
#include "plot/props/label_format_list.h"

const char *const kPredefinedLabelFormats[] = {
    "%!\\{ Standardformat",
    "%.3^g\\{ 3 signifikante Stellen, ggf. 10^",
    "%.2f\\{ 2 Nachkommastellen",
    "%[tt.MM., hh:mm]\\{ Tag.Monat., Stunde:Minuten",
    "%[hh:mm:ss]\\{ Uhrzeit",
    "%[ss.000]\\{ Sekunden mit Tausendsteln",
    "%[M/jj]\\{ Monat und Jahr",
    "\\/-30\\ %[tt.MM.jj]\\{ Datum, unter 30° nach unten",
    "\\/-30%[tttt,\\nt. MMMM jjjj]\\{ Wochentag, darunter Datum, 30°",
    nullptr,
};
