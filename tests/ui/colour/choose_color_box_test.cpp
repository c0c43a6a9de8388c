/*
 * Checks the colour choice that edits a palette and returns the index of an entry, and the storing
 * of a palette in the settings. A prompter takes the place of the colour dialog and hands back a
 * chosen colour with a set of custom colours, which are compared with the palette passed in. The
 * result holds the index in its low bits and a changed mark in its top bit, while -1 stands for no
 * index. The settings test works in a temporary folder of its own, removed at the end.
 */
#include "ui/colour/choose_color_box.h"

#include "platform/help.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "platform/scripted_prompter.h"
#include "ui/settings/settings_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using platform::MakeColour;

namespace {
// Gives each entry a different colour, entry 2 for example (20, 10, 253), so a colour matches one
// index unless a test makes a duplicate.
void FillPalette(PaletteColours &palette) {
  for (int i = 0; i < kPaletteSize; ++i)
    palette[i] = MakeColour(i * 10, i * 5, 255 - i);
}

// Presses Help, then answers like a person who changed nothing.
class HelpPressingPrompter : public platform::Prompter {
public:
  int MessageBox(platform::Window *, std::string_view, std::string_view, unsigned) override {
    return 0;
  }
  std::optional<platform::FileDialogResult> AskOpenFile(platform::Window *,
                                                        const platform::FileDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::FileDialogResult> AskSaveFile(platform::Window *,
                                                        const platform::FileDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<std::string> AskFolder(platform::Window *,
                                       const platform::FolderDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::Colour> AskColour(platform::Window *,
                                            platform::ColourDialogSpec &spec) override {
    flags = spec.flags;
    // The callback runs before the answer is returned, as Help is pressed while the dialog is
    // still open.
    if (spec.help)
      spec.help();
    // An untouched custom colour, so the expected result is its bare index 2 without the changed
    // mark.
    return spec.custom[2];
  }
  std::optional<platform::FontDialogResult> AskFont(platform::Window *,
                                                    const platform::FontDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::PrintSettings> AskPrintSetup(platform::Window *,
                                                       const platform::PrintDialogSpec &) override {
    return std::nullopt;
  }
  std::optional<platform::PageSetupSpec> AskPageSetup(platform::Window *,
                                                      const platform::PageSetupSpec &) override {
    return std::nullopt;
  }
  uint32_t flags = 0;
};

class SettingsDir {
public:
  SettingsDir() {
    // mkdtemp writes the folder's final name over the X characters, so the pattern has to be a
    // writable string.
    std::string pattern = (fs::temp_directory_path() / "orv-rgb-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    ::setenv("ORVALIS_CONFIG_DIR", dir_.c_str(), 1);
  }
  ~SettingsDir() {
    ::unsetenv("ORVALIS_CONFIG_DIR");
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

private:
  fs::path dir_;
};
} // namespace

TEST(ChooseColorBox, CancelLeavesThePalette) {
  PaletteColours palette, before;
  FillPalette(palette);
  FillPalette(before);
  platform::ScriptedPrompter prompter;
  // The cancelled answer still carries 16 zero colours; taking them over in spite of the cancel
  // would show in the comparison below.
  prompter.AnswerColour(std::nullopt, std::array<platform::Colour, 16>{});
  EXPECT_EQ(ChooseColorBox(nullptr, palette, 0), -1);
  EXPECT_TRUE(std::equal(palette, palette + kPaletteSize, before));
}

TEST(ChooseColorBox, ChangedCustomColoursAndTheChosenIndex) {
  PaletteColours palette;
  FillPalette(palette);
  std::array<platform::Colour, 16> custom;
  std::copy(palette, palette + kPaletteSize, custom.begin());
  custom[3] = MakeColour(1, 2, 3);
  platform::ScriptedPrompter prompter;
  prompter.AnswerColour(custom[5], custom);
  // Entry 3 was edited and entry 5 chosen: 0x80000000 for the change plus 5. The cast is needed
  // because the result is signed, so this value is negative.
  EXPECT_EQ(ChooseColorBox(nullptr, palette, 0), static_cast<int32_t>(0x80000005u));
  EXPECT_EQ(palette[3], MakeColour(1, 2, 3));

  // Unchanged palette: no changed bit; the last equal entry wins.
  palette[9] = palette[5];
  // The custom colours are copied again after the duplicate is made; otherwise entry 9 would count
  // as changed.
  std::copy(palette, palette + kPaletteSize, custom.begin());
  prompter.AnswerColour(palette[5], custom);
  EXPECT_EQ(ChooseColorBox(nullptr, palette, 0), 9);

  // A colour that is no custom colour: -1, yet the changes are taken.
  custom[0] = MakeColour(9, 9, 9);
  prompter.AnswerColour(MakeColour(7, 7, 7), custom);
  // As a signed number -1 has the top bit set too, so a caller has to test for it before reading
  // that bit as the changed mark.
  EXPECT_EQ(ChooseColorBox(nullptr, palette, 0), -1);
  EXPECT_EQ(palette[0], MakeColour(9, 9, 9));

  custom[1] = MakeColour(4, 4, 4);
  prompter.AnswerColour(custom[1], custom);
  // Entry 1 was edited as well, yet the result is a bare 1: this variant drops the changed mark
  // and keeps -1 for a cancel.
  EXPECT_EQ(ChooseColorIndex(nullptr, palette, 0), 1);
  prompter.AnswerColour(std::nullopt, custom);
  EXPECT_EQ(ChooseColorIndex(nullptr, palette, 0), -1);
}

TEST(ChooseColorBox, SystemColoursCompareByTheirValue) {
  // A value with the top bit set names a system colour and is looked up; a plain colour comes back
  // as it is.
  EXPECT_EQ(ResolveColour(0x80000005u), 0xFFFFFFu); // the window background
  EXPECT_EQ(ResolveColour(0x00123456u), 0x123456u);
  PaletteColours palette;
  FillPalette(palette);
  palette[4] = 0x80000005u;
  std::array<platform::Colour, 16> custom;
  std::copy(palette, palette + kPaletteSize, custom.begin());
  // The palette holds the system value and the answer the white it resolves to; compared as raw
  // numbers they would differ and set the changed mark.
  custom[4] = 0xFFFFFF;
  platform::ScriptedPrompter prompter;
  prompter.AnswerColour(0x80000005u, custom);
  EXPECT_EQ(ChooseColorBox(nullptr, palette, 0), 4); // same colour: nothing changed
}

TEST(ChooseColorBox, HelpButtonShowsTheContext) {
  platform::RecordingHelpSink sink;
  platform::HelpSink *old = platform::SetHelpSink(&sink);
  HelpPressingPrompter prompter;
  platform::Prompter *previous = platform::SetPrompter(&prompter);
  PaletteColours palette;
  FillPalette(palette);
  EXPECT_EQ(ChooseColorBox(nullptr, palette, 4711), 2);
  // Both globals are put back before the checks, since a failed ASSERT leaves the test at once and
  // they would go on pointing at destroyed locals.
  platform::SetPrompter(previous);
  platform::SetHelpSink(old);
  EXPECT_EQ(prompter.flags, 9u);
  ASSERT_EQ(sink.Requests().size(), 1u);
  EXPECT_EQ(sink.Requests()[0].command, platform::HELP_CONTEXT);
  EXPECT_EQ(sink.Requests()[0].context, 4711u);
}

TEST(CustomColors, WriteAndReadBack) {
  // Declared first so that it is destroyed last, after the keys that use its folder.
  SettingsDir dir;
  PaletteColours palette;
  FillPalette(palette);
  {
    SettingsKey key("Software\\Qantrel\\Orvalis", "Plot", true);
    ASSERT_TRUE(WriteCustomColors(palette, &key, "RGB%d"));
    key.WriteString("RGB1", "1,2");      // only two numbers
    key.WriteString("RGB3", "300,-5,7"); // clamped
  }
  SettingsKey key("Software\\Qantrel\\Orvalis", "Plot", true);
  char text[64];
  // The names count from 1 while the entries count from 0: RGB2 holds entry 1, which is (10, 5,
  // 254).
  ASSERT_TRUE(key.ReadString("RGB2", text, sizeof text, ""));
  EXPECT_STREQ(text, "10,5,254");
  PaletteColours read;
  // A filler that no palette entry has, so an entry the read leaves alone can be told from one it
  // sets.
  for (auto &c : read)
    c = 0x111111;
  EXPECT_TRUE(ReadCustomColors(read, &key, "RGB%d"));
  EXPECT_EQ(read[0], 0x111111u); // unchanged
  EXPECT_EQ(read[1], palette[1]);
  // RGB3 is entry 2: 300 is cut to 255, -5 is raised to 0 and 7 stays.
  EXPECT_EQ(read[2], MakeColour(255, 0, 7));
  EXPECT_EQ(read[15], palette[15]);

  SettingsKey other("Software\\Qantrel\\Orvalis", "Empty", true);
  EXPECT_TRUE(ReadCustomColors(read, &other, "RGB%d")); // missing values leave entries alone
  EXPECT_EQ(read[1], palette[1]);
  EXPECT_FALSE(ReadCustomColors(read, nullptr, "RGB%d"));
  EXPECT_FALSE(WriteCustomColors(palette, nullptr, "RGB%d"));
}
