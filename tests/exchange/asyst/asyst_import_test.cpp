// Asyst and curve files into the client's data sets: the modes of the Asyst import, the field
// choice, the question about an old Z, and the naming from the file.

#include "app/client/client_fixture.h"

#include "app/client/import_request.h"
#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/asyst/asyst_import.h"
#include "ui/dialog/modal_script.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/res/cmnt_resources.h"
#include "ui/support/ui_fixture.h"

#include "base/datafile/support/temp_dir.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Makes a one-dimensional array of doubles; Of is the way back.
Arry Values(std::vector<double> v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  std::memcpy(a.Data(), v.data(), v.size() * 8);
  return a;
}

std::vector<double> Of(const Arry &a) {
  std::vector<double> v(a.Rank() ? a.Count() : 0);
  if (!v.empty())
    std::memcpy(v.data(), a.Data(), v.size() * 8);
  return v;
}

// The assertions need a void function and leave only this helper, so after a failure the calling
// test still runs on.
void WriteAsyst(const std::string &name, const char *comment,
                const std::vector<std::vector<double>> &fields) {
  AsystDataFile f;
  ASSERT_EQ(f.Create(name.c_str()), nullptr);
  f.InitHeader(2);
  ASSERT_EQ(f.WriteComment(0, comment), nullptr);
  std::vector<Arry> arrays;
  for (const auto &v : fields)
    arrays.push_back(Values(v));
  // Pointers are taken only once arrays is complete, since a growing vector moves its elements and
  // would leave earlier pointers dangling.
  std::vector<const Arry *> list;
  for (const Arry &a : arrays)
    list.push_back(&a);
  ASSERT_EQ(f.WriteFields(static_cast<int>(list.size()), list.data()), nullptr);
  ASSERT_EQ(f.Close(true), nullptr);
}

// Starts the client with data set 0 as the only one and runs imports into it. The request is a
// member, so that a test can look at what the import left in it.
class AsystImportTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Client()->DeleteDataSets(1, Client()->DataSetCount() - 1);
  }
  void TearDown() override {
    // The chooser is kept outside the fixture and may hold a lambda that refers to a test's local
    // variables, so it must go before the next test.
    SetAsystFieldChooser(nullptr);
    ClientTest::TearDown();
  }
  // Imports the file through an open handle into set 0; the request's error text or "(null)".
  std::string Import(const std::string &name, bool curve = false) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    EXPECT_GT(fd, 0);
    // Tests import several times with one request; resetting it keeps the advanced target of the
    // last import from sending the next one to another set.
    request.Init(0);
    request.target = 0;
    request.fileName = name.c_str();
    const char *err =
        curve ? Client()->ImportCurveFile(fd, request) : Client()->ImportAsystFile(fd, request);
    // The handle comes back open.
    EXPECT_GE(::lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
    return err ? err : "(null)";
  }
  BrelixData &Set0() { return *Client()->DataSet(0); }

  TempDir dir;
  ImportRequest request;
  uitest::Prompts prompts;
};

} // namespace

TEST_F(AsystImportTest, TwoFieldsBecomeXAndYNamedFromTheFirstComment) {
  const std::string name = dir.File("zwei.dat");
  WriteAsyst(name, "Messung vom Montag", {{1, 2, 3}, {10, 20, 30}});
  EXPECT_EQ(Import(name), "(null)");
  EXPECT_EQ(Of(Set0().X), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Of(Set0().Y), (std::vector<double>{10, 20, 30}));
  EXPECT_STREQ(Set0().comment, "Messung vom Montag");
  EXPECT_EQ(Set0().fileName, name);
  EXPECT_TRUE(Set0().flags & DsNewlyLoaded);
  EXPECT_FALSE(Set0().flags & DsModified);
  // The request came in with target 0 and leaves pointing behind the one set that was filled.
  EXPECT_EQ(request.target, 1);
  EXPECT_EQ(request.count, 1);
}

TEST_F(AsystImportTest, TheChosenFieldStartsXYAndZ) {
  const std::string name = dir.File("vier.dat");
  // The fields differ in length and values, so each array shows which field it came from. Choice 1
  // leaves out field 0 and gives fields 1, 2 and 3 to X, Y and Z.
  WriteAsyst(name, "Vier", {{0}, {1, 2}, {3, 4}, {5, 6, 7, 8}});
  int asked = 0;
  SetAsystFieldChooser([&](Window *, int fields) {
    asked = fields;
    return 1;
  });
  EXPECT_EQ(Import(name), "(null)");
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(Of(Set0().X), (std::vector<double>{1, 2}));
  EXPECT_EQ(Of(Set0().Y), (std::vector<double>{3, 4}));
  EXPECT_EQ(Of(Set0().Z), (std::vector<double>{5, 6, 7, 8}));
  // Cancelling the choice stores nothing but still names the target.
  SetAsystFieldChooser([](Window *, int) { return -1; });
  // A marker value that no field contains: it survives only if the cancelled import leaves X
  // alone.
  Set0().X = Values({42});
  EXPECT_EQ(Import(name), "(null)");
  EXPECT_EQ(Of(Set0().X), (std::vector<double>{42}));
  EXPECT_STREQ(Set0().comment, "Vier");
}

TEST_F(AsystImportTest, AnOldZGoesOnlyWhenTheUserAgrees) {
  const std::string name = dir.File("xy.dat");
  WriteAsyst(name, "XY", {{1, 2}, {3, 4}});
  Set0().Z = Values({9, 9, 9, 9});
  Set0().noZ = 0;
  // Answers are queued before the import that asks. The question counts data sets from 1, so index
  // 0 appears as "Datensatz 1".
  prompts.AnswerMessageBox(IDCANCEL, "Bestehendes Z-Array von Datensatz 1 löschen?");
  EXPECT_EQ(Import(name), "Import abgebrochen!");
  // X is still empty after the refusal, so the question comes before any array is stored.
  EXPECT_TRUE(Set0().X.Count() == 0);
  prompts.AnswerMessageBox(IDYES, "Bestehendes Z-Array von Datensatz 1 löschen?");
  EXPECT_EQ(Import(name), "(null)");
  EXPECT_EQ(Set0().Z.Count(), 0u);
  EXPECT_EQ(Of(Set0().Y), (std::vector<double>{3, 4}));
}

TEST_F(AsystImportTest, TransmissionFilesScaleYAndTurnWavelengthsIntoEnergies) {
  // Field 0 holds the scale: element 1 the last wavelength, element 2 the first and the divisor.
  const std::vector<double> head = {0, 800, 400, 0, 0, 0, 0, 0};
  // Y is field 2 divided by 400: 200, 400, 800 become 0.5, 1, 2. The wavelengths run evenly from
  // 400 to 800 over the three points, and X is 1240 divided by 400, 600 and 800. Field 1 is not
  // used. One extension is in upper case, the other in lower case.
  for (const char *file : {"probe.TRN", "probe.rfl"}) {
    const std::string name = dir.File(file);
    WriteAsyst(name, "Transmission", {head, {1, 1, 1}, {200, 400, 800}});
    EXPECT_EQ(Import(name), "(null)") << file;
    EXPECT_EQ(Of(Set0().Y), (std::vector<double>{0.5, 1, 2})) << file;
    EXPECT_EQ(Of(Set0().X), (std::vector<double>{1240 / 400.0, 1240 / 600.0, 1240 / 800.0}))
        << file;
  }
  // Another extension reads field 1 as Y, and the third field becomes Z.
  const std::string plain = dir.File("probe.dat");
  WriteAsyst(plain, "Normal", {head, {1, 1, 1}, {200, 400, 800}});
  // With three fields the choice 0 makes the scale field X, so the same data now passes through
  // without scaling.
  SetAsystFieldChooser([](Window *, int) { return 0; });
  EXPECT_EQ(Import(plain), "(null)");
  EXPECT_EQ(Of(Set0().Y), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(Of(Set0().Z), (std::vector<double>{200, 400, 800}));
}

TEST_F(AsystImportTest, BadFilesKeepTheSetAndReportTheFileError) {
  const std::string name = dir.File("kaputt.dat");
  // 2048 bytes are more than the header needs, so the contents are refused and not the length.
  WriteAll(name, std::vector<unsigned char>(2048, 7));
  Set0().X = Values({5});
  EXPECT_EQ(Import(name), "Datei ist kein ASYST Data File");
  EXPECT_EQ(Of(Set0().X), (std::vector<double>{5}));
  const std::string one = dir.File("eins.dat");
  WriteAsyst(one, "Eins", {{1, 2}});
  // The file has an X but no field for Y. X keeps its 5, so nothing is stored until both have been
  // read.
  EXPECT_EQ(Import(one), DataFile::ErrorText(DFE_UNKNOWN_OBJECT));
  EXPECT_EQ(Of(Set0().X), (std::vector<double>{5}));
}

TEST_F(AsystImportTest, CurveFilesBecomeNamedSets) {
  std::vector<unsigned char> module(2220, 0);
  // Only seven of the eight characters are copied; the zero byte after them ends the name, which
  // the title shows as "Nordfel".
  std::memcpy(&module[12], "Nordfeld", 7);
  // Offsets such as 65 are not aligned for a float, hence the copy by bytes.
  auto putF32 = [&](size_t at, float v) { std::memcpy(&module[at], &v, 4); };
  module[61] = 60;
  module[63] = 100;
  putF32(65, 243.36f);
  putF32(69, 100);
  putF32(99, 38.25f);
  putF32(103, 9.5f);
  putF32(119, 285.5f);
  // The values sit 8 bytes apart, the last at 172 + 8 * 255 = 2212, inside the 2220 bytes. Value 8
  // is 0.125 * 8 = 1, which the check of X expects.
  for (int i = 0; i < 256; ++i)
    putF32(172 + 8 * i, 0.125f * i);
  const std::string name = dir.File("modul.dat");
  WriteAll(name, module);
  EXPECT_EQ(Import(name, true), "(null)");
  ASSERT_EQ(Set0().X.Count(), 256u);
  EXPECT_EQ(Of(Set0().X)[8], 1);
  // The name is longer than 79 characters and is cut.
  EXPECT_EQ(std::string(Set0().comment),
            std::string("Modul Nordfel.0, 60x100 Zellen x 243.4cm², 100mW/cm²\\nVoc=38.25V, "
                        "Isc=9.50A, P=285.5W, FF=78.6%, Eff=0.20%")
                .substr(0, 79));
  EXPECT_TRUE(Set0().flags & DsNewlyLoaded);
  const std::string junk = dir.File("junk.dat");
  // Longer than the valid file above, so it is not refused for being too short.
  WriteAll(junk, std::vector<unsigned char>(3000, 'x'));
  EXPECT_EQ(Import(junk, true), "Unbekanntes Dateiformat!");
  EXPECT_EQ(Set0().X.Count(), 256u);
}

TEST_F(AsystImportTest, ExportWritesTheChosenSetsWithTheEnteredComment) {
  Set0().X = Values({1, 2, 3});
  Set0().Y = Values({4, 5, 6});
  Set0().SetComment("Alter Kommentar");
  Client()->SetDataSetModified(0, true);
  ASSERT_TRUE(Client()->EnsureDataSets(1)); // set 2 has no X and is passed over
  Client()->DataSet(1)->Y = Values({7, 8});
  Client()->SetDataSetModified(1, true);
  const std::string name = dir.File("export.dat");
  prompts.AnswerSaveFile(FileDialogResult{dir.path.string(), {"export.dat"}, 2});
  prompts.AnswerMessageBox(IDOK, "Nicht alle Datensätze konnten geschrieben werden!");
  // The comment dialog runs inside the export: the script types the new comment.
  std::string preset;
  // ExportAsystSets does not return while the comment dialog is open, so a helper window has to
  // operate the dialog from inside its message loop.
  auto *script = new ProbeChild::View(nullptr, 1);
  script->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != uitest::kScriptMessage)
      return std::nullopt;
    for (Window *w : Client()->GetChildren())
      if (auto *d = dynamic_cast<CmntDialog *>(w); d && d->Exists()) {
        // The preset has to be read before typing replaces it.
        preset = GetDlgItemText(*d, kCmntFirstEditId);
        uitest::Type(*d, kCmntFirstEditId, "Neuer Kommentar");
        uitest::Click(*d, IDOK);
        return 0;
      }
    ADD_FAILURE() << "no comment dialog";
    // Without a dialog to click, ending the loop here lets the test fail instead of waiting
    // forever.
    Application::Current()->EndModalLoop(IDCANCEL);
    return 0;
  };
  script->Create();
  // The message is only queued here and is handled once the export runs a message loop, so it must
  // be posted before the call.
  script->PostMessage(uitest::kScriptMessage);
  Client()->ExportAsystSets({0, 1});
  EXPECT_EQ(preset, "Alter Kommentar");
  AsystDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  // X and Y of set 0 alone; the passed-over set adds no field and stays marked as modified.
  EXPECT_EQ(f.FieldCount(), 2);
  std::string line;
  ASSERT_EQ(f.ReadComment(0, line), nullptr);
  EXPECT_EQ(line, "Neuer Kommentar");
  ASSERT_EQ(f.ReadComment(1, line), nullptr);
  EXPECT_EQ(line, "(Exportiert aus Brelix/Win)");
  Arry y;
  ASSERT_EQ(f.ReadField(1, y), nullptr);
  EXPECT_EQ(Of(y), (std::vector<double>{4, 5, 6}));
  // Two sets were chosen: the comment of set 1 stays; the written set is saved.
  EXPECT_STREQ(Set0().comment, "Alter Kommentar");
  EXPECT_FALSE(Set0().flags & DsModified);
  EXPECT_TRUE(Client()->DataSet(1)->flags & DsModified);
}
