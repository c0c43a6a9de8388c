/*
 * Drives the binary layout dialog through scripted modal runs and checks how a BinaryLayout goes
 * into its controls and comes back on OK. Most tests share a ten-byte file, small enough that the
 * range checks can be worked out by hand. The script passed to Run acts on the open dialog, and
 * the layout is checked once Run has returned. The detail view hook is static state of the dialog
 * class, so a test that depends on it has to set or clear it first.
 */
#include "exchange/binary/bin_fmt_dialog.h"

#include "base/datafile/random_file.h"
#include "platform/controls/button.h"
#include "platform/dc.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include "base/datafile/support/temp_dir.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

using FmtDialog = uitest::Scripted<BinFmtDialog>;

// The control is used without a null check, so id must belong to the dialog.
bool Enabled(HDialog &d, int id) { return d.GetControl(id)->IsEnabled(); }

// A ten-byte file, already open. The directory is declared first because the name is built from
// it, and because members are destroyed in reverse order, so the file object goes before the
// directory.
struct TenBytes {
  TempDir dir;
  std::string name = dir.File("messung.bin");
  RandomImport file;
  TenBytes() {
    WriteAll(name, std::vector<unsigned char>(10, 1));
    // ASSERT_EQ returns from the function and so does not compile in a constructor; EXPECT_EQ
    // does.
    EXPECT_EQ(file.Open(name.c_str(), false), nullptr);
  }
};

} // namespace

// Covers the state on opening, once with a file and once without.
TEST(BinFmtDialog, ShowsTheLayoutAndTheFile) {
  // Another test in the same process may have left an inspector registered, and the button below
  // must be disabled.
  BinFmtDialog::SetInspector({});
  TenBytes f;
  BinaryLayout layout = DefaultBinaryLayout;
  layout.type = 4; // unsigned 16 bits
  // A negative target means there is none to choose, which disables the target radio buttons.
  layout.target = -1;
  FmtDialog dialog(nullptr, layout, &f.file, "messung.bin");
  EXPECT_EQ(dialog.Run([](BinFmtDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Auswahl von Binärdaten:");
    EXPECT_EQ(GetDlgItemText(d, kBinFmtFileTextId), "messung.bin (10 Bytes)");
    // The radio buttons give the kind and the check box the sign: type 4 is the second kind,
    // unsigned.
    EXPECT_EQ(IsDlgButtonChecked(d, kBinFmtByteId + 1), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kBinFmtSignedId), BST_UNCHECKED);
    EXPECT_FALSE(Enabled(d, kBinFmtXId));
    EXPECT_FALSE(Enabled(d, kBinFmtTargetGroupId));
    EXPECT_FALSE(Enabled(d, kBinFmtInspectId)); // no detail view registered
    EXPECT_EQ(GetDlgItemText(d, kBinFmtCountId), "-1");
    uitest::Click(d, IDCANCEL);
  }),
            IDCANCEL);
  // Cancel leaves the caller's layout as it was.
  EXPECT_EQ(layout.type, 4);

  // Without a file the length reads 0 and nothing can be inspected.
  BinaryLayout other = DefaultBinaryLayout;
  FmtDialog none(nullptr, other, nullptr, nullptr);
  none.Run([](BinFmtDialog &d) {
    EXPECT_EQ(GetDlgItemText(d, kBinFmtFileTextId), "Dateilänge: 0 Bytes");
    // The default type 7 is a double, the fifth kind, so offset 4. The default target 1 selects
    // the second target button.
    EXPECT_EQ(IsDlgButtonChecked(d, kBinFmtByteId + 4), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kBinFmtXId + 1), BST_CHECKED);
    uitest::Click(d, IDCANCEL);
  });
}

// Kind and sign box together give the type: 0 to 2 are signed integers, 3 to 5 the unsigned ones,
// 6 to 8 floating point. So kind 2 gives 2 or 5, while kind 3 gives 6 even with the box clear.
TEST(BinFmtDialog, OkStoresTypeEditsAndTarget) {
  struct Case {
    int kind; // 0 … 5
    bool isSigned;
    int type;
  };
  const Case cases[] = {{0, true, 0},  {1, false, 4}, {2, false, 5}, {2, true, 2},
                        {3, false, 6}, {4, true, 7},  {5, false, 8}};
  for (const Case &c : cases) {
    TenBytes f;
    BinaryLayout layout = DefaultBinaryLayout;
    FmtDialog dialog(nullptr, layout, &f.file, f.name.c_str());
    EXPECT_EQ(dialog.Run([&](BinFmtDialog &d) {
      CheckRadioButton(d, kBinFmtByteId, kBinFmtLongDoubleId, kBinFmtByteId + c.kind);
      CheckDlgButton(d, kBinFmtSignedId, c.isSigned ? BST_CHECKED : BST_UNCHECKED);
      CheckRadioButton(d, kBinFmtXId, kBinFmtZId, kBinFmtZId);
      // One value from byte 1 fits for every kind: the largest takes 8 bytes and ends at byte 9 of
      // 10.
      uitest::Type(d, kBinFmtStartId, "1");
      uitest::Type(d, kBinFmtCountId, "1");
      uitest::Type(d, kBinFmtGapId, "3");
      uitest::Click(d, IDOK);
    }),
              IDOK);
    EXPECT_EQ(layout.type, c.type) << c.kind;
    EXPECT_EQ(layout.start, 1);
    EXPECT_EQ(layout.count, 1);
    EXPECT_EQ(layout.gap, 3);
    EXPECT_EQ(layout.target, 2);
  }
}

// A refused range shows a message and leaves the dialog open, so one run can try two bad ranges
// and then a good one.
TEST(BinFmtDialog, RunsBeyondTheFileKeepItOpen) {
  TenBytes f;
  uitest::Prompts prompts;
  BinaryLayout layout = DefaultBinaryLayout;
  layout.type = 1;
  FmtDialog dialog(nullptr, layout, &f.file, f.name.c_str());
  // Both answers are queued before Run, because the boxes come up while it is still running.
  prompts.AnswerMessageBox(IDOK, "Die angegebene Startposition liegt hinter dem Dateiende!");
  prompts.AnswerMessageBox(IDOK, "Der angegebene Datenbereich reicht über das Dateiende hinaus!");
  EXPECT_EQ(dialog.Run([&](BinFmtDialog &d) {
    uitest::Type(d, kBinFmtStartId, "10"); // the file length
    uitest::Click(d, IDOK);
    EXPECT_TRUE(d.Exists());
    uitest::Type(d, kBinFmtStartId, "2");
    uitest::Type(d, kBinFmtCountId, "5"); // 2 + 5 shorts = 12 bytes
    uitest::Click(d, IDOK);
    EXPECT_TRUE(d.Exists());
    uitest::Type(d, kBinFmtCountId, "4"); // ends at the last byte
    uitest::Click(d, IDOK);
  }),
            IDOK);
  EXPECT_EQ(layout.start, 2);
  EXPECT_EQ(layout.count, 4);
}

// The DISABLED_ prefix makes GoogleTest skip this unless disabled tests are asked for; it is there
// to produce a picture.
TEST(BinFmtPicture, DISABLED_WritesTheBinaryDataChoice) {
  TenBytes f;
  BinaryLayout layout = DefaultBinaryLayout;
  layout.type = 1;
  layout.start = 128;
  // The long path is only the text to show; the data still comes from the ten-byte file.
  BinFmtDialog dialog(nullptr, layout, &f.file, "/daten/kennlinien/messreihe_2026_11_04_a.bin");
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  // The environment variable chooses the output file; without it the picture goes to the working
  // directory.
  const char *path = std::getenv("ORV_BINFMT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "bin_fmt_dialog.png"));
  dialog.Destroy(IDCANCEL);
}
