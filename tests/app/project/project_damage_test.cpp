// Projects that are damaged, older or newer than this program, the crash save, the closing
// question and a save that meets a full disk.

#include "project_fixture.h"

#include "app/project/project_writer.h"
#include "base/array/arry.h"
#include "support/child_limits.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace projtest;
using namespace platform;

namespace {

// A file that cannot be opened gives an empty string here, not a test failure, so a vanished file
// shows up as a difference when the bytes are compared.
std::string FileBytes(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both ends are included, so the last value is first + n - 1: Doubles(3, 1) holds 1, 2, 3.
Arry Doubles(uint32_t n, double first) {
  Arry a(ArrDouble, n);
  a.FillLinear(first, first + n - 1);
  return a;
}

// Overwrites bytes of the entry with directory index `entry`, at offset into its data.
void Patch(const std::string &file, uint32_t entry, uint32_t offset,
           std::vector<unsigned char> bytes) {
  // The bytes are replaced in place, so directory and entry sizes stay as they were and just the
  // content becomes wrong. A failed ASSERT leaves this helper but not the calling test, which goes
  // on with the file as it then is.
  XtdDataFile xdf;
  ASSERT_EQ(xdf.Open(file.c_str(), true), nullptr);
  ASSERT_GE(xdf.Seek(xdf.Entry(entry).offset + offset), 0);
  ASSERT_EQ(xdf.WriteCode(bytes.data(), bytes.size()), 0);
  xdf.Close(false);
}

// Answers directory indexes in file order, ready to be passed to Patch. An unreadable file gives
// an empty list, which is why callers check the size before they index into it.
std::vector<uint32_t> IndexesOf(const std::string &file, int type) {
  std::vector<uint32_t> out;
  XtdDataFile xdf;
  if (xdf.Open(file.c_str(), false))
    return out;
  // LastEntry() is itself a valid index, hence <=. The first free slot ends the scan earlier.
  for (uint32_t i = 0; i <= xdf.LastEntry(); ++i) {
    if (xdf.Entry(i).type == XDF_FREE)
      break;
    if (xdf.Entry(i).type == type)
      out.push_back(i);
  }
  xdf.Close(false);
  return out;
}

// A record entry without size prefix, as the project writer makes its header and records.
bool WriteRaw(XtdDataFile &xdf, uint16_t type, uint16_t aux, const unsigned char *bytes,
              uint32_t size) {
  // The writer answers an error text, and null stands for success.
  return WriteRecordEntry(xdf, type, aux, bytes, size) == nullptr;
}

// The tests write the header before anything else, which makes it directory entry 0, the one that
// Patch addresses for header fields.
bool WriteHeader(XtdDataFile &xdf, const ProjectHeader &h) {
  unsigned char bytes[ProjectHeader::kSize];
  h.Write(bytes);
  return WriteRaw(xdf, XDF_APP_PROJECT, 0, bytes, sizeof bytes);
}

// Low byte first, as the file stores its numbers: U16(0x1234) gives 0x34, 0x12.
std::vector<unsigned char> U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
std::vector<unsigned char> U32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Shares the scene from which the damage tests start: SaveBase writes an intact project, the tests
// change a copy or the file itself, and Notes tells how many of its windows survived an open.
class ProjectDamageTest : public ProjectTest {
protected:
  int Notes() {
    int n = 0;
    // The cast is null for a child of another class, so the comparison adds 1 for a note window
    // and 0 otherwise.
    Client()->ForEachChild([&](DMDIChild &w) { n += dynamic_cast<NoteWindow *>(&w) != nullptr; });
    return n;
  }
  // Data set 0 and two note windows, saved as base.qpr.
  std::string SaveBase() {
    Brelix &c = *Client();
    c.DataSet(0)->Y = Doubles(3, 1);
    for (const char *text : {"eins", "zwei"}) {
      auto *w = new NoteWindow(&c, &c.windowIds.fit, "Notiz");
      w->note = text;
      EXPECT_TRUE(w->CreateShown(200, 150, 0));
    }
    const std::string file = PathOf("base.qpr");
    // Saving also attaches the session to base.qpr. Later steps rely on it: saving with a null
    // name, the caption of the closing question and the name of the crash file.
    EXPECT_TRUE(c.SaveProject(file.c_str(), 0));
    return file;
  }
};

} // namespace

// For each case the intact project is opened first, then a patched copy. The open has to fail with
// the expected message, leave the expected number of notes and detach the session from its
// project.
TEST_F(ProjectDamageTest, DamagedProjectsGiveTheirMessageAndKeepWhatWasRead) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  // One record per note window, in file order. Patching records[1] therefore damages the second
  // window while the first can still be read.
  const auto records = IndexesOf(base, XDF_APP_VIEW);
  const auto sets = IndexesOf(base, XDF_APP_DATASET);
  ASSERT_EQ(records.size(), 2u);
  ASSERT_EQ(sets.size(), 1u);
  const std::string unknown = DataFile::ErrorText(DFE_UNKNOWN_TYPE);
  struct Case {
    const char *what;
    std::vector<std::tuple<uint32_t, uint32_t, std::vector<unsigned char>>> patches;
    std::string message;
    int notesAfter; // -1: the open windows stay as they were
  };
  // Patches are {entry, offset, bytes}. In the header, offset 52 + 2 * k is the window count of
  // slot k, so 52 + 10 is slot 5 (fit windows) and 52 + 18 is slot 9, the first after slots 0 to
  // 8. In a window record, offset 4 is the kind and 6 the id. The last number shows how far the
  // load came: -1 if the header was refused before the open scene was closed, 0 if no window had
  // been built yet, 1 if the first note was read and the second refused.
  const std::vector<Case> cases = {
      {"header tag", {{0, 0, U16(0x1234)}}, unknown, -1},
      {"record tag", {{records[1], 0, U16(0)}}, unknown, 1},
      {"record kind other than its slot", {{records[1], 4, U16(8)}}, unknown, 1},
      {"record id outside its kind", {{records[1], 6, U16(6000)}}, unknown, 1},
      {"optics window",
       {{0, 52 + 10, U16(1)},
        {0, 52 + 12, U16(1)},
        {records[1], 4, U16(4)},
        {records[1], 6, U16(0)}},
       "In Orvalis sind keine Optik-Funktionen verfügbar!",
       1},
      {"data-set index of a million", {{sets[0], 4, U32(1000000)}}, "Zu viele Datensätze!", 0},
      {"data-set index beyond what the file holds", {{sets[0], 4, U32(999999)}}, unknown, 0},
      {"repeated window id", {{records[0], 6, U16(7)}, {records[1], 6, U16(7)}}, unknown, 1},
      {"more fit windows than fit ids", {{0, 52 + 10, U16(5001)}}, unknown, 0},
      {"a window in a slot after the nine kinds",
       {{0, 16, U32(kProjectKinds | 1u << 9)}, {0, 52 + 18, U16(1)}},
       unknown,
       0},
  };
  for (const Case &k : cases) {
    const std::string file = PathOf("damaged.qpr");
    // Overwriting the copy drops the patches of the previous case, so damage does not add up.
    std::filesystem::copy_file(base, file, std::filesystem::copy_options::overwrite_existing);
    for (const auto &[entry, offset, bytes] : k.patches)
      Patch(file, entry, offset, bytes);
    // The saved scene is open and attached.
    MarkAllSaved();
    // Two open notes are needed beforehand, or a load that wrongly keeps or closes the old scene
    // would not be noticed.
    ASSERT_TRUE(c.OpenProject(base.c_str(), false)) << k.what;
    ASSERT_EQ(Notes(), 2) << k.what;
    c.recentProjects.Clean([](const std::string &) { return true; });
    Prompts().AnswerMessageBox(IDOK, k.message);
    EXPECT_FALSE(c.OpenProject(file.c_str(), false)) << k.what;
    EXPECT_EQ(Notes(), k.notesAfter < 0 ? 2 : k.notesAfter) << k.what;
    EXPECT_FALSE(c.ProjectLoaded()) << k.what;
    EXPECT_FALSE(c.StateBroadcast(1, kProjectKinds)) << k.what;
    // Index 0 is the front of the list: a damaged project is still entered there, unlike a file
    // that holds no project, for which a later test expects -1.
    EXPECT_EQ(c.recentProjects.Find(file.c_str()), 0) << k.what;
    // The loading state has to end on the failure path too, since CrashSave writes nothing while a
    // project loads.
    EXPECT_FALSE(c.ProjectLoading()) << k.what;
  }
}

// A header that counts windows by the thousand, with as many records: read at once, not
// built window by window.
TEST_F(ProjectDamageTest, ThousandsOfWindowsOfOneKindEndAtOnceWithTheDamageMessage) {
  Brelix &c = *Client();
  const std::string file = PathOf("fenster.qpr");
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(file.c_str(), kProjectStamp, ""), nullptr);
    ProjectHeader h;
    h.flags = 0;
    h.windowCounts[7] = 8000; // editors
    ASSERT_TRUE(WriteHeader(xdf, h));
    for (int k = 0; k < 8000; ++k) {
      ProjectWindowRecord r;
      r.kind = static_cast<uint16_t>(WindowKind::Editor);
      // The ids start again after 100 records, so record 100 carries the id of record 0. Besides
      // the large count the file thus holds repeated ids.
      r.idOffset = static_cast<uint16_t>(k % 100);
      r.width = r.height = 100;
      unsigned char record[ProjectWindowRecord::kSize];
      r.Write(record);
      ASSERT_TRUE(WriteRaw(xdf, XDF_APP_VIEW, r.kind, record, sizeof record));
    }
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  MarkAllSaved();
  // The limit is 200 << 20 = 209715200 bytes, so building thousands of editors before noticing the
  // damage would show. The lambda folds its checks into one result: the open failed, no window is
  // left, and the scripted message was really shown.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), [&] {
    Prompts().AnswerMessageBox(IDOK, DataFile::ErrorText(DFE_UNKNOWN_TYPE));
    const bool opened = c.OpenProject(file.c_str(), false);
    int windows = 0;
    c.ForEachChild([&](DMDIChild &) { ++windows; });
    return !opened && windows == 0 && Prompts().PendingAnswers() == 0;
  });
}

// A stored data-set index makes every data set up to it: from any file as many as a session
// commonly holds, beyond that only as far as the file's bytes back them. A tiny file with the
// highest index ends at once with the damage message instead of making a million data sets.
TEST_F(ProjectDamageTest, DataSetIndexesAreBoundByWhatTheFileHolds) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  const auto sets = IndexesOf(base, XDF_APP_DATASET);
  ASSERT_EQ(sets.size(), 1u);
  // One data set of 700000 values that do not compress: a file of 5.6 MB backs 25000 sets.
  c.DataSet(0)->Y = Doubles(700000, 1);
  // The ramp is overwritten in place with scattered values. The multiplication wraps modulo 2^32,
  // which is well defined for unsigned numbers, and gives the same file on each run.
  double *y = reinterpret_cast<double *>(c.DataSet(0)->Y.Data());
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < 700000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    y[i] = seed * 1e-3;
  }
  const std::string big = PathOf("gross.qpr");
  ASSERT_TRUE(c.SaveProject(big.c_str(), 0));
  // These two checks keep the cases meaningful. At 222 bytes a data set, index 20000 needs 20001 *
  // 222 = 4440222 bytes, which the big file exceeds. The base file stays below 10000 * 222 =
  // 2220000, so it cannot back its highest accepted index by size.
  ASSERT_GT(std::filesystem::file_size(big), 20001u * 222);
  ASSERT_LT(std::filesystem::file_size(base), 10000u * 222);
  struct Case {
    const std::string *file;
    uint32_t index;
    bool opens;
  };
  // Index 9999 means 10000 data sets, the number granted to any file. Index 10000 needs one more,
  // and the small file is refused while the big one may go on to 20000.
  const Case cases[] = {{&base, 9999, true}, {&base, 10000, false}, {&base, 999999, false},
                        {&big, 20000, true}};
  for (const Case &k : cases) {
    const std::string file = PathOf("index.qpr");
    std::filesystem::copy_file(*k.file, file, std::filesystem::copy_options::overwrite_existing);
    // The entry is looked up in the copy, as its directory index may differ between the two source
    // files. Offset 4 of a data-set entry is the stored index.
    Patch(file, IndexesOf(file, XDF_APP_DATASET)[0], 4, U32(k.index));
    MarkAllSaved();
    // Starting from a new project gives a known count of three data sets, the number expected
    // below after a refused load.
    ASSERT_TRUE(c.OpenProject("", false));
    SCOPED_TRACE(k.index);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(200u << 20), [&] {
      if (!k.opens)
        Prompts().AnswerMessageBox(IDOK, DataFile::ErrorText(DFE_UNKNOWN_TYPE));
      const bool opened = c.OpenProject(file.c_str(), false);
      const uint32_t count = c.DataSetCount();
      // Success needs both: the sets up to the index exist, and the stored values arrived at that
      // index and not at their old place 0.
      const bool read = opened && count == k.index + 1 && c.DataSet(k.index)->Y.Count() > 0;
      return opened == k.opens && Prompts().PendingAnswers() == 0 && (k.opens ? read : count == 3);
    });
  }
}

TEST_F(ProjectDamageTest, AFileWithoutAProjectKeepsTheWindowsButDetaches) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  const std::string data = PathOf("daten.xdf");
  {
    // A sound data file with one data set but no project header, so the open fails for lack of a
    // project and not because of damage.
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(data.c_str(), 0, ""), nullptr);
    ASSERT_EQ(c.WriteDataSetEntry(xdf, 0), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  // Without this mark there would be no closing question, and the caption check below would find
  // no dialog.
  c.SetModified(true);
  // Unsaved data: the closing question is answered "&Nein".
  DialogAnswer answer([](HDialog &d) { d.SendMessage(WM_COMMAND, 1287, 0); });
  Prompts().AnswerMessageBox(IDOK, "Die Datei enthält kein Orvalis-Projekt!");
  EXPECT_FALSE(c.OpenProject(data.c_str(), false));
  ASSERT_EQ(answer.captions.size(), 1u);
  EXPECT_EQ(answer.captions[0], "Projekt base.qpr");
  // The refusal comes before the scene is closed, so both notes stay although the session no
  // longer belongs to base.qpr.
  EXPECT_EQ(Notes(), 2);
  EXPECT_FALSE(c.ProjectLoaded());
  EXPECT_FALSE(c.StateBroadcast(1, kProjectKinds));
  EXPECT_EQ(c.recentProjects.Find(data.c_str()), -1);
}

TEST_F(ProjectDamageTest, ReopeningTheOwnFileAsksOnlyWhetherToLoseTheChanges) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  // The number of values tells which state is in memory: 5 for this unsaved change, 3 for what
  // SaveBase wrote to the file.
  c.DataSet(0)->Y = Doubles(5, 10);
  c.SetDataSetModified(0, true);
  Prompts().AnswerMessageBox(IDNO, "unter Verlust aller Änderungen erneut geöffnet");
  EXPECT_FALSE(c.OpenProject(base.c_str(), false));
  EXPECT_EQ(c.DataSet(0)->Y.Count(), 5u);
  Prompts().AnswerMessageBox(IDYES, "unter Verlust aller Änderungen erneut geöffnet");
  EXPECT_TRUE(c.OpenProject(base.c_str(), false));
  EXPECT_EQ(c.DataSet(0)->Y.Count(), 3u);
}

TEST_F(ProjectDamageTest, ANewerFormatIsOpenedOnlyWhenTheUserAgrees) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  // The session is detached from base.qpr first. Otherwise the open below would count as reopening
  // the own file, and the two notes would already be there.
  ASSERT_TRUE(c.OpenProject("", false));
  {
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Open(base.c_str(), true), nullptr);
    // Just the stamp changes and the entries stay as they were, so both notes can be read once the
    // person agrees.
    xdf.SetContentStamp(0x50726A02);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  Prompts().AnswerMessageBox(IDNO, "mit einer neueren Programmversion");
  EXPECT_FALSE(c.OpenProject(base.c_str(), false));
  EXPECT_EQ(Notes(), 0);
  Prompts().AnswerMessageBox(IDYES, "mit einer neueren Programmversion");
  EXPECT_TRUE(c.OpenProject(base.c_str(), false));
  EXPECT_EQ(Notes(), 2);
}

TEST_F(ProjectDamageTest, AnOlderProjectOpensConverted) {
  Brelix &c = *Client();
  c.DataSet(1)->Y = Doubles(2, 1);
  c.DataSet(1)->symbol = 6;
  const std::string file = PathOf("alt.qpr");
  {
    // Header version 1: palette, no tool-button records, no layer names.
    XtdDataFile xdf;
    ASSERT_EQ(xdf.Create(file.c_str(), kProjectStamp, ""), nullptr);
    ProjectHeader h;
    h.version = 1;
    h.flags = 0;
    h.dataSetCount = 1;
    h.lastDataSet = 1;
    // Counters are distances from the first number of their kind: 7 becomes data view 107 below.
    h.counters[0] = 7;
    h.palette[0] = 0x123456;
    h.toolButtons = 1;
    h.layerNamesMark = kLayerNamesMark;
    h.currentDataSet = 1;
    ASSERT_TRUE(WriteHeader(xdf, h));
    // Written straight after the header, this data set becomes directory entry 1, the entry
    // patched below.
    ASSERT_EQ(c.WriteDataSetEntry(xdf, 1), nullptr);
    NewStr button;
    // In this format a button is a plain list of strings, first the label, then the command line.
    button.AddEntry("Knopf");
    button.AddEntry("PRINT(1)");
    ASSERT_EQ(xdf.WriteStrings(button, 0), nullptr);
    // The first 32 bytes are the name of layer 1, here "X"; the rest is zero. The header announces
    // the names too, yet a version 1 project must not take them over, so layer 1 is expected to
    // stay unnamed.
    const unsigned char names[288] = {'X'};
    ASSERT_EQ(xdf.WriteBlob(XDF_LAYER_NAMES, names, sizeof names, 0), nullptr);
    ASSERT_EQ(xdf.Close(true), nullptr);
  }
  // The stored layout in the first format: its version word is no known one.
  Patch(file, 1, 44 + 12, U16(1));
  // Emptied in memory so that the two values found after the open can only come from the file.
  c.DataSet(1)->Y.Clear();
  MarkAllSaved();
  // The file was put together by hand and not by SaveProject, so its button command needs consent.
  Prompts().AnswerMessageBox(IDYES, "Befehle zulassen?");
  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  EXPECT_EQ(c.windowIds.dataView, 107);
  EXPECT_EQ(c.palette.colors[0], 0x123456u);
  EXPECT_EQ(c.ActiveDataSet(), 1);
  const BrelixData &set = *c.DataSet(1);
  EXPECT_EQ(set.Y.Count(), 2u);
  // The old layout is converted while it is read: the version is the current one afterwards, and
  // the symbol chosen before writing is kept.
  EXPECT_EQ(set.version, kLayoutVersion);
  EXPECT_EQ(set.symbol, 6);
  EXPECT_EQ(set.steepestSlope, 9000);
  const UserToolEntry *b = c.toolButtons.list.Find(kToolButtonBase);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->commandLine, "PRINT(1)");
  EXPECT_EQ(b->Label().substr(0, 5), "Knopf");
  EXPECT_EQ(c.layers.Name(1), "");
}

TEST_F(ProjectDamageTest, RestoredCountersStayInTheirRanges) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  Patch(base, 0, 20, U32(99999));       // data views
  Patch(base, 0, 24, U32(0xFFFFFFFBu)); // plots: -5
  // The counters start at offset 20 with 4 bytes each, so 40 is number 5. This value is accepted:
  // 10302 + 4999 = 15301. The 99999 for data views is out of range and falls back to 100.
  Patch(base, 0, 40, U32(4999));        // fit windows, still in range
  MarkAllSaved();
  ASSERT_TRUE(c.OpenProject(base.c_str(), false));
  EXPECT_EQ(c.windowIds.dataView, 100);
  EXPECT_EQ(c.windowIds.plot, 15312);
  EXPECT_EQ(c.windowIds.fit, 15301);
}

TEST_F(ProjectDamageTest, CrashSaveWritesBesideTheProjectOnlyWhenSomethingIsUnsaved) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  // SaveBase left nothing unsaved, so the call just says so and answers false.
  Prompts().AnswerMessageBox(IDOK, "Es sind keine ungesicherten Daten vorhanden.");
  EXPECT_FALSE(c.CrashSave());
  c.DataSet(2)->Y = Doubles(2, 4);
  c.SetDataSetModified(2, true);
  // The crash file lies beside the project, with ".~" put before the extension, so the project
  // itself is not overwritten.
  const std::string crash = PathOf("base.~.qpr");
  Prompts().AnswerMessageBox(IDOK, crash);
  EXPECT_TRUE(c.CrashSave());
  ASSERT_TRUE(std::filesystem::exists(crash));
  EXPECT_EQ(c.recentProjects.Find(crash.c_str()), 0);
  // The crash file is a whole project.
  MarkAllSaved();
  ASSERT_TRUE(c.OpenProject(crash.c_str(), false));
  EXPECT_EQ(c.DataSet(2)->Y.Count(), 2u);
  EXPECT_EQ(Notes(), 2);

  // While a project loads nothing is written.
  WindowKindEntry e;
  e.kind = WindowKind::Fit;
  // This reader stands in for that of the fit windows, so CrashSave is called in the middle of a
  // load. Its null answer then makes the load fail, which brings the two messages scripted below.
  e.readRecord = [&](MdiClient &, const ProjectWindowRecord &, xdfile &) -> DMDIChild * {
    EXPECT_FALSE(c.CrashSave());
    return nullptr;
  };
  RegisterWindowKind(std::move(e));
  // Removed first, so that finding no file at the end proves the nested call wrote none.
  std::filesystem::remove(crash);
  MarkAllSaved();
  Prompts().AnswerMessageBox(IDOK, "Möglicherweise steht nicht ausreichend Speicher");
  Prompts().AnswerMessageBox(IDOK, "konnte nicht geöffnet werden");
  EXPECT_FALSE(c.OpenProject(base.c_str(), false));
  EXPECT_FALSE(std::filesystem::exists(crash));
}

TEST_F(ProjectDamageTest, ASaveThatFailsKeepsTheOldProject) {
  Brelix &c = *Client();
  const std::string base = SaveBase();
  const std::string before = FileBytes(base);
  // These values take 1600000 bytes uncompressed, against 4096 bytes of room beyond the old file
  // size.
  c.DataSet(1)->Y = Doubles(200000, 1);
  c.SetDataSetModified(1, true);
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(static_cast<long long>(before.size()) + 4096), [&] {
    Prompts().AnswerMessageBox(IDOK);
    return !c.SaveProject(nullptr, 0);
  });
  // Compared byte for byte: the old project must stay untouched until its replacement has been
  // written in full.
  EXPECT_EQ(FileBytes(base), before);
}

TEST_F(ProjectDamageTest, HiddenWindowsAreSavedOnlyAfterAQuestion) {
  Brelix &c = *Client();
  auto *w = new NoteWindow(&c, &c.windowIds.fit, "Rechnet");
  ASSERT_TRUE(w->CreateShown(200, 150, 0));
  w->SetStateBits(DMDIChild::Hidden, true);
  const std::string file = PathOf("versteckt.qpr");
  Prompts().AnswerMessageBox(IDNO, "Unsichtbare Fenster");
  EXPECT_FALSE(c.SaveProject(file.c_str(), 0));
  // Answering "Nein" ends the save before a file appears under the name, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(file));
  Prompts().AnswerMessageBox(IDYES, "Unsichtbare Fenster");
  EXPECT_TRUE(c.SaveProject(file.c_str(), 0));
  EXPECT_TRUE(std::filesystem::exists(file));
}
