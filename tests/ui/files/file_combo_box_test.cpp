/*
 * Drives a FileComboBox inside a small dialog and checks its list, its storage and the button
 * beside it. Names come from numbered values of a settings section when the dialog is created,
 * change through PutFirst and RemoveName, and go back to the section on Save. Each test constructs
 * the box on the dialog object before calling Create, because the box belongs to a control of the
 * template. The settings store comes from the fixture class.
 */
#include "ui/files/file_combo_box.h"

#include "platform/dc.h"
#include "platform/settings_fixture.h"
#include "ui/dialog/test_dialog.h"
#include "ui/settings/settings_key.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kDialogId = 9381;
constexpr int kCombo = 101;
constexpr int kBrowse = 102;
// Arrives as the notification code under the id of the combo box, in place of a plain click from
// the button.
constexpr int kBrowseCode = 7;
const char kRoot[] = "Software\\Qantrel\\Orvalis";

const ControlSpec kControls[] = {
    {ControlKind::Static, -1, "&Datei:", DluRect(7, 9, 30, 8), 0},
    {ControlKind::ComboBox, kCombo, "", DluRect(40, 7, 150, 80),
     CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Button, kBrowse, "&Durchsuchen...", DluRect(194, 6, 60, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(140, 30, 55, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(199, 30, 55, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

DialogInfo Info() {
  // A function-local static is initialised once, so the template is added a single time although
  // each test calls Info().
  static const bool registered = [] {
    ApplicationModule().Add(DialogSpec{
        kDialogId, "Datei wählen", {}, {261, 51}, WS_POPUP | WS_CAPTION | WS_SYSMENU, kControls});
    return true;
  }();
  (void)registered;
  return DialogInfo{0, kDialogId, nullptr, nullptr};
}

class FileComboBoxTest : public settingstest::SettingsStoreTest {
protected:
  // The tests pass the new key straight to the box constructor and do not delete it themselves.
  static SettingsKey *Section() {
    auto *key = new SettingsKey(kRoot, "Import", true);
    key->SetIndexFormat("Datei%d");
    return key;
  }
  static std::vector<std::string> Texts(const FileComboBox &box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i)
      out.push_back(box.GetString(i));
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(FileComboBoxTest, ListComesFromTheSectionAndGoesBack) {
  {
    // The gaps at 2 and 4 to 8 show that missing values are passed over, and 10 lies just beyond
    // the range that is read.
    SettingsKey key(kRoot, "Import", true);
    for (int i : {0, 1, 3, 9, 10})
      key.WriteStringF("Datei%d", i, ("/d/" + std::to_string(i) + ".txt").c_str());
  }
  uitest::TestDialog dialog(nullptr, Info());
  auto *box = new FileComboBox(&dialog, kCombo, kBrowseCode, Section());
  ASSERT_TRUE(dialog.Create());
  // Values 0..9 that exist, the first selected.
  EXPECT_EQ(Texts(*box), (Names{"/d/0.txt", "/d/1.txt", "/d/3.txt", "/d/9.txt"}));
  EXPECT_EQ(box->GetSelIndex(), 0);
  // Matches /d/3.txt without regard to case: the old entry goes and the new spelling moves to the
  // front, so the count stays 4.
  box->PutFirst("/D/3.TXT");
  EXPECT_EQ(Texts(*box), (Names{"/D/3.TXT", "/d/0.txt", "/d/1.txt", "/d/9.txt"}));
  EXPECT_EQ(box->GetSelIndex(), 0);
  box->RemoveName("/D/1.txt");
  // The last one put in stands first, so the list begins with /n/11 and its tenth entry is /n/2.
  for (int k = 0; k < 12; ++k)
    box->PutFirst(("/n/" + std::to_string(k)).c_str());
  box->Save();
  // A second key reads the section itself, so the checks see what was stored and not what the box
  // shows.
  SettingsKey key(kRoot, "Import", true);
  char text[300];
  ASSERT_TRUE(key.ReadStringF("Datei%d", 0, text, sizeof text, ""));
  EXPECT_STREQ(text, "/n/11");
  ASSERT_TRUE(key.ReadStringF("Datei%d", 9, text, sizeof text, ""));
  EXPECT_STREQ(text, "/n/2");
  // Only the first ten are written: value 10 keeps what it had.
  ASSERT_TRUE(key.ReadStringF("Datei%d", 10, text, sizeof text, ""));
  EXPECT_STREQ(text, "/d/10.txt");
  dialog.Destroy();
}

TEST_F(FileComboBoxTest, ButtonAsksTheParentAndFollowsTheBox) {
  uitest::TestDialog dialog(nullptr, Info());
  auto *box = new FileComboBox(&dialog, kCombo, kBrowseCode);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  AssociatedButton *button = box->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->ComboBox(), box);
  // Enabled gives 3 and disabled gives 1 further down, so the bit of value 2 follows the enabled
  // state of the box.
  EXPECT_EQ(button->StateBits(), 3u);
  button->Click();
  // The command is awaited through the message loop, not expected on return from Click.
  ASSERT_TRUE(uitest::PumpUntil([&] { return dialog.SawCommand(kCombo, kBrowseCode); }, 5000));
  const Message &m = dialog.commands.back();
  // lParam carries the handle of the box, so the parent sees the box as the sender although the
  // button was pressed.
  EXPECT_EQ(static_cast<Handle>(m.lParam), box->GetHandle());
  EXPECT_FALSE(dialog.SawCommand(kBrowse, BN_CLICKED));
  box->Enable(false);
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(button->StateBits(), 1u);
  box->Enable(true);
  EXPECT_TRUE(button->IsEnabled());
  dialog.Destroy();

  // Without a button code the button beside the box is a plain one.
  uitest::TestDialog plain(nullptr, Info());
  auto *alone = new FileComboBox(&plain, kCombo, 0);
  ASSERT_TRUE(plain.Create());
  EXPECT_EQ(alone->Button(), nullptr);
  plain.Destroy();
}

// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the dialog is written to ORV_FILE_COMBO_PNG (default file_combo.png).
TEST_F(FileComboBoxTest, DISABLED_PictureOfTheBoxWithItsButton) {
  {
    SettingsKey key(kRoot, "Import", true);
    key.WriteStringF("Datei%d", 0, "/home/astro/Messungen/Spektrum M42.csv");
    key.WriteStringF("Datei%d", 1, "/home/astro/Messungen/Transmission.trn");
  }
  uitest::TestDialog dialog(nullptr, Info());
  new FileComboBox(&dialog, kCombo, kBrowseCode, Section());
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // Lets pending messages run before the window is drawn into the memory picture.
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_FILE_COMBO_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "file_combo.png"));
  dialog.Destroy();
}

} // namespace
