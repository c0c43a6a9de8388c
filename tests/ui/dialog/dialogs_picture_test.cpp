// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). Each test writes one dialog to the PNG named by its environment variable
// (default: the file name given below, in the current folder).

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "platform/dc.h"
#include "ui/dialog/ausschnitt_dialog.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/button_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Creates the dialog modeless, renders its client area and writes it.
void WritePicture(HDialog &dialog, const char *variable, const char *fallback) {
  // Takes a dialog that already exists as well as one still to be created. A failed ASSERT leaves
  // only this helper, not the calling test.
  ASSERT_TRUE(dialog.Exists() || dialog.Create());
  dialog.Show(SW_SHOW);
  // Lets the dialog handle its pending messages before its size is read, so that the bitmap
  // matches the final layout.
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv(variable);
  // An EXPECT, so the dialog is still destroyed when the file cannot be written.
  EXPECT_TRUE(dc.SavePng(path ? path : fallback));
  dialog.Destroy(IDCANCEL);
}

TEST(DialogPictures, DISABLED_ButtonDialog1285) {
  ButtonInfo info;
  info.caption = "Bildliste speichern";
  info.message = "Die Bildliste wurde geändert.\n\nSoll sie vor dem Schließen gespeichert werden?";
  info.buttons[0] = "&Speichern";
  info.buttons[1] = "&Verwerfen";
  info.buttons[2] = "Abbrechen";
  info.checkText = "&Immer ohne Rückfrage speichern";
  ButtonDialog dialog(nullptr, info);
  WritePicture(dialog, "ORV_BUTTON1285_PNG", "button_1285.png");
}

TEST(DialogPictures, DISABLED_RowDialog1203) {
  // The rows keep the addresses of these variables, so they are declared before the dialog and
  // outlive it.
  int32_t radius = 12, fixed = 3;
  int32_t apply = 1;
  AutoEditItem a, b, c;
  a.InitInt(&radius, 0, 50, 1);
  b.InitInt(&fixed, 0, 10, -1);
  c.InitInt(&apply, 0, 1, 1);
  // Rows and texts are matched by position and each list ends with a null entry, so a new row
  // needs its text at the same place and both terminators must stay last.
  AutoEditItem *rows[] = {&a, &b, &c, nullptr};
  const AutoLabel texts[] = {{"&Pinselradius (Pinsel mit Strg+Mausklick aktivieren)", 0},
                             {"&Rahmenbreite (fest)", 0},
                             {"&Zuerst Hintergrundprobe nehmen", 1},
                             {nullptr, 0}};
  AutoNEditDialog dialog(nullptr, DialogInfo{}, rows, texts, "Untergrund manuell korrigieren:");
  WritePicture(dialog, "ORV_ROWS1203_PNG", "rows_1203.png");
}

TEST(DialogPictures, DISABLED_RowDialog1210) {
  std::vector<double> values = {0.5, -2, 100, 3.25, 7, 1e-3, 42, 0, 1, 12.5};
  // Sized at once and not grown later: rows stores pointers to the elements, and a reallocation
  // would leave them dangling. The same holds for values, whose elements the items point to.
  std::vector<AutoEditItem> items(10);
  std::vector<AutoEditItem *> rows;
  for (int i = 0; i < 10; ++i) {
    items[i].InitDbl(&values[i], -10000, 10000, 1);
    rows.push_back(&items[i]);
  }
  // The list passed as rows.data() carries no length; this null entry marks its end, as the null
  // text does for the ten labels below.
  rows.push_back(nullptr);
  const AutoLabel texts[] = {{"Koeffizient für &Sigma", 0},
                             {"&Drift", 0},
                             {"&Anteil der nicht identifizierten Sterne des Masters", 0},
                             {"Mittlerer Stern-Durchmesser (&FWHM in Pixeln - 1)", 0},
                             {"Abweichung der Skalierung von &1x", 0},
                             {"&Grenzwert, den die Summe der Beiträge nicht überschreiten darf", 0},
                             {"&Bilder, die den Grenzwert überschreiten, abwählen\n"
                              "   (Die Auswahl kann später noch angepasst werden!)",
                              1},
                             {"&Nur auf einen Bilderblock anwenden:", 1},
                             {" ... &von Bild:", 0},
                             {" ... b&is Bild:", 0},
                             {nullptr, 0}};
  AutoNEditDialog dialog(nullptr, DialogInfo{7677, 0, nullptr, nullptr}, rows.data(), texts,
                         "Koeffizienten für die Beiträge zur Match-Bewertung:");
  WritePicture(dialog, "ORV_ROWS1210_PNG", "rows_1210.png");
}

TEST(DialogPictures, DISABLED_RangeDialog15360) {
  std::vector<double> v;
  for (int i = 0; i < 200; ++i)
    v.push_back(400 + i * 1.5);
  Arry data(ArrDouble, static_cast<uint32_t>(v.size()));
  // The size is given in bytes, here 200 * 8 = 1600. The values run from 400 to 698.5 in steps of
  // 1.5.
  data.SetRawData(v.data(), v.size() * sizeof(double));
  data.SetRangeDim(20, 50, 2, 0);
  AusschnittDialog dialog(nullptr, 5100, data);
  WritePicture(dialog, "ORV_RANGE15360_PNG", "range_15360.png");
}

TEST(DialogPictures, DISABLED_NumberDialog1270) {
  // The start value lies within the allowed range of 1 to 100 given to the constructor.
  int32_t n = 25;
  IntInputDialog dialog(nullptr, "Datensätze löschen",
                        "&Wie viele Datensätze sollen gelöscht werden?", n, 1, 100);
  WritePicture(dialog, "ORV_INPUT1270_PNG", "input_1270.png");
}

TEST(DialogPictures, DISABLED_NumberDialog1271) {
  // Shown as it stands, since 0.75 lies between the limits 0.1 and 10, which the prompt also names
  // for the user. The line break in that prompt makes the dialog lay out two lines.
  double x = 0.75;
  DblInputDialog dialog(nullptr, "Gamma", "&Gamma-Wert der Darstellung\n(0.1 bis 10):", x, 0.1, 10,
                        5100);
  WritePicture(dialog, "ORV_INPUT1271_PNG", "input_1271.png");
}

TEST(DialogPictures, DISABLED_NumberDialog1280WithCheckBox) {
  int32_t n = 2;
  InputInfo info;
  // The optional texts add a button and a check box to the number field, and the flags are
  // combined with | to give a scroll bar and a box that starts ticked.
  info.InitHelpText("Achse laden", "In welche Gruppe soll die Achse geladen werden?",
                    "&Neue Gruppe", "&Achsenbeschriftung übernehmen",
                    kInputScrollBar | kInputChecked);
  IntInputDialog dialog(nullptr, info, n, 1, 4);
  WritePicture(dialog, "ORV_INPUT1280_PNG", "input_1280.png");
}

// A check-box text of two lines, the second longer than the box: the dialog grows around it.
TEST(DialogPictures, DISABLED_NumberDialog1271WithTwoLineCheckBox) {
  // The range 0 to 4 passed to the dialog matches the five methods listed in the prompt; change
  // both together.
  int32_t compression = 0;
  InputInfo info;
  info.Init("FITS Einstellungen:",
            "&Kompressionsmethode\n(0=aus, 1=GZIP1, 2=GZIP2, 3=RICE, 4=HCOMPRESS)", 7647,
            "&Vertikal spiegeln (falls nicht als TOP_DOWN gekennzeichnet)\n   (Wirkt nur auf neue "
            "Bildfenster!)",
            kInputChecked);
  IntInputDialog dialog(nullptr, info, compression, 0, 4);
  WritePicture(dialog, "ORV_INPUT1271_CHECK_PNG", "input_1271_check.png");
}

TEST(DialogPictures, DISABLED_TextDialog1272) {
  // Declared before the dialog, which works on this string, so it is destroyed after it.
  NewStr text("Messung vom 12. März");
  TxtInputDialog dialog(nullptr, "Titel ändern", "&Neuer Titel des Diagramms:", text);
  WritePicture(dialog, "ORV_INPUT1272_PNG", "input_1272.png");
}

TEST(DialogPictures, DISABLED_TextDialog1297WithExtraButton) {
  NewStr text("Lauf %s");
  InputInfo info;
  // Unlike the number dialog above, this leaves out the check-box text and the flags, so only the
  // extra button joins the text field.
  info.InitHelpText("Titel für Datenansicht vorgeben (leer für automatische Titelerzeugung)",
                    "Fenster&titel:", "&Automatischer Titel");
  TxtInputDialog dialog(nullptr, info, text);
  WritePicture(dialog, "ORV_INPUT1297_PNG", "input_1297.png");
}

TEST(DialogPictures, DISABLED_TwoTextsDialog1294) {
  NewStr first("M 42"), second("Orionnebel, 30 x 120 s");
  InputInfo info;
  // The null check text leaves out the check box. The last argument is the prompt of the second
  // field and belongs with the constructor that takes two strings.
  info.Init("Objekt", "&Name des Objekts:", 0, nullptr, 0, "&Beschreibung:");
  TxtInputDialog dialog(nullptr, info, first, second);
  WritePicture(dialog, "ORV_INPUT1294_PNG", "input_1294.png");
}

} // namespace
