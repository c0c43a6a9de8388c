// Data views in projects: two views saved and restored with their entries, own palette, user
// title, type and fixed limits, the entries of the file checked one by one, and damaged
// selection records.

#include "datasets/view/data_frame.h"
#include "datasets/view/data_window.h"
#include "datasets/view/res/data_view_resources.h"

#include "diagram/axis/axis.h"
#include "plot/props/legend_dialog.h"
#include "plot/window/plot_window.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"
#include "view_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;
using projtest::Prompts;

namespace {

// Directory indexes of the entries of a type, in file order.
std::vector<uint32_t> EntriesOf(const std::string &file, uint16_t type) {
  std::vector<uint32_t> out;
  XtdDataFile xdf;
  // Open answers with an error text, or null on success, so a file that cannot be opened yields an
  // empty list, which the callers' size checks then report.
  if (xdf.Open(file.c_str(), false))
    return out;
  // LastEntry is an index, not a count, so it takes part in the loop; the first free slot ends the
  // walk.
  for (uint32_t i = 0; i <= xdf.LastEntry() && xdf.Entry(i).type != XDF_FREE; ++i)
    if (xdf.Entry(i).type == type)
      out.push_back(i);
  xdf.Close(false);
  return out;
}

// The i32 values of a type-4 entry (after its size prefix) and its aux word.
std::vector<int32_t> RecordOf(const std::string &file, uint32_t entry, uint16_t &aux) {
  XtdDataFile xdf;
  std::vector<int32_t> out;
  if (xdf.Open(file.c_str(), false))
    return out;
  // The aux word is taken as soon as the file is open, so the caller has it even when the reads
  // below fail and the list stays empty.
  aux = xdf.Entry(entry).aux;
  NewStr blob;
  uint32_t size = 0;
  xdf.SetCurrentEntry(entry);
  if (!xdf.ReadEntrySize(-1, XDF_INT32, size)) {
    // The entry is chosen again so that reading the values does not depend on where the size query
    // left the file.
    xdf.SetCurrentEntry(entry);
    // The size counts bytes, so 100 bytes give 25 values; a failed read leaves the list empty.
    if (!xdf.ReadBlob(-1, XDF_INT32, blob))
      for (uint32_t i = 0; i < size / 4; ++i)
        out.push_back(static_cast<int32_t>(
            GetU32(reinterpret_cast<const unsigned char *>(blob.text) + 4 * i)));
  }
  xdf.Close(false);
  return out;
}

// Overwrites one value of a type-4 entry in place and leaves its size prefix and the other values
// alone. It returns nothing because the ASSERT macros need a void function.
void PatchI32(const std::string &file, uint32_t entry, uint32_t valueIndex, int32_t value) {
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(file.c_str(), true), nullptr);
  unsigned char bytes[4];
  PutU32(bytes, static_cast<uint32_t>(value));
  // The first 4 skips the size prefix: value 3 starts at offset + 4 + 12 = offset + 16.
  ASSERT_GE(xdf.Seek(xdf.Entry(entry).offset + 4 + 4 * valueIndex), 0);
  ASSERT_EQ(xdf.WriteCode(bytes, 4), 0);
  xdf.Close(false);
}

} // namespace

// SaveTwoViews is the common start of the round trip, plot and damage tests. They check the exact
// values set here, so a change to them must be followed there.
class DataViewProjectTest : public DataViewFixture {
protected:
  // View A: sets 1, 2 in 2-D with own palette, a user title and fixed X limits; view B: the grid.
  std::string SaveTwoViews() {
    // Set numbers count from 0 in the code and from 1 in captions: {0, 1} appears as D1, D2.
    DataWindow &a = Open({0, 1});
    Command(a, ViewType2D);
    Command(a, 7241); // own settings
    ColorPalette p = a.Palette();
    p.colors[2] = 0xABCDEF;
    PlotSelection entries(a.Selection());
    // Entry 1 belongs to D2; its colour 9 is looked for later in the saved record and in the
    // restored curve 1.
    entries.MoveTo(1);
    entries.CurrentEntry()->color = 9;
    a.ApplySelection(entries, p, true);
    // The %s is filled with the list of shown sets, which gives "Messung D1, D2".
    a.SetUserTitle("Messung %s");
    AxisRequest limits;
    limits.axisId = 0;
    limits.flags = 2 | 4;
    AxisRequestValues values;
    values.min = -20;
    values.max = 40;
    // EXPECT rather than ASSERT, since a fatal check cannot stand in a function that returns a
    // value.
    EXPECT_EQ(a.ExecAxisRequest(limits, values), 1);
    Open({5});
    const std::string file = PathOf("ansichten.qpr");
    EXPECT_TRUE(Client()->SaveProject(file.c_str(), 0));
    return file;
  }
};

TEST_F(DataViewProjectTest, TwoViewsAreSavedEntryByEntryAndRestored) {
  const std::string file = SaveTwoViews();
  for (DataWindow *v : Views())
    EXPECT_EQ(v->GetDiagram().caption[0], 0); // the template went only into the file

  // The file: per view its window record, the selection record, the diagram with the template.
  const auto records = EntriesOf(file, XDF_INT32);
  ASSERT_EQ(records.size(), 2u);
  uint16_t aux = 0;
  std::vector<int32_t> r = RecordOf(file, records[0], aux);
  // Three leading values, two pairs, the type word, the palette count and 16 colours: 3 + 4 + 1 +
  // 1 + 16 = 25. The aux word holds the number of pairs.
  ASSERT_EQ(r.size(), 25u);
  EXPECT_EQ(aux, 2);
  EXPECT_EQ(r[0], 25);
  EXPECT_EQ(r[1], 2);
  // Value 2 is the index of the type word, which follows the pairs: 3 + 2 * 2 = 7. With one pair,
  // as in the grid's record below, it is 5.
  EXPECT_EQ(r[2], 7);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(r[5], 1);
  // A pair is the set number and a word with the colour in its low 16 bits and the entry flags
  // above them.
  EXPECT_EQ(r[6] & 0xFFFF, 9); // the colour chosen for set 2
  EXPECT_TRUE((r[4] >> 16) & PsSelected);
  EXPECT_EQ(r[7] & 0xFFFF, 7206);
  EXPECT_TRUE(r[7] & (1 << 16)); // fixed limits
  EXPECT_EQ(r[8], 16);
  // The colours start at value 9, right behind their count, so colour 2 is value 11.
  EXPECT_EQ(static_cast<uint32_t>(r[9 + 2]), 0xABCDEFu);
  std::vector<int32_t> g = RecordOf(file, records[1], aux);
  // A view without own settings saves no palette: three leading values, one pair and the type word
  // make 6.
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(aux, 1);
  EXPECT_EQ(g[2], 5);
  // This 5 is the number of the grid set; that it equals the index checked above is chance.
  EXPECT_EQ(g[3], 5);
  EXPECT_EQ(g[5] & 0xFFFF, 7209);
  const auto diagrams = EntriesOf(file, XDF_DIAGRAM);
  ASSERT_GE(diagrams.size(), 2u);
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Open(file.c_str(), false), nullptr);
    EXPECT_EQ(xdf.Entry(diagrams[0]).aux, DiagKindView);
    EXPECT_EQ(diagrams[0], records[0] + 1);
    Diagram d;
    // ReadDiagram counts diagrams, not directory entries, hence 0 and 1 here instead of
    // diagrams[0] and diagrams[1].
    ASSERT_EQ(xdf.ReadDiagram(0, d, 255, nullptr, true), nullptr);
    EXPECT_STREQ(d.caption, "Messung %s");
    // Only the template went into the caption, nothing from beyond its end.
    for (size_t i = std::strlen(d.caption); i < sizeof d.caption; ++i)
      ASSERT_EQ(d.caption[i], 0) << i;
    EXPECT_EQ(d.type, Diag2D);
    EXPECT_EQ(d.curveCount, 0); // the curves come from the data sets
    Diagram e;
    ASSERT_EQ(xdf.ReadDiagram(1, e, 255, nullptr, true), nullptr);
    EXPECT_STREQ(e.caption, "");
    EXPECT_EQ(e.type, Diag3D);
    xdf.Close(false);
  }

  // Restored.
  MarkAllSaved();
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  const auto views = Views();
  ASSERT_EQ(views.size(), 2u);
  DataWindow &a = *views[0];
  EXPECT_EQ(a.GetParent()->GetCaption(), "Messung D1, D2");
  EXPECT_STREQ(a.TitleTemplate(), "Messung %s");
  // On loading, the template moves from the saved caption back into the view, and the diagram's
  // own caption is empty again.
  EXPECT_EQ(a.GetDiagram().caption[0], 0);
  EXPECT_TRUE(a.Flags() & ViewOwnSettings);
  EXPECT_TRUE(a.Flags() & ViewUserTitle);
  EXPECT_TRUE(a.Flags() & DiagFixedLimits);
  EXPECT_EQ(a.Palette().colors[2], 0xABCDEFu);
  EXPECT_EQ(a.TypeCommand(), ViewType2D);
  // The saved diagram held no curves; both are built anew from the selection record and the data
  // sets.
  ASSERT_EQ(a.GetDiagram().curveCount, 2);
  EXPECT_EQ(a.GetDiagram().GetCurve(1)->color, 9);
  const Axis *x = a.GetDiagram().GetAxis(0, 0);
  ASSERT_NE(x, nullptr);
  EXPECT_DOUBLE_EQ(x->min, -20);
  EXPECT_DOUBLE_EQ(x->max, 40);
  DataWindow &b = *views[1];
  EXPECT_EQ(b.GetParent()->GetCaption(), "Datenansicht D6");
  EXPECT_EQ(b.GetDiagram().type, Diag3D);
  EXPECT_FALSE(b.Flags() & ViewOwnSettings);
}

TEST_F(DataViewProjectTest, OpenPropertyDialogsComeBackWithTheView) {
  DataWindow &v = Open({0, 1});
  Command(v, kCmViewLayoutDialog + 3); // the legend dialog
  // With false the call only fetches a dialog that is already open and gives null when there is
  // none.
  ASSERT_NE(v.ShowLegendDialog(false, -2), nullptr);
  const std::string file = PathOf("dialoge.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  MarkAllSaved();
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  const auto views = Views();
  ASSERT_EQ(views.size(), 1u);
  const LegendeDialog *legend = views[0]->ShowLegendDialog(false, -2);
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->Exists());
  EXPECT_EQ(views[0]->ShowLayoutDialog(false), nullptr); // closed ones stay closed
  EXPECT_TRUE(Prompts().Records().empty());
}

TEST_F(DataViewProjectTest, APlotOfTwoSetsComesBackBesideTheViews) {
  const std::string file = SaveTwoViews();
  PlotSelection chosen(&Client()->dataSets);
  for (uint32_t i : {0u, 1u})
    chosen.Entry(i).flags = PsSelected | PsLeftAxis;
  int32_t target[2] = {0, 0};
  {
    // The answer lives in this block alone, so it covers the dialog of PlotInto and nothing that
    // opens later.
    uitest::DialogAnswer answer({uitest::DialogStep{"Diagramm erzeugen", {}, {}, IDOK}});
    ASSERT_NE(chosen.PlotInto(target, Client(), nullptr, PlotCurves), nullptr);
  }
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  MarkAllSaved();
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  EXPECT_EQ(Views().size(), 2u);
  // PlotInto left the new window's id in target[0]; finding the frame by it after reopening shows
  // that the id survives the project.
  DMDIChild *frame = Client()->FindChildById(target[0]);
  ASSERT_NE(frame, nullptr);
  auto *plot = dynamic_cast<PlotWindow *>(frame->GetClientWindow());
  ASSERT_NE(plot, nullptr);
  ASSERT_NE(plot->Diagrams().GetAt(0), nullptr);
  EXPECT_EQ(plot->Diagrams().GetAt(0)->curveCount, 2);
  EXPECT_STREQ(plot->Title(), ": D1, D2");
}

TEST_F(DataViewProjectTest, DamagedSelectionRecordsEndTheLoadWithoutAWindow) {
  const std::string base = SaveTwoViews();
  const auto records = EntriesOf(base, XDF_INT32);
  ASSERT_EQ(records.size(), 2u);
  const std::string size = DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
  const std::string type = DataFile::ErrorText(DFE_UNKNOWN_TYPE);
  // Each case replaces one value of view A's record, which holds 25 values, version 2, the type
  // word at index 7, set 0 in its first pair and a palette count of 16. A damaged frame of the
  // record must end the whole load, so even the intact second view does not appear.
  struct Case {
    const char *what;
    uint32_t value;
    int32_t patched;
    std::string message; // empty: the view is restored
    size_t views;
  } cases[] = {
      {"total above the entry", 0, 26, size, 0},
      {"total below", 0, 3, size, 0},
      {"unknown version", 1, 1, type, 0},
      {"type word beyond the pairs", 2, 9, size, 0},
      {"type word outside the record", 2, -7, size, 0},
      {"index beyond the data sets", 3, 4000, "", 2},
      {"palette count beyond the record", 8, 1000, "", 2},
  };
  for (const Case &k : cases) {
    // The patch stays in the file, so each case starts from a new copy of the undamaged project.
    const std::string file = PathOf("beschaedigt.qpr");
    std::filesystem::copy_file(base, file, std::filesystem::copy_options::overwrite_existing);
    PatchI32(file, records[0], k.value, k.patched);
    MarkAllSaved();
    // The answer must be queued first, because the message box appears while OpenProject is still
    // running.
    if (!k.message.empty())
      Prompts().AnswerMessageBox(IDOK, k.message);
    EXPECT_EQ(Client()->OpenProject(file.c_str(), false), k.message.empty()) << k.what;
    uitest::Pump();
    EXPECT_EQ(Views().size(), k.views) << k.what;
    if (k.views == 2 && k.value == 3) {
      // The pair that names no set is passed over, the other still counts.
      EXPECT_EQ(Views()[0]->GetParent()->GetCaption(), "Messung D2") << k.what;
    }
    if (k.views == 2 && k.value == 8) {
      // The count of 1000 exceeds the 16 colours that the record holds, yet those 16 are still
      // taken over.
      EXPECT_EQ(Views()[0]->Palette().colors[2], 0xABCDEFu) << k.what;
    }
  }
}

TEST(DataViewRecord, SizesAreCheckedAgainstTheEntry) {
  XtdDataFile file;
  const std::string size = DataFile::ErrorText(DFE_BAD_OBJECT_SIZE);
  // The pair count comes from the entry's aux word and must agree with the type word's index: one
  // pair puts it at 3 + 2 = 5, two pairs would need 7. The accepted palette case announces 16
  // colours and carries one, so the palette count is no reason to refuse a record here.
  struct Case {
    const char *what;
    std::vector<int32_t> record;
    uint16_t pairs;
    const char *message; // null: accepted
  } cases[] = {
      {"one pair", {6, 2, 5, 0, 0x10001, 7209}, 1, nullptr},
      {"version 0", {4, 0, 3, 7209}, 0, nullptr},
      {"own palette", {6, 2, 3, 7209, 16, 5}, 0, nullptr},
      {"pair count above the record", {6, 2, 5, 0, 0x10001, 7209}, 2, size.c_str()},
      {"pair count below", {6, 2, 5, 0, 0x10001, 7209}, 0, size.c_str()},
      {"no type word", {5, 2, 5, 0, 0x10001}, 1, size.c_str()},
      {"too short", {3, 2, 3}, 0, size.c_str()},
      {"empty", {}, 0, size.c_str()},
  };
  for (const Case &k : cases) {
    const char *m = CheckDataViewRecord(k.record, k.pairs, file);
    if (k.message) {
      // Fatal, because building a std::string from a null pointer below would be undefined
      // behaviour.
      ASSERT_NE(m, nullptr) << k.what;
      EXPECT_EQ(std::string(m), k.message) << k.what;
    } else {
      EXPECT_EQ(m, nullptr) << k.what;
    }
  }
}
