/*
 * Tests the process-wide Clipboard: how private format names become numbers and MIME types, and
 * how data is put in and read back. Writing follows a fixed order of Open, an optional Empty,
 * SetData or SetText, then Close. Availability is asked while the clipboard is closed, but reading
 * data needs it open again. The parameterised tests run against two stores, which have to behave
 * alike.
 */
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

// The tests pick names by position, such as 3, 13 and 18, and expect 21 in total, so reordering or
// extending the list means changing them too.
const char *const kFormatNames[] = {
    "Brelix-Achse",           "Brelix-Kurve",      "Brelix-Diagramm",    "Brelix-Plot",
    "Brelix-Legende",         "Brelix-AText",      "Brelix-KText",       "Brelix-Titel",
    "Brelix-UTitel",          "Brelix-Farbref",    "Brelix-Polynom",     "Brelix-Datensatz",
    "Brelix-Datensatzobjekt", "Brelix-Array",      "Brelix-Kurvenfit",   "Brelix-Optikauswertung",
    "Brelix-Datenansicht",    "Brelix-Dateiliste", "Brelix-Bilderliste", "Brelix-Farbeinstellungen",
    "Brelix-Bitmapansicht",
};

// Number i belongs to name i. Calling this again is harmless, because a name already registered
// gives back its number.
std::vector<ClipFormat> RegisterAll() {
  std::vector<ClipFormat> formats;
  for (const char *name : kFormatNames)
    formats.push_back(Clipboard::Get().RegisterFormat(name));
  return formats;
}

// The same tests on the system's clipboard (offscreen in tests) and on the in-process one.
class ClipboardStores : public ::testing::TestWithParam<bool> {
protected:
  // The clipboard is a single object that outlives the tests, so the choice of store made here has
  // to be undone in TearDown or it would carry over into later tests.
  void SetUp() override { Clipboard::Get().UseInProcessStore(GetParam()); }
  void TearDown() override { Clipboard::Get().UseInProcessStore(false); }
};

TEST(Clipboard, PrivateFormatsHaveStableNumbersAndTypesOfTheirOwn) {
  const std::vector<ClipFormat> formats = RegisterAll();
  std::set<ClipFormat> distinct(formats.begin(), formats.end());
  std::set<std::string> types;
  for (ClipFormat f : formats) {
    // Registered formats start at 0xC000, which keeps them apart from the standard formats such as
    // CF_TEXT.
    EXPECT_GE(f, 0xC000u);
    types.insert(Clipboard::Get().MimeType(f));
  }
  EXPECT_EQ(distinct.size(), 21u);
  EXPECT_EQ(types.size(), 21u);
  EXPECT_EQ(RegisterAll(), formats);
  EXPECT_EQ(Clipboard::Get().RegisterFormat("BRELIX-ACHSE"), formats[0]); // names ignore case
  EXPECT_EQ(Clipboard::Get().FormatName(formats[13]), "Brelix-Array");
  // The type is the name as other programs of the family offer it.
  EXPECT_EQ(Clipboard::Get().MimeType(formats[0]), "Brelix-Achse");
  EXPECT_EQ(Clipboard::Get().MimeType(formats[13]), "Brelix-Array");
  // No private name passes for a standard type.
  EXPECT_EQ(Clipboard::Get().MimeType(Clipboard::Get().RegisterFormat("text/plain")),
            "text%2fplain");
  // Escaping works on the UTF-8 bytes in lower-case hex: ö becomes %c3%b6, ß becomes %c3%9f and
  // the space %20.
  EXPECT_EQ(Clipboard::Get().MimeType(Clipboard::Get().RegisterFormat("Größe 1")),
            "Gr%c3%b6%c3%9fe%201");
  // An empty name cannot be registered; 0 stands for no format.
  EXPECT_EQ(Clipboard::Get().RegisterFormat(""), 0u);
  // One below the registered range and not a known format, so it has no type.
  EXPECT_EQ(Clipboard::Get().MimeType(0xBFFF), "");
}

TEST_P(ClipboardStores, PrivateBlockRoundTrip) {
  Clipboard &cb = Clipboard::Get();
  const ClipFormat array = cb.RegisterFormat("Brelix-Array");
  // Zero bytes in the middle and values above 0x7F would not survive if the block were handled as
  // text or cut at the first zero.
  const Bytes block{13, 0, 0, 0, 0, 0xFF, 0x80, 0, 'x'};
  ASSERT_TRUE(cb.Open());
  ASSERT_TRUE(cb.Empty());
  ASSERT_TRUE(cb.SetData(array, block));
  ASSERT_TRUE(cb.SetText("Array 3 x 4"));
  ASSERT_TRUE(cb.Close());

  // Both forms set in one session are offered side by side, the text not replacing the private
  // block.
  EXPECT_TRUE(cb.IsFormatAvailable(array));
  EXPECT_TRUE(cb.IsFormatAvailable(CF_TEXT));
  EXPECT_FALSE(cb.IsFormatAvailable(cb.RegisterFormat("Brelix-Kurve")));
  EXPECT_FALSE(cb.GetData(array)); // reading needs it open
  ASSERT_TRUE(cb.Open());
  EXPECT_EQ(cb.GetData(array), block);
  EXPECT_EQ(cb.GetText(), "Array 3 x 4");
  cb.Close();
}

TEST_P(ClipboardStores, FirstPrivateFormatInPriorityOrder) {
  Clipboard &cb = Clipboard::Get();
  const std::vector<ClipFormat> formats = RegisterAll();
  ASSERT_TRUE(cb.Open());
  cb.Empty();
  cb.SetData(formats[18], Bytes{1});
  cb.SetData(formats[3], Bytes{2});
  cb.Close();
  // The order of the list asked with decides, not the order of setting: format 18 was stored
  // first, yet 3 comes earlier in the list. Reversing the list turns the answer round.
  EXPECT_EQ(cb.FirstAvailable(formats), formats[3]);
  const std::vector<ClipFormat> reversed(formats.rbegin(), formats.rend());
  EXPECT_EQ(cb.FirstAvailable(reversed), formats[18]);
  const std::vector<ClipFormat> none{formats[0], formats[1]};
  // 0 is the answer when none of the listed formats is present.
  EXPECT_EQ(cb.FirstAvailable(none), 0u);
}

TEST_P(ClipboardStores, AddingKeepsWhatIsThereUnlessEmptied) {
  Clipboard &cb = Clipboard::Get();
  const ClipFormat list = cb.RegisterFormat("Brelix-Dateiliste");
  ASSERT_TRUE(cb.Open());
  cb.Empty();
  cb.SetData(list, Bytes{7, 7});
  cb.Close();
  // Text added afterwards, as the program adds a readable form to a private block.
  ASSERT_TRUE(cb.Open());
  const std::string utf8 = "Grüße, 3 µm\n";
  std::vector<std::uint8_t> withZero(utf8.begin(), utf8.end());
  withZero.push_back(0); // a C string's terminator is not part of the text
  cb.SetData(CF_TEXT, withZero);
  cb.Close();
  // The second session did not call Empty, so the private block from the first is still there.
  EXPECT_TRUE(cb.IsFormatAvailable(list));
  ASSERT_TRUE(cb.Open());
  EXPECT_EQ(cb.GetText(), utf8);
  cb.Empty();
  cb.Close();
  EXPECT_FALSE(cb.IsFormatAvailable(list));
  EXPECT_FALSE(cb.IsFormatAvailable(CF_TEXT));
}

// Open is not counted or nested: a second Open fails, and a single Close ends the session. Changes
// made while closed are refused and report false.
TEST_P(ClipboardStores, OpenForOneOperationAtATime) {
  Clipboard &cb = Clipboard::Get();
  ASSERT_TRUE(cb.Open());
  EXPECT_FALSE(cb.Open()); // blocked while open
  EXPECT_TRUE(cb.Close());
  EXPECT_FALSE(cb.Close());
  EXPECT_FALSE(cb.Empty());
  EXPECT_FALSE(cb.SetText("x"));
}

TEST_P(ClipboardStores, BitmapsTravelAsPng) {
  Clipboard &cb = Clipboard::Get();
  // A 1 x 1 PNG.
  const Bytes png{0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0,    0x0D,
                  'I',  'H',  'D',  'R',  0,    0,    0,    1,    0,    0,    0,    1,
                  8,    2,    0,    0,    0,    0x90, 0x77, 0x53, 0xDE, 0,    0,    0,
                  0x0C, 'I',  'D',  'A',  'T',  0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0,
                  0,    0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0,    0,    0,
                  0,    'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
  ASSERT_TRUE(cb.Open());
  cb.Empty();
  cb.SetData(CF_BITMAP, png);
  cb.Close();
  // Setting CF_BITMAP also makes CF_DIB available, since both stand for the same picture.
  EXPECT_TRUE(cb.IsFormatAvailable(CF_DIB));
  ASSERT_TRUE(cb.Open());
  // The PNG comes back byte for byte, so it was not decoded and encoded anew on the way.
  EXPECT_EQ(cb.GetData(CF_BITMAP), png);
  cb.Close();
}

// Runs each ClipboardStores test twice, false for the system's clipboard and true for the
// in-process store; the lambda puts that into the test's name.
INSTANTIATE_TEST_SUITE_P(Store, ClipboardStores, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "InProcess" : "System"; });

} // namespace
} // namespace platform
