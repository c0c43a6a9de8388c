/*
 * Drives the text import dialog from scripts instead of by hand. The first tests give Run a lambda
 * that works on the live controls, then check the options, which OK fills and Cancel leaves alone.
 * The import tests start one level higher: ImportTextFile shows the dialog itself, so a
 * DialogScript, tied to the file name through its owner, supplies one step per showing.
 */
#include "exchange/text/text_in_dialog.h"

#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "exchange/text/dialog_script.h"
#include "exchange/text/res/text_in_resources.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/scripted_prompter.h"
#include "ui/dialog/modal_script.h"
#include "ui/files/fname.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;
using ScriptedTextIn = uitest::Scripted<TextInDialog>;

bool Enabled(TextInDialog &d, int id) { return d.GetControl(id)->IsEnabled(); }

} // namespace

TEST(TextInDialog, SetUpFollowsTheOptions) {
  uitest::Prompts prompts;
  FName name;
  name.Set("/daten/messung.csv", 0x01);
  TextImportOptions o;
  o.file = &name;
  o.flags = 0x03 | TextOfferOkForAll | TextOkForAll; // rows and columns not offered
  o.layout = TextColumns;
  // A negative decimal still carries its character: -',' goes in and OK hands back plain ','. The
  // negative set count below keeps its sign instead: it locks the field, shows as 4 and comes back
  // as -4.
  o.decimal = -',';
  o.ordinateSets = -4;
  o.commentLines = static_cast<int32_t>(TextCommentMinimum | 2);
  ScriptedTextIn d(nullptr, o);
  const int code = d.Run([&](TextInDialog &dlg) {
    EXPECT_EQ(GetDlgItemText(dlg, kTextInFileNameId), "/daten/messung.csv");
    EXPECT_FALSE(Enabled(dlg, kTextInLayoutGroupId + 1));
    EXPECT_FALSE(Enabled(dlg, kTextInLayoutGroupId + 2));
    // The stored layout is not offered: the first offered one, a matrix.
    EXPECT_EQ(GetDlgItemText(dlg, kTextInXLabelId), "&Erste Spalte:");
    EXPECT_FALSE(Enabled(dlg, kTextInYId));
    EXPECT_FALSE(Enabled(dlg, kTextInSetsId));
    EXPECT_EQ(GetDlgItemText(dlg, kTextInSetsId), "4");
    EXPECT_EQ(GetDlgItemText(dlg, kTextInCommentsId), "2");
    EXPECT_TRUE(Enabled(dlg, kTextInOkForAllId));
    uitest::Click(dlg, kTextInLayoutGroupId + 5); // triples in rows
    uitest::Pump();
    EXPECT_EQ(GetDlgItemText(dlg, kTextInXLabelId), "Zeile &X:");
    EXPECT_TRUE(Enabled(dlg, kTextInZId));
    EXPECT_FALSE(Enabled(dlg, kTextInSetsId)); // the count is fixed
    std::string shown;
    // The opener is set on the class, not on this dialog, and captures the local string by
    // reference, so it has to be reset before that string goes out of scope.
    TextInDialog::SetFileInfoOpener([&](Window *, const char *file) { shown = file; });
    uitest::Click(dlg, kTextInFileInfoId);
    TextInDialog::SetFileInfoOpener(nullptr);
    EXPECT_EQ(shown, "/daten/messung.csv");
    uitest::Type(dlg, kTextInPlaceholderId, "leer");
    uitest::Type(dlg, kTextInReplacementId, ""); // no number: NaN
    uitest::Click(dlg, kTextInOkForAllId);
  });
  // The script clicks neither OK nor Cancel, yet the run must end with IDOK; the values below are
  // what was written into o.
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(o.layout, TextTripleRows);
  EXPECT_EQ(o.commentLines, 2); // the minimum mark is gone
  EXPECT_EQ(o.decimal, ',');
  EXPECT_EQ(o.ordinateSets, -4);
  EXPECT_STREQ(o.placeholder, "leer");
  EXPECT_TRUE(std::isnan(o.replacement));
  EXPECT_TRUE(o.flags & TextOkForAll);
}

TEST(TextInDialog, AFailingEditKeepsItOpenAndCancelKeepsTheOptions) {
  uitest::Prompts prompts;
  // Queued before Run, because the rejected OK raises its message box while the dialog is still
  // running.
  prompts.AnswerMessageBox(IDOK);
  TextImportOptions o;
  o.layout = TextTripleColumns;
  o.ordinateSets = 1;
  ScriptedTextIn d(nullptr, o);
  bool stillOpen = false;
  const int code = d.Run([&](TextInDialog &dlg) {
    EXPECT_FALSE(Enabled(dlg, kTextInOkForAllId));
    EXPECT_TRUE(Enabled(dlg, kTextInSetsId));
    uitest::Type(dlg, kTextInXId, "0"); // X starts at 1 for triples
    // A valid entry beside the invalid X: the count must still be 1 at the end, so a rejected OK
    // followed by Cancel stores not even the good field.
    uitest::Type(dlg, kTextInSetsId, "3");
    uitest::Click(dlg, IDOK);
    uitest::Pump();
    stillOpen = dlg.GetHandle() != 0;
    uitest::Click(dlg, IDCANCEL);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(o.x, 1);
  EXPECT_EQ(o.ordinateSets, 1);
}

// GoogleTest skips names with the DISABLED_ prefix unless disabled tests are asked for, so the
// picture is written on demand only. The dialog is opened with Create instead of a scripted run
// and is therefore destroyed by hand.
TEST(TextInPicture, DISABLED_WritesTheDialog) {
  FName name;
  name.Set("/home/anna/messungen/kennlinie_2026-03-14.csv", 0x01);
  TextImportOptions o;
  o.file = &name;
  o.ordinateSets = 3;
  o.commentLines = 1;
  o.flags = TextOfferOkForAll;
  TextInDialog d(nullptr, o);
  ASSERT_TRUE(d.Create());
  uitest::Pump(20);
  const Rect r = d.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(d, dc));
  const char *path = std::getenv("ORV_TEXTIN_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "text_in_dialog.png"));
  d.Destroy(IDCANCEL);
}

TEST(TextImportFile, AnErrorShowsTheDialogAgainOnTheRewoundFile) {
  uitest::Prompts prompts;
  // The rows have two columns and the first step asks for Y in column 5, hence the 3 missing ones
  // in the expected text.
  prompts.AnswerMessageBox(IDOK, "Nicht genügend Daten gefunden: 3 Spalten fehlen!");
  DialogScript script({
      [](TextInDialog &d) {
        uitest::Type(d, kTextInYId, "5");
        uitest::Click(d, IDOK);
      },
      [](TextInDialog &d) {
        EXPECT_EQ(GetDlgItemText(d, kTextInYId), "5"); // the options as left
        uitest::Type(d, kTextInYId, "2");
        uitest::Click(d, IDOK);
      },
  });
  const std::string text = "1 2\n3 4\n";
  AsciiFile file;
  ASSERT_EQ(file.OpenMemory(text.data(), text.size()), nullptr);
  FName name;
  name.Set("/nicht/vorhanden.txt", 0x01);
  name.SetOwner(&script.owner);
  TextImportOptions o;
  o.file = &name;
  d3DSet set;
  EXPECT_TRUE(ImportTextFile(file, set, o));
  EXPECT_EQ(script.next, 2u);
  const double *y = reinterpret_cast<const double *>(set.Y.Data());
  // Two values show the rewind worked: the second attempt must begin at the first row again to get
  // 2 and 4 from column 2.
  ASSERT_EQ(set.Y.Count(), 2u);
  EXPECT_EQ(y[0], 2);
  EXPECT_EQ(y[1], 4);
}

TEST(TextImportFile, CancelEndsTheImport) {
  uitest::Prompts prompts;
  DialogScript script({[](TextInDialog &d) { uitest::Click(d, IDCANCEL); }});
  AsciiFile file;
  ASSERT_EQ(file.OpenMemory("1 2\n", 4), nullptr);
  FName name;
  name.SetOwner(&script.owner);
  TextImportOptions o;
  o.file = &name;
  d3DSet set;
  EXPECT_FALSE(ImportTextFile(file, set, o));
  EXPECT_EQ(set.Y.Data(), nullptr);
}
