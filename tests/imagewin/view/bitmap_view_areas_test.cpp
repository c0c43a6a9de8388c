// The window side of the sub-fields and the region list: commands, marks, the clipboard, the
// drag outline in the overlay, and closing a modified window.

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/command_enabler.h"
#include "platform/paint.h"
#include "ui/dialog/res/auto_resources.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace imagewintest;

// Works the image view from outside: commands and enable queries go in as window messages, drags
// as mouse input, and the tests then read regions, sub-fields, painted pixels and message boxes.
// Table builds the array form in which regions enter, with the top edge counted from above, while
// the view keeps regions and sub-fields counted from the bottom, so many expected numbers are the
// image height less top and height. Message box answers are prepared before the command that needs
// them, because a command returns only when its dialogs are done.
void Command(BitmapView &v, int id) { v.SendMessage(WM_COMMAND, static_cast<WParam>(id), 0); }

// Passes the address of a local object, which works because SendMessage returns only after the
// view has filled it in; the caller gets a copy.
CommandEnabler Enabler(BitmapView &v, int id) {
  CommandEnabler e(id);
  v.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&e));
  return e;
}

// Dimension 0 holds the four numbers of a region and dimension 1 the regions, so Seek takes the
// number first and the row second.
Arry Table(const std::vector<std::array<double, 4>> &rows) {
  const uint32_t counts[2] = {4, static_cast<uint32_t>(rows.size())};
  Arry t(ArrDouble, 2, counts);
  Arr2DIter it;
  it.Init(&t);
  for (size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < 4; ++k)
      std::memcpy(it.Seek(k, static_cast<int32_t>(i)), &rows[i][k], 8);
  return t;
}

bool Contains(const std::string &text, const char *part) {
  return text.find(part) != std::string::npos;
}

TEST_F(ImageWindowTest, RegionListCommandsWithTheClipboard) {
  uitest::Prompts prompts;
  BitmapView *empty = OpenEmpty();
  ASSERT_TRUE(empty);
  prompts.AnswerMessageBox(IDOK);
  Command(*empty, kCmExtendRegionList);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_TRUE(Contains(prompts.Records()[0].text, "Kein Bild vorhanden"));
  // The refused command must not leave the window in a mouse mode.
  EXPECT_EQ(empty->MouseMode(), kMouseNone);

  BitmapView *v = OpenWith(RampImage(100, 50));
  ASSERT_TRUE(v);
  // There is nothing to copy while the list is empty; the same query must turn to enabled after
  // the import.
  EXPECT_FALSE(Enabler(*v, kCmCopyRegionList).IsEnabled());
  // Table form: left, top, width, height.
  ASSERT_TRUE(v->ImportRegionList(Table({{10, 0, 20, 10}, {50, 20, 30, 15}}), false));
  // Order here is left, width, bottom, height. Top 0 and height 10 in an image 50 high give bottom
  // 50 - 0 - 10 = 40.
  EXPECT_EQ(regions::ReadRegions(v->RegionList())[0], (regions::Region{10, 20, 40, 10}));
  EXPECT_TRUE(Enabler(*v, kCmCopyRegionList).IsEnabled());
  v->SetImageHistory("M 42 (Dark)");
  Command(*v, kCmCopyRegionList);
  {
    // The clipboard title names the image's description, not the window caption.
    XtdClipbdFile clip(v, CLIP_ARRAY);
    NewStr title;
    ASSERT_TRUE(clip.GetText(title));
    EXPECT_STREQ(title.text, "Bereichsliste M 42 (Dark)");
  }
  // Emptied so that the paste below can bring the regions only from the clipboard.
  Command(*v, kCmClearRegionList);
  EXPECT_EQ(regions::RegionCount(v->RegionList()), 0u);
  Command(*v, kCmPasteRegionList); // no regions: no question
  ASSERT_EQ(regions::RegionCount(v->RegionList()), 2u);
  // The second region after the round trip: 50 - 20 - 15 = 15 for its bottom edge.
  EXPECT_EQ(regions::ReadRegions(v->RegionList())[1], (regions::Region{50, 30, 15, 15}));

  // With regions the user chooses: Yes extends (repeated regions are not added), Cancel stops.
  prompts.AnswerMessageBox(IDYES, "Soll die Bereichsliste erweitert statt ersetzt werden?");
  Command(*v, kCmPasteRegionList);
  EXPECT_EQ(regions::RegionCount(v->RegionList()), 2u);
  v->ClearRegionList();
  // A region that is not on the clipboard, so that extending and replacing give different counts:
  // 3 against 2.
  v->ImportRegionList(Table({{0, 0, 5, 5}}), false);
  prompts.AnswerMessageBox(IDCANCEL);
  Command(*v, kCmPasteRegionList);
  EXPECT_EQ(regions::RegionCount(v->RegionList()), 1u);
  prompts.AnswerMessageBox(IDYES);
  Command(*v, kCmPasteRegionList);
  // The one region already there plus the two pasted ones.
  EXPECT_EQ(regions::RegionCount(v->RegionList()), 3u);

  // An array of another shape is no region list.
  {
    // Three numbers a row where a region needs four.
    const uint32_t counts[2] = {3, 2};
    Arry other(ArrDouble, 2, counts);
    XtdClipbdFile clip;
    ASSERT_EQ(clip.WriteArray(other, false, 0), nullptr);
    ASSERT_EQ(clip.PutOnClipboard(v, nullptr, CLIP_ARRAY), nullptr);
  }
  prompts.AnswerMessageBox(IDOK, "Die Zwischenablage enthält keine Bereichsliste!");
  Command(*v, kCmPasteRegionList);
  EXPECT_EQ(prompts.Records().back().caption, "Fehler beim Einfügen:");
  // The refused paste leaves the list as it was.
  EXPECT_EQ(regions::RegionCount(v->RegionList()), 3u);
}

TEST_F(ImageWindowTest, MarksShowAndHideAndSubFieldCommandsFollowTheirState) {
  BitmapView *v = OpenWith(RampImage(100, 60));
  ASSERT_TRUE(v);
  v->ImportRegionList(Table({{10, 10, 30, 20}}), false);
  // Counts the pixels along the region's top edge, columns 10 to 39, that differ from the plain
  // image. Window row 10 is image row 49, as the image counts from the bottom.
  auto outlineChanged = [&](Painted &p) {
    int n = 0;
    for (int x = 10; x < 40; ++x)
      n += p.GetPixel({x, 10}) != Expected(Ramp(x, 59 - 10));
    return n;
  };
  Painted shown = Paint(*v);
  // Not all 30 pixels need to differ, only clearly more than none.
  EXPECT_GT(outlineChanged(shown), 5);
  Command(*v, kCmToggleRegionMarks);
  Painted hidden = Paint(*v);
  EXPECT_EQ(outlineChanged(hidden), 0);
  Command(*v, kCmToggleRegionMarks);

  // Sub-field 1 defined by its mode; the enablers follow.
  EXPECT_FALSE(Enabler(*v, kCmShowSubField1).IsEnabled());
  Command(*v, kCmDefineSubField1);
  // While an area is being defined, the mouse mode is the sub-field's index.
  EXPECT_EQ(v->MouseMode(), 0);
  Drag(*v, {50, 20}, {90, 50});
  EXPECT_TRUE(v->IsSubFieldDefined(0));
  // Defining a sub-field does not show it; that takes the command below.
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
  CommandEnabler show = Enabler(*v, kCmShowSubField1);
  EXPECT_TRUE(show.IsEnabled());
  // An enabler without any check state gives -1 and so fails the comparison too.
  EXPECT_EQ(show.GetCheck().value_or(-1), BST_UNCHECKED);
  EXPECT_TRUE(Enabler(*v, kCmToggleSubFieldMarks).IsEnabled());
  Command(*v, kCmShowSubField1);
  EXPECT_EQ(v->ActiveSubFieldIndex(), 0);
  EXPECT_EQ(Enabler(*v, kCmShowSubField1).GetCheck().value_or(-1), BST_CHECKED);
  // Painting brings the display bitmap up to date; its width is then that of the drag, 90 - 50 =
  // 40.
  Paint(*v);
  EXPECT_EQ(v->DisplayDib()->width, 40);
  // Deleting the shown sub-field shows the whole image again.
  Command(*v, kCmDeleteSubField1);
  EXPECT_FALSE(v->IsSubFieldDefined(0));
  EXPECT_EQ(v->ActiveSubFieldIndex(), -1);
  Paint(*v);
  EXPECT_EQ(v->DisplayDib()->width, 100);
  EXPECT_FALSE(Enabler(*v, kCmDeleteSubField1).IsEnabled());
}

TEST_F(ImageWindowTest, DragOutlineLivesInTheOverlayOnlyWhileDragging) {
  BitmapView *v = OpenWith(RampImage(100, 60));
  ASSERT_TRUE(v);
  // Single messages instead of Drag, because the overlay has to be looked at while the button is
  // still down.
  SendMouseInput(*v, WM_LBUTTONDOWN, {10, 10}, MK_LBUTTON);
  SendMouseInput(*v, WM_MOUSEMOVE, {30, 30}, MK_LBUTTON);
  EXPECT_EQ(OverlaySize(*v), 1u);
  SendMouseInput(*v, WM_MOUSEMOVE, {40, 35}, MK_LBUTTON);
  EXPECT_EQ(OverlaySize(*v), 1u); // the old one erased by drawing it again
  Command(*v, kCmEndMouseMode);   // Esc drops the drag
  EXPECT_EQ(OverlaySize(*v), 0u);
  // The release that follows a dropped drag must not define a sub-field.
  SendMouseInput(*v, WM_LBUTTONUP, {40, 35});
  EXPECT_FALSE(v->IsSubFieldDefined(2));
}

TEST_F(ImageWindowTest, CropChangeMovesTheAreasWithTheImageOrigin) {
  BitmapView *v = OpenWith(RampImage(100, 60));
  ASSERT_TRUE(v);
  // Dragging with Shift defines the sub-field of index 2, the one read below.
  Drag(*v, {20, 10}, {60, 40}, MK_SHIFT);
  v->ImportRegionList(Table({{30, 0, 10, 10}}), false);
  // Kept before the crop, so that the checks compare the shift and not absolute positions.
  const int32_t x = v->GetSubField(2)->axis[0].start, y = v->GetSubField(2)->axis[1].start;
  CropRecord crop;
  crop.left = 5;
  crop.bottom = 3;
  // Moving the image origin asks whether the areas follow; they do.
  DialogAnswer answer([](HDialog &d, int) { uitest::Click(d, IDOK); });
  EXPECT_TRUE(v->ApplyCropChange(crop));
  EXPECT_EQ(answer.answered, 1);
  EXPECT_EQ(v->GetSubField(2)->axis[0].start, x - 5);
  EXPECT_EQ(v->GetSubField(2)->axis[1].start, y - 3);
  // Before the crop the region was 30, 10, 50, 10. Left moves by 5 and bottom by 3, while the size
  // stays.
  EXPECT_EQ(regions::ReadRegions(v->RegionList())[0], (regions::Region{25, 10, 47, 10}));
}

TEST_F(ImageWindowTest, ClosingAModifiedWindowAsks) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(20, 20));
  ASSERT_TRUE(v);
  BitmapFrame *f = v->Frame();
  EXPECT_TRUE(v->CanClose()); // unchanged: nothing asked
  EXPECT_TRUE(prompts.Records().empty());
  // An editing command makes the window count as modified, so closing has to ask from now on.
  Command(*v, kCmChannelRed);
  prompts.AnswerMessageBox(IDCANCEL, "Bildbearbeitung speichern?");
  // Cancel keeps the window open, and it asks again at the next attempt.
  EXPECT_FALSE(f->CloseWindow());
  EXPECT_TRUE(f->Exists());
  prompts.AnswerMessageBox(IDNO, "Bildbearbeitung speichern?");
  // No closes without saving; v and f are not used after this.
  EXPECT_TRUE(f->CloseWindow());
  uitest::Pump();
}

} // namespace

namespace {

TEST_F(ImageWindowTest, SubFieldDialogDefinesSubFieldThreeFromTheTop) {
  uitest::Prompts prompts;
  BitmapView *v = OpenWith(RampImage(100, 60));
  ASSERT_TRUE(v);
  std::vector<std::string> captions;
  // The run number tells the first round from the repeated one; all four fields are typed again
  // each time.
  DialogAnswer answer([&](HDialog &d, int run) {
    captions.push_back(d.GetCaption());
    uitest::Type(d, kAutoEditId, "10");
    // The first time too wide: refused, and the dialog comes again.
    uitest::Type(d, kAutoEditId + 1, run == 0 ? "95" : "30");
    uitest::Type(d, kAutoEditId + 2, "5");
    uitest::Type(d, kAutoEditId + 3, "20");
    uitest::Click(d, IDOK);
  });
  prompts.AnswerMessageBox(IDOK, "Die Breite ist zu groß gewählt!");
  Command(*v, kCmDefineSubFieldByNumbers);
  // Checked before the captions are read: one refused round and one accepted.
  ASSERT_EQ(captions.size(), 2u);
  // The caption counts sub-fields from 1, so index 2 reads as 3.
  EXPECT_EQ(captions[0], "Bildausschnitt 3 definieren");
  EXPECT_EQ(prompts.Records().at(0).caption, "Bildausschnitt definieren:");
  // Top 5, height 20 in an image 60 high: rows 35..54 from the bottom; shown at once.
  const SubField *s = v->GetSubField(2);
  EXPECT_EQ(s->axis[0].start, 10);
  EXPECT_EQ(s->axis[0].count, 30u);
  EXPECT_EQ(s->axis[1].start, 35);
  EXPECT_EQ(s->axis[1].count, 20u);
  EXPECT_EQ(v->ActiveSubFieldIndex(), 2);
}

// The picture check of the sub-field dialog: written to ORV_SUBFIELD_DIALOG_PNG (default
// subfield_dialog.png); run with --gtest_also_run_disabled_tests under xvfb-run.
TEST_F(ImageWindowTest, DISABLED_WritesTheSubFieldDialog) {
  BitmapView *v = OpenWith(RampImage(100, 60));
  ASSERT_TRUE(v);
  DialogAnswer answer([&](HDialog &d, int) {
    // Lets the dialog paint itself before the picture is taken.
    uitest::Pump(10);
    // The whole window, title bar and frame included, not just the client area.
    const Rect r = d.GetWindowRect();
    MemoryDC dc({r.Width(), r.Height()});
    EXPECT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv("ORV_SUBFIELD_DIALOG_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "subfield_dialog.png"));
    uitest::Click(d, IDCANCEL);
  });
  Command(*v, kCmDefineSubFieldByNumbers);
  EXPECT_EQ(answer.answered, 1);
  // A cancelled dialog must not define the sub-field.
  EXPECT_FALSE(v->IsSubFieldDefined(2));
}

} // namespace
