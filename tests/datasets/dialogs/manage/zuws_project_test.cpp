// The modeless data-set dialogs and projects: the management dialog's place in the project
// header, its reopening on load, the load closing both dialogs, and the client's operations on
// them.

#include "zuws_fixture.h"

#include "app/project/project_records.h"
#include "base/datafile/xdf_file.h"
#include "datasets/dialogs/brelix_sub_dialog.h"

using namespace platform;

namespace {

class ZuwsProjectTest : public ZuwsTest {
protected:
  std::string File(const char *name) const { return (dir_ / name).string(); }
  // The screen point of a point in the client's coordinates.
  Point OnScreen(int x, int y) const { return Client()->ClientToScreen({x, y}); }
  static Point TopLeft(Window *w) {
    const Rect r = w->GetWindowRect();
    return {r.left, r.top};
  }
  void MoveTo(Window *w, Point screen) {
    const Rect r = w->GetWindowRect();
    w->MoveWindow({screen.x, screen.y, screen.x + r.Width(), screen.y + r.Height()}, true);
    uitest::Pump();
  }
  // Header field 84 of the saved project.
  static uint32_t StoredPosition(const std::string &file) {
    XtdDataFile xdf;
    ProjectHeader h;
    h.dialogPosition = 0;
    unsigned char bytes[ProjectHeader::kSize];
    const int32_t at = xdf.Open(file.c_str(), false) ? -1 : xdf.FindEntry(0, XDF_APP_PROJECT);
    if (at >= 0 && !xdf.SeekEntry(at, XDF_APP_PROJECT) && !xdf.ReadCode(bytes, sizeof bytes))
      h.Read(bytes);
    xdf.Close(false);
    return h.dialogPosition;
  }
  bool SubrangeOpen() {
    BrelixSubDialog *d = Client()->SubrangeDialog();
    return d && d->Exists();
  }
};

TEST_F(ZuwsProjectTest, AnOpenDialogIsSavedWithItsPlaceAndOpensThereOnLoad) {
  ZuwsDialog *d = Toggle();
  ASSERT_NE(d, nullptr);
  MoveTo(d, OnScreen(120, 80));
  const std::string file = File("offen.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  EXPECT_EQ(StoredPosition(file), (120u << 16) | 80u); // x high, y low, client coordinates

  MoveTo(d, OnScreen(10, 10)); // the project's place wins over the one it has now
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  ZuwsDialog *again = OpenManagementDialog(*Client());
  ASSERT_EQ(again, d);
  EXPECT_EQ(TopLeft(again), OnScreen(120, 80));
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(ZuwsProjectTest, AClosedDialogIsSavedAsNoneAndStaysClosedForgettingItsPlace) {
  ZuwsDialog *d = Toggle();
  ASSERT_NE(d, nullptr);
  MoveTo(d, OnScreen(150, 90));
  ASSERT_EQ(Toggle(), nullptr);
  const std::string file = File("zu.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  EXPECT_EQ(StoredPosition(file), kNoDialogPosition);

  ASSERT_EQ(Toggle(), d); // open while the project loads
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  EXPECT_EQ(OpenManagementDialog(*Client()), nullptr);
  EXPECT_EQ(d->Position(), kZuwsNoPosition); // the next opening takes the default place
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(ZuwsProjectTest, ALoadClosesAnOpenSubrangeDialog) {
  Client()->ToggleSubrangeDialog();
  uitest::Pump();
  ASSERT_TRUE(SubrangeOpen());
  const std::string file = File("ausschnitt.qpr");
  ASSERT_TRUE(Client()->SaveProject(file.c_str(), 0));
  EXPECT_EQ(StoredPosition(file), kNoDialogPosition); // only the management dialog's place
  ASSERT_TRUE(Client()->OpenProject(file.c_str(), false));
  uitest::Pump();
  EXPECT_FALSE(SubrangeOpen());
  EXPECT_NE(Client()->SubrangeDialog(), nullptr); // the object stays for the next time
  EXPECT_EQ(OpenManagementDialog(*Client()), nullptr);
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(ZuwsProjectTest, TheClientOpensAnswersAndClosesEitherDialog) {
  for (int which : {0, 1}) {
    SCOPED_TRACE(which == 0 ? "management" : "subrange");
    Brelix &c = *Client();
    EXPECT_EQ(c.ModelessDialog(which, 0, kNoDialogPosition), nullptr);
    Window *opened = c.ModelessDialog(which, 2, (60u << 16) | 40u);
    ASSERT_NE(opened, nullptr);
    uitest::Pump();
    EXPECT_TRUE(opened->Exists());
    EXPECT_EQ(TopLeft(opened), OnScreen(60, 40));
    EXPECT_EQ(c.ModelessDialog(which, 0, kNoDialogPosition), opened);
    // Opening an open dialog only moves it; 0x80008000 leaves it where it is.
    EXPECT_EQ(c.ModelessDialog(which, 2, (70u << 16) | 30u), opened);
    EXPECT_EQ(TopLeft(opened), OnScreen(70, 30));
    EXPECT_EQ(c.ModelessDialog(which, 2, kNoDialogPosition), opened);
    EXPECT_EQ(TopLeft(opened), OnScreen(70, 30));
    EXPECT_EQ(c.ModelessDialog(which, 3, kNoDialogPosition), nullptr);
    uitest::Pump();
    EXPECT_EQ(c.ModelessDialog(which, 0, kNoDialogPosition), nullptr);
  }
  EXPECT_TRUE(prompts.Records().empty());
}

} // namespace
