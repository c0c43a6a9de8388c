/*
 * Checks how text becomes data sets, from probing a header and single readers for columns, rows
 * and matrices up to the layout dispatch, the import with its message boxes, the clipboard paste
 * and the opening of the file. Small cases read a string through an AsciiFile in memory; cases
 * about line ends or masses of blank lines use real files. The readers return null or an error
 * text, while a shortage they can live with is told in a message box, answered by a
 * ScriptedPrompter queued beforehand. Tests on memory or blocking run in a limited child process,
 * whose single bool carries the result.
 */
#include "exchange/text/text_import.h"

#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/support/temp_dir.h"
#include "exchange/clipboard_objects.h"
#include "platform/scripted_prompter.h"
#include "support/child_limits.h"
#include "ui/files/fname.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Flattens an array into doubles, a matrix row by row; an array that was not read gives an empty
// vector, which is what an X of column 0 is compared with.
std::vector<double> Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  Arry copy(a, ArrDouble, 0);
  copy.Redim1D(copy.Count());
  const auto *p = reinterpret_cast<const double *>(copy.FirstElementPtr());
  return std::vector<double>(p, p + copy.Count());
}

struct Memory {
  explicit Memory(const std::string &text) { file.OpenMemory(text.data(), text.size()); }
  AsciiFile file;
};

using V = std::vector<double>;

} // namespace

TEST(TextProbe, CommentLinesAndDecimal) {
  struct Case {
    const char *what;
    std::string text;
    int32_t comments; // before
    // A negative character marks the decimal sign as fixed, so that probing leaves it alone.
    int8_t decimal;   // before
    int32_t wantComments;
    int8_t wantDecimal;
  };
  // The lines before the first line of numbers are counted, a blank one included: x y and an empty
  // line give 2, even when 5 was set before. With the top bit set the count is a minimum: 3 stays
  // 3 with one header line, while 1 becomes 2 with two. The decimal sign is decided by the data or
  // by commas that separate names; 3, 4 decides nothing.
  const Case cases[] = {
      {"header ending in ';', decimal comma", "t;U1;U2;\n1,5;2,5\n", 0, '.', 1, ','},
      {"hint comma makes the point", "a,b,\n1.5,2.5\n", 0, ',', 1, '.'},
      {"two spaced numbers", "x y\n\n3.5 4.5\n", 5, ',', 2, '.'},
      {"undecided keeps the setting", "3, 4\n", 0, ',', 0, ','},
      {"1/cm is no data", "1/cm 5\n2 3\n", 0, '.', 1, '.'},
      {"12abc is no data", "12abc\n7\n", 0, '.', 1, '.'},
      {"a minimum is only raised", "h\n1,5;2\n", static_cast<int32_t>(0x80000003u), '.',
       static_cast<int32_t>(0x80000003u), ','},
      {"a minimum below the data rises", "h\nh\n1 2\n", static_cast<int32_t>(0x80000001u), '.',
       static_cast<int32_t>(0x80000002u), '.'},
      {"a fixed decimal stays", "1,5;2,5\n", 0, -'.', 0, -'.'},
  };
  for (const Case &c : cases) {
    Memory m(c.text);
    TextImportOptions o;
    o.commentLines = c.comments;
    o.decimal = c.decimal;
    o.Probe(m.file);
    EXPECT_EQ(o.commentLines, c.wantComments) << c.what;
    EXPECT_EQ(o.decimal, c.wantDecimal) << c.what;
  }
}

TEST(TextImportOptions, DefaultsAndCopyDropTheFile) {
  TextImportOptions o;
  EXPECT_EQ(o.ordinateSets, -1);
  EXPECT_EQ(o.layout, TextColumns);
  EXPECT_STREQ(o.placeholder, "#NV");
  o.file = reinterpret_cast<FName *>(&o);
  o.x = 7;
  TextImportOptions copy(o);
  EXPECT_EQ(copy.x, 7);
  EXPECT_EQ(copy.file, nullptr);
}

TEST(TextColumns, SeriesAroundTheXColumn) {
  struct Case {
    const char *what;
    int32_t x, y, count;
    V wantX;
    std::vector<V> wantY;
  };
  const std::string text = "1 2 3 4 5\n6 7 8 9 10\n";
  // Series run from column y and step over X: x = 3, y = 2 with two series takes columns 2 and 4.
  // With x equal to y the column serves as both. Column 0 stands for none, so y = 0 gives no
  // series whatever the count.
  const Case cases[] = {
      {"X inside the Y range is skipped", 3, 2, 2, {3, 8}, {{2, 7}, {4, 9}}},
      {"y before x", 2, 1, 3, {2, 7}, {{1, 6}, {3, 8}, {4, 9}}},
      {"x equal to y copies", 2, 2, 1, {2, 7}, {{2, 7}}},
      {"no X", 0, 4, 2, {}, {{4, 9}, {5, 10}}},
      {"only X", 5, 0, 3, {5, 10}, {}},
  };
  for (const Case &c : cases) {
    Memory m(text);
    TextImportOptions o;
    std::vector<Arry> arrays;
    EXPECT_EQ(o.ReadColumns(m.file, c.x, c.y, c.count, arrays), nullptr) << c.what;
    // arrays[0] is kept for X even when there is none, so series i is at i + 1.
    ASSERT_EQ(arrays.size(), c.wantY.size() + 1) << c.what;
    EXPECT_EQ(Values(arrays[0]), c.wantX) << c.what;
    for (size_t i = 0; i < c.wantY.size(); ++i)
      EXPECT_EQ(Values(arrays[i + 1]), c.wantY[i]) << c.what << " series " << i;
  }
}

TEST(TextColumns, ShortFirstLineWarnsOnceAndKeepsWhatExists) {
  platform::ScriptedPrompter prompts;
  prompts.AnswerMessageBox(platform::IDOK, "Nicht genügend Daten gefunden: 2 Spalten fehlen!");
  Memory m("\n1 2 3\n4 5\n7 8 9 10\n");
  TextImportOptions o;
  std::vector<Arry> arrays;
  EXPECT_EQ(o.ReadColumns(m.file, 1, 2, 4, arrays), nullptr);
  ASSERT_EQ(arrays.size(), 3u); // X and the two series the first line holds
  EXPECT_EQ(Values(arrays[0]), (V{1, 4, 7}));
  EXPECT_EQ(Values(arrays[1]), (V{2, 5, 8}));
  EXPECT_EQ(Values(arrays[2])[0], 3);
  EXPECT_EQ(Values(arrays[2])[2], 9);
  EXPECT_EQ(Values(arrays[2]).size(), 3u); // the short line's missing value
}

TEST(TextColumns, HugeIndicesAreRefusedOrBoundedByTheFirstLine) {
  TextImportOptions o;
  std::vector<Arry> arrays;
  {
    Memory m("1 2 3\n");
    // Starting at column 2, this count would pass the largest 32-bit integer, so the indices have
    // to be refused before any column is read.
    EXPECT_STREQ(o.ReadColumns(m.file, 1, 2, 0x7fffffff, arrays), "Ungültige Spaltenindizes");
  }
  {
    Memory m("1 2 3\n");
    EXPECT_STREQ(o.ReadColumns(m.file, 0x7fffffff, 0x7fffffff, 1, arrays),
                 "Ungültige Spaltenindizes");
  }
  {
    Memory m("1 2 3\n");
    std::vector<Arry> arrays2;
    EXPECT_STREQ(o.ReadTripleColumns(m.file, 1, 2, 3, 0x7fffffff, arrays2),
                 "Ungültige Spaltenindizes");
  }
  // Counts just inside the limit give no more arrays than the first line has values, and
  // allocate no more than it needs.
  EXPECT_IN_LIMITED_CHILD(
      testlimits::Memory(512u << 20), ([&] {
        platform::ScriptedPrompter prompts;
        prompts.AnswerMessageBox(platform::IDOK, "Spalten fehlen!");
        Memory m("1 2 3\n4 5 6\n");
        TextImportOptions options;
        std::vector<Arry> read;
        // 0x1ffffff0 columns of one double would take about 4 GB, far over the child's 512 MB. The
        // first line has three values, so X and two series are made.
        const char *error = options.ReadColumns(m.file, 1, 2, 0x1ffffff0, read);
        return error == nullptr && read.size() == 3 && Values(read[2]) == V{3, 6};
      }));
  EXPECT_IN_LIMITED_CHILD(
      testlimits::Memory(512u << 20), ([&] {
        Memory m("1 2 3 4\n5 6 7 8\n");
        TextImportOptions options;
        std::vector<Arry> read;
        const char *error = options.ReadTripleColumns(m.file, 1, 2, 3, 0x1ffffff0, read);
        return error == nullptr && read.size() == 4 && Values(read[3]) == V{4, 8};
      }));
}

TEST(TextRows, RowsAreSortedSharedAndCounted) {
  const std::string text = "1 2 3\n4 5 6\n7 8\n";
  {
    Memory m(text);
    TextImportOptions o;
    Arry x, y;
    const int32_t rows[2] = {-1, 1}; // x = 0: only Y
    Arry *arrays[2] = {&x, &y};
    EXPECT_EQ(o.ReadRows(m.file, rows, arrays, 2), nullptr);
    EXPECT_EQ(Values(x), V{});
    EXPECT_EQ(Values(y), (V{4, 5, 6}));
  }
  {
    Memory m(text);
    TextImportOptions o;
    Arry x, y, z;
    // The rows are asked for out of file order and one of them twice; each array must still get
    // its own row, and the two for row 2 the same values.
    const int32_t rows[3] = {2, 0, 2}; // y before x, z equal to x
    Arry *arrays[3] = {&x, &y, &z};
    EXPECT_EQ(o.ReadRows(m.file, rows, arrays, 3), nullptr);
    EXPECT_EQ(Values(x), (V{7, 8}));
    EXPECT_EQ(Values(y), (V{1, 2, 3}));
    EXPECT_EQ(Values(z), (V{7, 8}));
  }
  {
    Memory m(text);
    TextImportOptions o;
    Arry x, y, z;
    const int32_t rows[3] = {1, 5, 6};
    Arry *arrays[3] = {&x, &y, &z};
    EXPECT_STREQ(o.ReadRows(m.file, rows, arrays, 3),
                 "Nicht genügend Daten gefunden: 2 Reihen fehlen!");
  }
}

TEST(TextMatrix, FormatChangeEndsTheMatrix) {
  platform::ScriptedPrompter prompts;
  prompts.AnswerMessageBox(platform::IDOK, "Einlesen beendet wegen Formatänderung nach 3 Zeilen!");
  // Reading starts at column 2, so the leading 9s drop out. The fourth line has nothing from there
  // on and ends the matrix after three rows; the full line behind it is not read.
  Memory m("9 1 2 3\n9 4 5\n9 7 8 9\n9\n9 1 1 1\n");
  TextImportOptions o;
  d2DSet set;
  EXPECT_EQ(ReadTextMatrix(&o, m.file, 2, set, false), nullptr);
  ASSERT_EQ(set.Z.Rank(), 2);
  EXPECT_EQ(set.Z.DimSize(0), 3u);
  EXPECT_EQ(set.Z.DimSize(1), 3u);
  const V z = Values(set.Z);
  EXPECT_EQ(z[0], 1);
  EXPECT_EQ(z[3], 4);
  EXPECT_TRUE(std::isnan(z[5]) || z[5] == m.file.missingValue); // completed short row
  EXPECT_EQ(z[8], 9);
}

TEST(TextMatrix, WithXAndYAndItsFormatErrors) {
  {
    // With X and Y the first line holds the Y values, and each later line starts with its X.
    Memory m("10 20\n1 5 6\n2 7 8\n");
    d2DSet set;
    EXPECT_EQ(ReadTextMatrix(nullptr, m.file, 1, set, true), nullptr);
    EXPECT_EQ(Values(set.Y), (V{10, 20}));
    EXPECT_EQ(Values(set.X), (V{1, 2}));
    EXPECT_EQ(Values(set.Z), (V{5, 6, 7, 8}));
  }
  {
    Memory m("10 20\n1 5 6 7\n");
    d2DSet set;
    EXPECT_STREQ(ReadTextMatrix(nullptr, m.file, 1, set, true), "Kann Dateiformat nicht erkennen!");
  }
  {
    Memory m("1 2\n");
    d2DSet set;
    EXPECT_STREQ(ReadTextMatrix(nullptr, m.file, 3, set, false), "Zu wenige Spalten gefunden!");
  }
}

TEST(TextLayouts, NoNumbersAndPlaceholders) {
  struct Case {
    int32_t layout;
    const char *want;
  };
  // For the row layouts the count in the message is the number of rows asked for: X and Y make 2,
  // X, Y and Z make 3. 9 names no layout that ReadTextLayout handles.
  const Case cases[] = {
      {TextColumns, "Kann keine Daten finden!"},
      {TextTripleColumns, "Kann keine Daten finden!"},
      {TextRows, "Nicht genügend Daten gefunden: 2 Reihen fehlen!"},
      {TextTripleRows, "Nicht genügend Daten gefunden: 3 Reihen fehlen!"},
      {TextFree, "Keine Daten gefunden"},
      {9, "Das gewählte Dateiformat kann hier nicht verarbeitet werden!"},
  };
  for (const Case &c : cases) {
    Memory m("kein Wert\nhier\n");
    TextImportOptions o;
    o.layout = c.layout;
    d3DSet set;
    const char *error = ReadTextLayout(m.file, set, o);
    ASSERT_NE(error, nullptr) << c.layout;
    EXPECT_NE(std::string(error).find(c.want), std::string::npos) << c.layout << ": " << error;
  }
  Memory m("x;y\n1,5;#NV\n2,5;3\n");
  TextImportOptions o;
  o.commentLines = 1;
  o.decimal = ',';
  // The default placeholder #NV is read as this value; NaN needs isnan below because it compares
  // unequal to itself.
  o.replacement = NAN;
  d3DSet set;
  EXPECT_EQ(ReadTextLayout(m.file, set, o), nullptr);
  EXPECT_EQ(Values(set.X), (V{1.5, 2.5}));
  EXPECT_TRUE(std::isnan(Values(set.Y)[0]));
  EXPECT_EQ(Values(set.Y)[1], 3);
}

TEST(TextLayouts, TriplesBecomeGridsAndFreeOrderReadsAll) {
  {
    // The four points cover each pairing of X 0, 1 with Y 0, 1, so Z turns into a 2 by 2 grid and
    // X shrinks from 0 1 0 1 to its distinct values.
    Memory m("0 1 0 1\n0 0 1 1\n1 2 3 4\n");
    TextImportOptions o;
    o.layout = TextTripleRows;
    o.x = 1, o.y = 2, o.z = 3;
    d3DSet set;
    EXPECT_EQ(ReadTextLayout(m.file, set, o), nullptr);
    EXPECT_EQ(set.Z.Rank(), 2);
    EXPECT_EQ(Values(set.X), (V{0, 1}));
  }
  {
    Memory m("0 0 1\n1 0 2\n0 1 3\n1 1 4\n");
    TextImportOptions o;
    o.layout = TextTripleColumns;
    d3DSet set;
    EXPECT_EQ(ReadTextLayout(m.file, set, o), nullptr);
    EXPECT_EQ(set.Z.Rank(), 2);
  }
  {
    Memory m("kopf\n1 2\n3\n4 5 6\n");
    TextImportOptions o;
    o.layout = TextFree;
    // x = 2 does not act as a column to start from: all six numbers go to Y, whatever lines they
    // are on.
    o.x = 2;
    d3DSet set;
    EXPECT_EQ(ReadTextLayout(m.file, set, o), nullptr);
    EXPECT_EQ(Values(set.Y), (V{1, 2, 3, 4, 5, 6}));
  }
}

TEST(TextImportFile, WithoutDialogReadsOnceAndReportsOnce) {
  platform::ScriptedPrompter prompts;
  // One answer for two imports: the first succeeds without a message, and the second reports once.
  prompts.AnswerMessageBox(platform::IDOK, "Kann keine Daten finden!");
  TextImportOptions o;
  o.flags = TextNoDialog;
  o.commentLines = static_cast<int32_t>(TextCommentMinimum);
  o.decimal = -'.';
  {
    Memory m("1 2\n3 4\n");
    d3DSet set;
    EXPECT_TRUE(ImportTextFile(m.file, set, o));
    EXPECT_EQ(Values(set.Y), (V{2, 4}));
  }
  Memory m("nichts\n");
  d3DSet set;
  EXPECT_FALSE(ImportTextFile(m.file, set, o)); // no endless retry without a dialog
}

TEST(TextPaste, HeaderAndDecimalCommaFromTheClipboard) {
  // The header line must be skipped and the comma taken as decimal sign without any setting by the
  // caller. #NV becomes the default replacement, 0.
  ASSERT_EQ(PutClipboardText(nullptr, "Zeit;Spannung\r\n0,5;1,25\r\n1,5;#NV\r\n2,5;3\r\n", true),
            nullptr);
  d2DSet set;
  EXPECT_EQ(PasteTextDataSet(nullptr, set), nullptr);
  EXPECT_EQ(Values(set.X), (V{0.5, 1.5, 2.5}));
  EXPECT_EQ(Values(set.Y), (V{1.25, 0, 3}));

  // The paste starts from the remembered options of the text import.
  const TextImportOptions kept = ClientTextImportOptions();
  // ClientTextImportOptions returns the shared object itself, so this changes what the next paste
  // of the same clipboard text starts from.
  ClientTextImportOptions().replacement = -7;
  d2DSet again;
  EXPECT_EQ(PasteTextDataSet(nullptr, again), nullptr);
  // Puts the shared options back, or the -7 would reach later tests in this process.
  ClientTextImportOptions() = kept;
  EXPECT_EQ(Values(again.Y), (V{1.25, -7, 3}));
}

TEST(TextImportFile, OpenImportFileAsksOrTakesThePresetName) {
  platform::ScriptedPrompter prompts;
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "/orv_open_import.txt";
  FILE *f = std::fopen(path.c_str(), "w");
  std::fputs("1 2\n", f);
  std::fclose(f);
  const char *error = nullptr;
  const char *caption = nullptr;
  FName name;
  name.SetExternal(path.c_str());
  int fd = OpenImportFile(name, "Text laden", error, caption);
  // The result is a descriptor above 0 for an open file, 0 for a cancelled choice and negative for
  // a failure; error is set for the failure and null otherwise.
  EXPECT_GT(fd, 0);
  EXPECT_EQ(error, nullptr);
  EXPECT_STREQ(caption, "Fehler");
  EXPECT_EQ(name.External(), nullptr); // cleared afterwards
  ::close(fd);

  // The preset name is gone after the first call, so this one asks; nullopt plays the user who
  // cancels.
  prompts.AnswerOpenFile(std::nullopt);
  EXPECT_EQ(OpenImportFile(name, "Text laden", error, caption), 0);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(prompts.Records().back().kind, platform::PromptKind::OpenFile);
  EXPECT_EQ(prompts.Records().back().caption, "Text laden");

  name.SetExternal((dir + "/fehlt_nicht_da.txt").c_str());
  EXPECT_LT(OpenImportFile(name, "Text laden", error, caption), 0);
  EXPECT_NE(error, nullptr);
  EXPECT_STREQ(caption, "Fehler beim Öffnen der Datei");
  std::remove(path.c_str());
}

// A FIFO or a device named for import is refused with what it is, without waiting for a writer.
TEST(TextImportFile, OpenImportFileRefusesWhatIsNoRegularFile) {
  TempDir dir;
  const std::string fifo = dir.File("rohr.txt"), zero = dir.File("null.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link has an ordinary file name but leads to a device, so the refusal must go by what is
  // opened, not by the name.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  EXPECT_IN_LIMITED_CHILD(
      testlimits::Limits{}, ([&] {
        alarm(5); // ends the child should the open block
        bool ok = true;
        for (const auto &[path, text] : {std::pair{fifo, "ist eine benannte Pipe (FIFO)"},
                                         std::pair{zero, "ist eine Gerätedatei"}}) {
          const char *error = nullptr, *caption = nullptr;
          FName name;
          name.SetExternal(path.c_str());
          ok = ok && OpenImportFile(name, "Text laden", error, caption) < 0 && error &&
               std::string(error) == text && std::string(caption) == "Fehler beim Öffnen der Datei";
        }
        return ok;
      }));
}

TEST(TextColumns, AHugeCountOnAShortFirstLineKeepsTheSeriesItHolds) {
  platform::ScriptedPrompter prompts;
  prompts.AnswerMessageBox(platform::IDOK, "Spalten fehlen!");
  prompts.AnswerMessageBox(platform::IDOK, "Spalten fehlen!");
  {
    // Columns 2 to 4 of the first line are the three series that fit. The line with just #NV adds
    // no row, so the last series is 521 alone.
    Memory m(" 0 0 1 521\n#NV\n");
    TextImportOptions o;
    std::vector<Arry> arrays;
    EXPECT_EQ(o.ReadColumns(m.file, 1, 2, 0x1ffffffe, arrays), nullptr);
    ASSERT_EQ(arrays.size(), 4u);
    EXPECT_EQ(Values(arrays[3]), (V{521}));
  }
  {
    // X inside the range takes one of the held columns.
    Memory m("1 2 3\n4 5 6\n");
    TextImportOptions o;
    std::vector<Arry> arrays;
    EXPECT_EQ(o.ReadColumns(m.file, 3, 2, 0x1ffffff0, arrays), nullptr);
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(Values(arrays[0]), (V{3, 6}));
    EXPECT_EQ(Values(arrays[1]), (V{2, 5}));
  }
}

// A wide first line and a flood of one-value lines (a 60 KB file) would pad to 2 * 10^8 values:
// every reader that pads keeps the rows read while the table stays a small multiple of the
// values read, and stops with its memory message.
TEST(TextPadding, WideFirstLineThenShortLinesStopsEarly) {
  // Builds one line of wide zeros followed by 20000 copies of shortLine. Padded in full, 20001
  // rows of 10000 doubles would take about 1.6 GB, against 200 MB for the child.
  auto flood = [](int wide, const char *shortLine) {
    std::string text;
    for (int i = 0; i < wide; ++i)
      text += "0 ";
    text += "\n";
    for (int i = 0; i < 20000; ++i)
      text += shortLine;
    return text;
  };
  const std::string matrix = flood(10000, "1\n");
  EXPECT_GT(matrix.size(), 60000u);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), ([&] {
                            platform::ScriptedPrompter prompts;
                            prompts.AnswerMessageBox(platform::IDOK);
                            Memory m(matrix);
                            TextImportOptions o;
                            d2DSet set;
                            return ReadTextMatrix(&o, m.file, 1, set, false) == nullptr &&
                                   set.Z.Rank() == 2 && set.Z.DimSize(0) == 4 &&
                                   set.Z.DimSize(1) == 10000 && prompts.Records().size() == 1 &&
                                   prompts.Records()[0].text ==
                                       "Abbruch wegen Speichermangel nach 4 Zeilen!";
                          }));
  const std::string columns = flood(10001, "1 2 3\n");
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), ([&] {
                            platform::ScriptedPrompter prompts;
                            prompts.AnswerMessageBox(platform::IDOK);
                            prompts.AnswerMessageBox(platform::IDOK);
                            TextImportOptions o;
                            std::vector<Arry> series, triples;
                            Memory a(columns), b(columns);
                            // Both readers give 10001 arrays: X and 10000 series, or X, Y and 9999
                            // Z columns. Four rows stay, the zeros of the first line and three
                            // short ones, so column 2 is 0 2 2 2.
                            const bool ok =
                                o.ReadColumns(a.file, 1, 2, 10000, series) == nullptr &&
                                series.size() == 10001 && Values(series[1]) == V{0, 2, 2, 2} &&
                                o.ReadTripleColumns(b.file, 1, 2, 3, 9999, triples) == nullptr &&
                                triples.size() == 10001 && Values(triples[2]) == V{0, 3, 3, 3};
                            bool boxes = prompts.Records().size() == 2;
                            for (const auto &r : prompts.Records())
                              boxes = boxes && r.text == "Zu viele Datenpunkte: Ein Array hat "
                                                         "die maximale Größe erreicht!";
                            return ok && boxes;
                          }));
}

// Columns grow with the rows read: a row amid millions of blank lines takes no room for them.
TEST(TextColumns, ARowAmidBlankLinesTakesNoRoomForThem) {
  TempDir dir;
  const std::string name = dir.File("leer.txt");
  {
    std::ofstream out(name, std::ios::binary);
    // A double for each of the 15 million lines would take 120 MB and break the child's 64 MB
    // limit.
    out << std::string(5000000, '\n') << "1.5\n";
    std::string blank; // 20 MB of blank lines after the row
    for (int i = 0; i < 10000000; ++i)
      blank += "\r\n";
    out << blank;
  }
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(64u << 20), [&] {
    AsciiFile file;
    TextImportOptions o;
    std::vector<Arry> arrays;
    return file.Open(name.c_str(), false) == nullptr &&
           o.ReadColumns(file, 0, 1, 1, arrays) == nullptr && arrays.size() == 2 &&
           Values(arrays[1]) == V{1.5};
  });
}

// One long line keeps its values once: read straight into the matrix or the free layout's array,
// not into a line buffer and a table besides.
TEST(TextLayouts, OneLongLineIsKeptOnce) {
  // Just past 2^23, so an array that grows by doubling has room for 2^24 doubles, 134 MB. A second
  // buffer of that size would reach the 256 MB limit.
  constexpr uint32_t kValues = (1u << 23) + 1000; // 67 MB of doubles, most room doubled ahead
  std::string text;
  text.reserve(2 * kValues + 1);
  for (uint32_t i = 0; i < kValues; ++i) {
    text += static_cast<char>('0' + i % 10);
    text += ' ';
  }
  text += '\n';
  for (const int32_t layout : {TextMatrix, TextFree}) {
    SCOPED_TRACE(layout);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      Memory m(text);
      TextImportOptions o;
      o.flags |= TextNoDialog;
      o.layout = layout;
      o.x = 1;
      d2DSet set;
      if (ReadTextLayout(m.file, set, o))
        return false;
      const Arry &kept = layout == TextMatrix ? set.Z : set.Y;
      const auto *v = reinterpret_cast<const double *>(kept.FirstElementPtr());
      // Value i is i % 10, so the second and the last element show that the line was read to its
      // end; the matrix must be one row of all the values.
      return kept.Count() == kValues && v[1] == 1 && v[kValues - 1] == (kValues - 1) % 10 &&
             (layout != TextMatrix || (kept.Rank() == 2 && kept.DimSize(1) == kValues));
    });
  }
}

// A 200 KB list of scattered triples ends with the grid's refusal for want of memory, both sizes
// told, not with 2 GB of nodes.
TEST(TextLayouts, ScatteredTriplesMakeNoHugeGrid) {
  std::string text;
  const uint32_t n = 16007;
  // 7919 and 16007 have no common factor, so the Y values are a permutation of 0 to 16006 and no
  // two points share an X or a Y. The grid would have 16007 * 16007 nodes of 8 bytes, 1954.8 MB,
  // told as 1955.
  for (uint32_t i = 0; i < n; ++i)
    text += std::to_string(i) + " " + std::to_string(i * 7919u % n) + " 1.5\n";
  EXPECT_GT(text.size(), 200000u);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), ([&] {
                            Memory m(text);
                            TextImportOptions o;
                            o.layout = TextTripleColumns;
                            o.flags |= TextNoDialog;
                            d2DSet set;
                            const char *error = ReadTextLayout(m.file, set, o);
                            unsigned long long need = 0, room = 0;
                            return error &&
                                   std::sscanf(
                                       error, "Das Raster braucht %llu MB, verfügbar sind %llu MB!",
                                       &need, &room) == 2 &&
                                   need == 1955 && room <= 200;
                          }));
}

namespace {

// Columns read from a file hold the values of the fields, whether the arrays took room for
// every line at the first row (plain lines), grew (line ends the line count does not see) or
// were cut to the rows read (trailing blank lines, a line that ends the data).
TEST(TextColumns, FileColumnsHoldEveryFieldsValue) {
  struct Case {
    const char *what;
    const char *lineEnd;
    const char *tail;
    int x, y, count;
  } cases[] = {
      {"LF", "\n", "", 1, 2, 2},
      {"CRLF", "\r\n", "", 0, 1, 3},
      {"CR", "\r", "", 1, 2, 1},
      {"blank tail", "\n", "\n\n\n\n", 3, 1, 2},
      {"text ends", "\n", "Ende\n1 2 3\n", 1, 3, 1},
  };
  constexpr int kRows = 5000;
  for (const Case &c : cases) {
    std::string name = (std::filesystem::temp_directory_path() / "orv_columns_XXXXXX").string();
    // mkstemp writes the unique name over the X characters in place, hence the writable data(),
    // and returns the file open.
    const int fd = mkstemp(name.data());
    ASSERT_GE(fd, 0);
    std::string text;
    std::vector<V> want(3);
    char field[64];
    for (int i = 0; i < kRows; ++i)
      for (int k = 0; k < 3; ++k) {
        // 17 significant digits give a double back exactly. The expected value is still read back
        // from the field, so the reader has to agree with strtod exactly.
        std::snprintf(field, sizeof field, "%.17g", std::sin(i * 0.37 + k) * std::pow(10, k * 3));
        want[k].push_back(std::strtod(field, nullptr));
        text += field;
        text += k < 2 ? "\t" : c.lineEnd;
      }
    // The blank lines must add no rows, nor may the 1 2 3 behind Ende: the count stays at 5000.
    text += c.tail;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Writing left the offset at the end of the file; reading through the same descriptor has to
    // start at 0.
    lseek(fd, 0, SEEK_SET);
    AsciiFile file;
    ASSERT_EQ(file.Attach(fd), nullptr);
    TextImportOptions o;
    std::vector<Arry> arrays;
    EXPECT_EQ(o.ReadColumns(file, c.x, c.y, c.count, arrays), nullptr) << c.what;
    file.Close(false);
    // Removed before the assertions below, which would leave the file behind if they ended the
    // test.
    unlink(name.c_str());
    ASSERT_EQ(arrays.size(), static_cast<size_t>(c.count) + 1) << c.what;
    if (c.x)
      EXPECT_EQ(Values(arrays[0]), want[c.x - 1]) << c.what;
    else
      EXPECT_EQ(arrays[0].Data(), nullptr) << c.what;
    for (int k = 0, column = c.y; k < c.count; ++k, ++column) {
      if (column == c.x)
        ++column;
      EXPECT_EQ(Values(arrays[k + 1]), want[column - 1]) << c.what << " series " << k;
      EXPECT_EQ(arrays[k + 1].Count(), static_cast<uint32_t>(kRows)) << c.what;
    }
  }
}

} // namespace
