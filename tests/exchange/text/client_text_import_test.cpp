/*
 * Runs whole text imports through the client and checks the data sets and the request that come
 * back. A test fills a TextImportOptions, and the fixture writes the text to a file, opens it and
 * hands descriptor, request, name and options to the client. New sets are appended, so the set
 * count taken before the import is the index of the first new one, and the tests read their
 * results from there on. Message boxes and the modal dialog are answered by scripts set up before
 * the import starts.
 */
#include "exchange/text/client_text_import.h"

#include "app/client/import_request.h"
#include "app/shell/shell_fixture.h"
#include "base/datafile/ascii_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/text/dialog_script.h"
#include "exchange/text/res/text_in_resources.h"
#include "platform/scripted_prompter.h"
#include "ui/dialog/modal_script.h"
#include "ui/files/fname.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Flattens an array of any rank into doubles, row after row, so that a matrix can be compared with
// a plain list. An array without data or with rank 0 gives an empty vector.
std::vector<double> Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  Arry copy(a, ArrDouble, 0);
  copy.Redim1D(copy.Count());
  const auto *p = reinterpret_cast<const double *>(copy.FirstElementPtr());
  return std::vector<double>(p, p + copy.Count());
}

using V = std::vector<double>;

class ClientTextImport : public ShellTest {
protected:
  // Imports text through the client into new data sets from `first` on; the request.
  ImportRequest Import(const std::string &text, TextImportOptions &options, uint32_t requestOptions,
                       int &first, platform::Window *owner = nullptr) {
    // Each import calls Start again, so a test that imports repeatedly resets app_ in between.
    Start();
    path_ = (dir_ / "messung.txt").string();
    // The temporary stream closes at the end of this statement, so the text is on file before
    // ImportFile opens it.
    std::ofstream(path_, std::ios::binary) << text;
    return ImportFile(options, requestOptions, first, owner);
  }
  // The same for the file at path_, written by the test after Start().
  ImportRequest ImportFile(TextImportOptions &options, uint32_t requestOptions, int &first,
                           platform::Window *owner = nullptr) {
    const std::string &path = path_;
    FName name;
    name.Set(path.c_str(), 0x01);
    name.SetOwner(owner);
    ImportRequest request;
    request.Init(0);
    request.options = requestOptions;
    // Must be taken before the import: it is both the target given to the client and the index the
    // tests count from.
    first = static_cast<int>(Client()->DataSetCount());
    request.target = first;
    request.fileName = path.c_str();
    const int fd = ::open(path.c_str(), O_RDONLY);
    // The options are passed by address because the import writes into them; tests read
    // commentLines and flags back from the same object.
    Client()->ImportTextFile(fd, request, name, &options);
    ::close(fd);
    return request;
  }
  BrelixData &Set(int i) { return *Client()->DataSet(i); }
  std::string path_; // the request names it
};

TextImportOptions NoDialog(int32_t layout, int32_t x, int32_t y, int32_t sets) {
  TextImportOptions o;
  o.flags = TextNoDialog;
  o.layout = layout;
  o.x = x;
  o.y = y;
  o.ordinateSets = sets;
  return o;
}

} // namespace

TEST_F(ClientTextImport, ColumnSeriesNamedFromTheHeaderShareTheFirstX) {
  for (const bool separate : {false, true}) {
    TextImportOptions o = NoDialog(TextColumns, 1, 2, 3);
    if (separate)
      o.flags2 = kTextSeparateX;
    int first = 0;
    const ImportRequest r = Import("t;U1;U2;U3\n0;1;2;3\n1;4;5;6\n", o, 0, first);
    EXPECT_FALSE(r.Failed()) << separate;
    EXPECT_EQ(r.count, 3) << separate;
    EXPECT_EQ(o.commentLines, 1); // probed, and copied back
    const char *names[] = {"U1 vs. t", "U2 vs. t", "U3 vs. t"};
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(std::string(Set(first + s).comment).rfind(names[s], 0), 0u)
          << Set(first + s).comment;
      EXPECT_EQ(Values(Set(first + s).X), (V{0, 1}));
      EXPECT_EQ(Values(Set(first + s).Y), (V{1.0 + s, 4.0 + s}));
    }
    // Compares addresses, not values: without kTextSeparateX the third set points at the first
    // set's X data, with it at data of its own.
    EXPECT_EQ(Set(first + 2).X.Data() == Set(first).X.Data(), !separate);
    app_.reset();
  }
}

TEST_F(ClientTextImport, SeriesSkipTheXColumnAndRow) {
  {
    // X is column 2, so the three series from column 1 on are columns 1, 3 and 4.
    TextImportOptions o = NoDialog(TextColumns, 2, 1, 3);
    int first = 0;
    const ImportRequest r = Import("1 2 3 4\n5 6 7 8\n", o, 0, first);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(Values(Set(first).Y), (V{1, 5}));
    EXPECT_EQ(Values(Set(first + 1).Y), (V{3, 7}));
    EXPECT_EQ(Values(Set(first + 2).Y), (V{4, 8}));
    EXPECT_EQ(Values(Set(first + 2).X), (V{2, 6}));
    app_.reset();
  }
  {
    // y before x: the second series is the row after y, read again from the start.
    TextImportOptions o = NoDialog(TextRows, 3, 1, 2);
    // The flag makes the 1 a lower bound for the header lines, so rows are counted after Kopf: row
    // 3 is 5 6 and row 1 is 1 2.
    o.commentLines = static_cast<int32_t>(TextCommentMinimum | 1);
    int first = 0;
    const ImportRequest r = Import("Kopf\n1 2\n3 4\n5 6\n", o, 0, first);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(Values(Set(first).X), (V{5, 6}));
    EXPECT_EQ(Values(Set(first).Y), (V{1, 2}));
    EXPECT_EQ(Values(Set(first + 1).Y), (V{3, 4}));
    // "Kopf" names no rows 1 and 3: the comment tells the rows.
    EXPECT_STREQ(Set(first + 1).comment, "(messung.txt, X, Y = Datenzeile 3, 2)");
    app_.reset();
  }
  {
    // Four series from row 2 need rows 2 to 5. The text ends at row 3, so two sets are made and
    // two rows are reported missing.
    TextImportOptions o = NoDialog(TextRows, 1, 2, 4);
    int first = 0;
    const ImportRequest r = Import("1 2\n3 4\n5 6\n", o, 0, first);
    EXPECT_EQ(r.count, 2); // the sets read stay
    // Asserted, since the next check dereferences errorText, which must hold a text for that.
    ASSERT_TRUE(r.Failed());
    EXPECT_EQ(*r.errorText, "Nicht genügend Daten gefunden: 2 Reihen fehlen!");
    app_.reset();
  }
}

TEST_F(ClientTextImport, SeriesWithOkForAllAndTheMatrixQuestion) {
  platform::ScriptedPrompter prompts;
  prompts.AnswerMessageBox(platform::IDNO, "3D-Datensatz konstruieren?");
  TextImportOptions o;
  o.layout = TextMatrix;
  int first = 0;
  // "Ok für a&lle" chosen earlier in the series: no dialog, but it counts as shown.
  const ImportRequest r = Import("1 2 3\n4 5 6\n", o, kImportSeries | kImportAllChosen, first);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(Values(Set(first).Z), (V{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Set(first).X.Data(), nullptr);
  EXPECT_EQ(Set(first).Y.Data(), nullptr);
}

TEST_F(ClientTextImport, FreeOrderAndTriples) {
  platform::ScriptedPrompter prompts;
  prompts.AnswerMessageBox(platform::IDNO, "Koordinatenliste(n)");
  {
    TextImportOptions o = NoDialog(TextFree, 1, 0, 1);
    int first = 0;
    const ImportRequest r = Import("1 2 3\n4\n", o, 0, first);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(Values(Set(first).Y), (V{1, 2, 3, 4}));
    app_.reset();
  }
  TextImportOptions o = NoDialog(TextTripleColumns, 1, 2, 2);
  o.z = 3;
  int first = 0;
  const ImportRequest r = Import("0 0 1 5\n1 0 2 6\n", o, 0, first);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(Values(Set(first + 1).Z), (V{5, 6}));
  EXPECT_EQ(Set(first + 1).X.Data(), Set(first).X.Data());
}

TEST_F(ClientTextImport, CancelledDialogLeavesNoSetAndNoMessage) {
  platform::ScriptedPrompter prompts;
  DialogScript script({[](TextInDialog &d) { uitest::Click(d, platform::IDCANCEL); }});
  TextImportOptions o;
  int first = 0;
  const ImportRequest r = Import("1 2\n", o, 0, first, &script.owner);
  // next counts the steps used, so 1 shows that the dialog did open and was answered.
  EXPECT_EQ(script.next, 1u);
  EXPECT_EQ(r.target, kImportCancelled);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(static_cast<int>(Client()->DataSetCount()), first);
}

TEST_F(ClientTextImport, OkForAllIsOfferedInASeriesAndRemembered) {
  platform::ScriptedPrompter prompts;
  DialogScript script({[](TextInDialog &d) {
    EXPECT_TRUE(d.GetControl(kTextInOkForAllId)->IsEnabled());
    uitest::Click(d, kTextInOkForAllId);
  }});
  TextImportOptions o;
  o.z = 7;
  int first = 0;
  const ImportRequest r = Import("1 2\n3 4\n", o, kImportSeries, first, &script.owner);
  EXPECT_EQ(script.next, 1u);
  EXPECT_FALSE(r.Failed());
  // The choice returns in the request's options, where the next import of a series can hand it in
  // again, as the matrix test above does.
  EXPECT_TRUE(r.options & kImportAllChosen);
  EXPECT_EQ(Values(Client()->DataSet(first)->Y), (V{2, 4}));
  EXPECT_EQ(ClientTextImportOptions().z, 7); // a shown dialog's result is remembered too
  EXPECT_TRUE(o.flags & TextOkForAll);
}

TEST_F(ClientTextImport, AWindows1252HeaderNamesInUtf8) {
  TextImportOptions o = NoDialog(TextColumns, 1, 2, 1);
  int first = 0;
  // \xB5 is the micro sign in Windows-1252, a single byte that would be invalid UTF-8 here. The
  // escape ends at V because that is no hex digit.
  const ImportRequest r = Import("Zeit;Spannung/\xB5V\n0;1\n", o, 0, first);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(std::string(Set(first).comment).rfind("Spannung/µV vs. Zeit", 0), 0u)
      << Set(first).comment;
}

// A header written as a comment names the columns after its marker; the marker names none.
TEST_F(ClientTextImport, ACommentMarkerBeforeTheHeaderIsNoColumnName) {
  const struct {
    const char *text;
    const char *name;
  } cases[] = {
      {"# x y\n1 2\n3 4\n", "y vs. x"},
      {"#x y\n1 2\n3 4\n", "y vs. x"},
      {"  %  t\tU\n1\t2\n3\t4\n", "U vs. t"},
      {"// t;U\n1;2\n3;4\n", "U vs. t"},
      {"x y\n1 2\n3 4\n", "y vs. x"},
  };
  for (const auto &c : cases) {
    TextImportOptions o = NoDialog(TextColumns, 1, 2, 1);
    int first = 0;
    const ImportRequest r = Import(c.text, o, 0, first);
    EXPECT_FALSE(r.Failed()) << c.text;
    EXPECT_EQ(std::string(Set(first).comment).rfind(c.name, 0), 0u)
        << c.text << " gave " << Set(first).comment;
    EXPECT_EQ(Values(Set(first).Y), (V{2, 4})) << c.text;
    app_.reset();
  }
  // Numbers behind the marker are data commented out, not names.
  TextImportOptions o = NoDialog(TextColumns, 1, 2, 1);
  o.commentLines = static_cast<int32_t>(TextCommentMinimum | 1);
  int first = 0;
  const ImportRequest r = Import("# 7 8\n1 2\n3 4\n", o, 0, first);
  EXPECT_FALSE(r.Failed());
  EXPECT_NE(std::string(Set(first).comment).find("X, Y = Spalte 1, 2"), std::string::npos)
      << Set(first).comment;
}

// A header line longer than any line may be is refused by its number, after reading no more of
// it than that bound (a sparse file makes the line without writing it).
TEST_F(ClientTextImport, AnOverlongHeaderLineIsRefusedByItsNumber) {
  Start();
  path_ = (dir_ / "kopf.txt").string();
  const int fd = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const off_t end = 8 + off_t{AsciiFile::kLongestLine} + 1;
  ASSERT_EQ(::pwrite(fd, "# Kopf\nt", 8, 0), 8);
  ASSERT_EQ(::pwrite(fd, "\n1 2\n3 4\n", 10, end), 10);
  ::close(fd);
  TextImportOptions o = NoDialog(TextColumns, 1, 2, 1);
  // Counts the overlong line as a header line, so it is met while reading the header, not the
  // data.
  o.commentLines = 2;
  int first = 0;
  const ImportRequest r = ImportFile(o, 0, first);
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.errorText, "Zeile 2 enthält mehr als 268435456 Zeichen!");
  EXPECT_EQ(static_cast<int>(Client()->DataSetCount()), first);
}
