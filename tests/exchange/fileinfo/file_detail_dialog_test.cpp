// "Datei-Info -- Details" run headless: the header fields of a short file, the value kinds and
// steps, a new position, a dropped file, and the binary layout dialog's way into it.

#include "exchange/fileinfo/file_detail_dialog.h"

#include "base/datafile/random_file.h"
#include "base/datafile/support/temp_dir.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "nested_dialog.h"
#include "platform/dc.h"
#include "platform/drop.h"
#include "ui/dialog/modal_script.h"
#include "ui/edit/typed_edit.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

using Detail = uitest::Scripted<FileDetailDialog>;

std::string Field(HDialog &d, int id) { return GetDlgItemText(d, id); }

// Two files: five bytes with readable and unreadable characters, too few for an 8-byte value, and
// 300 blanks to drop in later. The directory is declared first, as both names are built from it.
struct Files {
  TempDir dir;
  std::string five = dir.File("fuenf.bin");
  std::string other = dir.File("andere.bin");
  Files() {
    WriteAll(five, std::vector<unsigned char>{0x41, 0x42, 0x00, 0x00, 0x7f});
    WriteAll(other, std::vector<unsigned char>(300, 0x20));
  }
};

} // namespace

// One long run, in which each step starts from the state the last one left, so the order of the
// clicks matters.
TEST(FileDetail, ShowsTheValuesAtThePosition) {
  Files f;
  RandomFile file;
  ASSERT_EQ(file.Open(f.five.c_str(), false), nullptr);
  // No name is passed, so the label shows only the length until a file is dropped.
  Detail dialog(nullptr, &file, 5, nullptr);
  dialog.Run([&](FileDetailDialog &d) {
    EXPECT_EQ(d.GetCaption(), "Datei-Info -- Details");
    EXPECT_EQ(Field(d, kFileDetailLabelId), "Dateilänge: 5 Bytes");
    // Five bytes: the byte, 16-bit, 32-bit and float fields; none of 8 bytes.
    const std::vector<std::pair<int, std::string>> header = {
        {15743, "65"},          {15744, "65"},    {15745, "'A'  |  0x41"},
        {15746, "16961"},       {15747, "16961"}, {15748, "0x4241"},
        {15749, "16961"},       {15750, "16961"}, {15751, "0x00004241"},
        {15753, "2.37674e-41"}, {15754, ""},      {15755, ""}};
    // The low byte comes first, so 41 42 gives 0x4241 = 16961, and the two zero bytes leave the
    // 32-bit value the same. As a float those bits are a tiny denormal, 16961 * 2^-149, about
    // 2.37674e-41.
    for (const auto &[id, text] : header)
      EXPECT_EQ(Field(d, id), text) << id;
    // The edit gives the line ends back as "\n".
    EXPECT_EQ(Field(d, kFileDetailDumpId), " 0000:\t41 42 00 00  7f \tAB...\n");

    // "(2)": 16-bit words, stepping by 2; "(10)" relabels the screen step, which then is 80.
    auto *edit = dynamic_cast<U32Edit *>(d.GetControl(kFileDetailPositionId));
    // The step is a member of the typed edit, not text in a control, so the test needs the control
    // itself.
    ASSERT_NE(edit, nullptr);
    uitest::Click(d, kFileDetailChoiceId + 1);
    EXPECT_EQ(d.ValueKind(), 1);
    EXPECT_EQ(edit->step, 2u);
    // The fifth byte does not fill a word and is still shown, as a single byte.
    EXPECT_EQ(Field(d, kFileDetailDumpId), " 0000:\t4241\t0000\t7f \tAB...\n");
    uitest::Click(d, kFileDetailChoiceId + 5);
    EXPECT_EQ(Field(d, kFileDetailStepId), "80");
    uitest::Click(d, kFileDetailStepId);
    // Clicking the step button puts the screen step into the edit; the value kind stays as chosen.
    EXPECT_EQ(edit->step, 80u);
    EXPECT_EQ(d.ValueKind(), 5);

    // Enter takes a typed position: two bytes remain.
    uitest::Type(d, kFileDetailPositionId, "3");
    uitest::Click(d, kFileDetailEnterId);
    EXPECT_EQ(d.Position(), 3u);
    // At position 3 the bytes 00 7f remain: the byte is 0, the 16-bit value 0x7f00 = 32512, and
    // the 32-bit field is empty.
    EXPECT_EQ(Field(d, 15743), "0");
    EXPECT_EQ(Field(d, 15746), "32512");
    EXPECT_EQ(Field(d, 15749), "");

    // A dropped file takes the place of the one shown, from its start.
    ASSERT_TRUE(DropFilesOn(d, {f.other}, {5, 5}));
    EXPECT_EQ(d.FileLength(), 300);
    EXPECT_EQ(d.Position(), 0u);
    // The label now has a name to show, cut to the first 30 characters of the path.
    EXPECT_EQ(Field(d, kFileDetailLabelId), f.other.substr(0, 30) + " (300 Bytes)");
    EXPECT_EQ(Field(d, 15744), "32");
    uitest::Click(d, IDCANCEL);
  });

  RandomFile empty;
  const std::string name = f.dir.File("leer.bin");
  WriteAll(name, std::vector<unsigned char>{});
  ASSERT_EQ(empty.Open(name.c_str(), false), nullptr);
  // An empty file has no position to show, so the message comes back in place of a dialog; nothing
  // here would answer one.
  EXPECT_STREQ(ShowFileDetail(nullptr, empty, name.c_str()), "Die Datei ist leer!");
}

// Checks the hook between the two dialogs: the inspect button opens the detail view on the file of
// the layout dialog.
TEST(FileDetail, TheBinaryLayoutDialogInspectsItsFile) {
  Files f;
  RandomImport file;
  ASSERT_EQ(file.Open(f.other.c_str(), false), nullptr);
  // Registers the detail view with BinFmtDialog, without which the inspect button is disabled.
  InstallFileDetailInspector();
  BinaryLayout layout = DefaultBinaryLayout;
  uitest::Scripted<BinFmtDialog> dialog(nullptr, layout, &file, "andere.bin");
  std::string label;
  dialog.Run([&](BinFmtDialog &d) {
    ASSERT_TRUE(d.GetControl(kBinFmtInspectId)->IsEnabled());
    // Set up before the click, because the click does not return until the nested dialog has
    // closed.
    NestedAnswer<FileDetailDialog> answer(d, [&](FileDetailDialog &detail) {
      label = GetDlgItemText(detail, kFileDetailLabelId);
      uitest::Click(detail, IDCANCEL);
    });
    uitest::Click(d, kBinFmtInspectId);
    // Shows that the nested dialog really ran and was answered.
    EXPECT_TRUE(answer.done);
    uitest::Click(d, IDCANCEL);
  });
  // The inspector is static, so it is cleared to keep it out of other tests in this process.
  BinFmtDialog::SetInspector({});
  // The label has the form without a name, although the layout dialog was given one.
  EXPECT_EQ(label, "Dateilänge: 300 Bytes");
}

// Skipped by GoogleTest unless disabled tests are requested; it saves a picture of the dialog.
TEST(FileDetailPicture, DISABLED_DumpsAFile) {
  Files f;
  // Each byte value once, so the dump shows readable and unreadable characters.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 256; ++i)
    bytes.push_back(static_cast<unsigned char>(i));
  const std::string name = f.dir.File("messreihe_2026_11_04.bin");
  WriteAll(name, bytes);
  RandomFile file;
  ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
  FileDetailDialog dialog(nullptr, &file, 256, "messreihe_2026_11_04.bin");
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  uitest::Pump(20);
  // Chooses 16-bit words, as in the test above, but by a message, since this dialog is not run
  // from a script.
  SendDlgItemMessage(dialog, kFileDetailChoiceId + 1, BM_CLICK, 0, 0);
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  // The environment variable names the picture file; otherwise it goes to the working directory.
  const char *path = std::getenv("ORV_FILEDETAIL_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "file_detail.png"));
  dialog.Destroy(IDCANCEL);
}
