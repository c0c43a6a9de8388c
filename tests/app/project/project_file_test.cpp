// Project files: the bytes of a fixed scene, a whole scene saved, closed and reopened, older and
// newer projects, damaged ones, the crash save and saving over an existing project.

#include "project_fixture.h"

#include "app/cmdwin/cmd_frame.h"
#include "app/texts/edit_frame.h"
#include "app/texts/pdoc_frame.h"
#include "base/array/arry.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/symbol_table.h"
#include "support/child_limits.h"
#include "support/rename_counter.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace projtest;
using namespace platform;

namespace {

// Negative numbers go in as two's complement: -5 is stored as 0xFFFFFFFB.
void PutI32(unsigned char *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

Arry Doubles(uint32_t n, double first) {
  Arry a(ArrDouble, n);
  a.FillLinear(first, first + n - 1);
  return a;
}

std::string PlainText(FileEdit &e) {
  // Line ends at the end are dropped, so a closing paragraph break does not matter in comparisons.
  // Breaks inside the text stay.
  std::string t = e.StreamOut(SF_TEXT);
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
    t.pop_back();
  return t;
}

std::vector<double> Values(const Arry &a) {
  // An array of another type gives zeros of the same length, so a lost type shows up as wrong
  // values. The check for an empty vector keeps memcpy away from pointers that may be null.
  std::vector<double> v(a.Count());
  if (a.Type() == ArrDouble && !v.empty())
    std::memcpy(v.data(), a.Data(), 8 * v.size());
  return v;
}

// Adds what is needed to compare a scene before and after a save: note windows on a chosen layer,
// the list of those open, and their places.
class ProjectFileTest : public ProjectTest {
protected:
  NoteWindow *Note(const char *text, int layerIndex) {
    auto *w = new NoteWindow(Client(), &Client()->windowIds.fit, "Notiz");
    w->note = text;
    // The layer index counts from 0: index 1 sets bit 1 of the window's layer mask.
    EXPECT_TRUE(w->CreateShown(200, 150, layerIndex));
    return w;
  }
  std::vector<NoteWindow *> Notes() {
    std::vector<NoteWindow *> out;
    Client()->ForEachChild([&](DMDIChild &w) {
      if (auto *n = dynamic_cast<NoteWindow *>(&w))
        out.push_back(n);
    });
    return out;
  }
  Rect PlaceOf(DMDIChild &w) {
    // GetWindowRect answers screen coordinates, but a window record holds the place inside the
    // client. The top left corner is converted and the size added to it again.
    const Rect s = w.GetWindowRect();
    const Point p = Client()->ScreenToClient({s.left, s.top});
    return {p.x, p.y, p.x + s.Width(), p.y + s.Height()};
  }
};

} // namespace

TEST_F(ProjectFileTest, AFixedSceneIsWrittenAsTheTablesSay) {
  Brelix &c = *Client();
  // Numbers away from their starting values, so that the counters in the header differ from zero
  // and a swapped pair would be noticed.
  c.windowIds.dataView = 105;
  c.windowIds.plot = 15310;
  c.windowIds.fit = 10302;
  c.DataSet(2)->Y = Doubles(4, 1);
  c.SetActiveDataSet(2);
  c.SetCurrentWindowNumber(15305);
  c.nextLoadTarget = 4;
  c.layers.SetName(2, "Auswertung");
  c.layers.SetCurrent(2);
  ASSERT_NE(c.toolButtons.list.Define(0, "Knopf", "PRINT(1)", 1), nullptr);
  NoteWindow *note = Note("eins", 1);
  const std::string file = PathOf("fest.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));

  // The header, assembled from the table.
  unsigned char h[560] = {};
  // Bytes not set below stay zero and are compared as well, so gaps and unused fields must be
  // written as zeros.
  PutU16(h, 26146);
  PutU16(h + 2, 2);
  PutU32(h + 4, 1);
  PutU32(h + 8, 2);
  // Bit 8 + g is set for a file menu g that has a list: menu 0 gives 0x100. Which menus have one
  // depends on the session, so it is asked and not fixed here.
  uint32_t flags = 2;
  for (int g = 0; g < 7; ++g)
    if (RecentLists::Instance().FileMenu(g).HasList())
      flags |= 1u << (8 + g);
  EXPECT_NE(flags & 0x100, 0u); // the client's own lists
  PutU32(h + 12, flags);
  // 511 has the nine low bits set, one for each window kind.
  PutU32(h + 16, 511);
  // Each number is the distance from the first one of its kind: data view 105 gives 5 from 100,
  // plot 15310 gives 8 from 15302.
  const int32_t counters[7] = {5, 8, 0, 0, 0, 1, 0};
  for (int i = 0; i < 7; ++i)
    PutI32(h + 20 + 4 * i, counters[i]);
  PutU16(h + 52 + 2 * 5, 1); // one fit window
  PutU32(h + 76, 2);
  PutI32(h + 80, 3);
  PutU32(h + 84, 0x80008000);
  for (int i = 0; i < 16; ++i)
    PutU32(h + 88 + 4 * i, c.palette.colors[i]);
  PutI32(h + 152, 4);
  PutU16(h + 156, 1);
  PutU16(h + 158, 2336);
  PutU32(h + 160, 2);
  const auto dir = Directory(file);
  ASSERT_GE(dir.size(), 6u);
  // A directory pair is the entry's type and its auxiliary number; the header has to come first.
  EXPECT_EQ(dir[0], std::make_pair(30, 0));
  const auto header = EntryBytes(file, 0, 560);
  ASSERT_EQ(header.size(), 560u);
  for (int k = 0; k < 560; ++k)
    EXPECT_EQ(header[static_cast<size_t>(k)], h[k]) << "header byte " << k;

  // Entries in the file's order: the data set's group, the window with its note, then the
  // variables, the recent lists, the button and the layer names.
  std::vector<std::pair<int, int>> expected = {{30, 0}, {29, 2}, {14, 1}, {13, 0},
                                               {33, 5}, {31, 0}, {35, 0}};
  for (int g = 0; g < 7; ++g)
    if (flags & (1u << (8 + g))) {
      // A menu with a list adds two entries whose numbers differ by one: menu 0 gives 17700 and
      // 17701, menu 5 would give 17710 and 17711.
      expected.emplace_back(31, 17700 + 2 * g);
      expected.emplace_back(31, 17701 + 2 * g);
    }
  expected.emplace_back(41, 0);
  expected.emplace_back(42, 0);
  EXPECT_EQ(dir, expected);

  // The window record, assembled from the table.
  unsigned char r[88] = {};
  PutU16(r, 26113);
  PutU16(r + 4, 5);
  PutU16(r + 6, 1);
  const Rect place = PlaceOf(*note);
  // The place is measured on the live window, as it is chosen when the window is shown. The size
  // is the one passed to CreateShown.
  PutI32(r + 8, place.left);
  PutI32(r + 12, place.top);
  PutI32(r + 16, 200);
  PutI32(r + 20, 150);
  PutU32(r + 24, 0x56CF0000);
  PutU16(r + 32, 3);
  PutU16(r + 34, 7);
  PutI32(r + 40, 11);
  PutI32(r + 80, -5);
  PutU32(r + 84, note->GetLayerWord());
  EXPECT_EQ(note->GetLayerMask(), 1u << 1);
  // Entry 4 is the pair {33, 5} in the list above, the record of the one fit window.
  const auto record = EntryBytes(file, 4, 88);
  ASSERT_EQ(record.size(), 88u);
  for (int k = 0; k < 88; ++k)
    EXPECT_EQ(record[static_cast<size_t>(k)], r[k]) << "record byte " << k;
  // The nine layer names of 32 bytes each.
  const auto names = EntryBytes(file, static_cast<uint32_t>(dir.size() - 1), 4 + 288);
  // A blob starts with its size in 4 bytes: 9 * 32 = 288.
  EXPECT_EQ(GetU32(names.data()), 288u);
  // Layer 2 is the second name, so it starts 32 bytes after the size prefix.
  EXPECT_STREQ(reinterpret_cast<const char *>(names.data() + 4 + 32), "Auswertung");
  // A finished save attaches the session to the file and clears the marks for unsaved data.
  EXPECT_TRUE(c.ProjectLoaded());
  EXPECT_FALSE(c.HasUnsavedData());
}

TEST_F(ProjectFileTest, ASceneComesBackWithItsNumbersPlacesAndTexts) {
  Brelix &c = *Client();
  // Makes data sets 0 to 3. Sets 1 and 2 stay empty, which lets the reopened project show that
  // gaps are filled again.
  c.EnsureDataSets(3);
  c.DataSet(0)->X = Doubles(3, 0);
  c.DataSet(0)->Y = Doubles(3, 5);
  c.DataSet(0)->SetComment("Messung");
  c.DataSet(3)->Y = Doubles(4, 7);
  c.DataSet(3)->SetFileName("/daten/quelle.txt");
  c.SetDataSetModified(3, true);
  c.layers.SetName(1, "Rohdaten");
  c.layers.SetName(2, "Ergebnis");
  NoteWindow *a = Note("im ersten", 0);
  NoteWindow *b = Note("im zweiten", 1);
  a->MoveWindow({15, 25, 215, 175});
  // Places, layer words and ids are taken before saving, since opening a project destroys these
  // windows and the pointers to them.
  const Rect placeA = PlaceOf(*a), placeB = PlaceOf(*b);
  const uint32_t wordA = a->GetLayerWord(), wordB = b->GetLayerWord();
  const int32_t idA = a->GetWindowId(), idB = b->GetWindowId();
  CmdFrame *cmd = c.OpenCommandWindow(false, nullptr);
  ASSERT_NE(cmd, nullptr);
  cmd->Edit().Clear();
  cmd->Print("PRINT(6*7)\r\n42\r\n>");
  cmd->Edit().Flush();
  cmd->Edit().SetSelection(2, 5);
  const std::string cmdText = cmd->Edit().Text();
  ASSERT_NE(c.toolButtons.list.Define(3, "Knopf", "PRINT(1)", 1), nullptr);
  // The binding definition holds a pointer to this array, which therefore has to live at least
  // until DefineBinding returns.
  const int32_t targets[1] = {kDataSetTarget + 3};
  const BindingDefinition binding{1, 0, targets};
  ASSERT_NE(c.toolButtons.list.DefineBinding(-1, &binding, "PRINT(2)", 1), nullptr);
  // The description, and an editor in RTF mode with a bold word.
  ASSERT_TRUE(c.RunCommand(7119));
  // The description window is looked up after pending messages have run, here and again after the
  // project is reopened.
  Pump();
  PDocFrame *description = FindProjectDescription(c);
  ASSERT_NE(description, nullptr);
  description->Editor().ReplaceSel("Nacht vom 3. März");
  ASSERT_TRUE(c.RunCommand(7497));
  auto *editor = dynamic_cast<EditFrame *>(c.FindChildOfKinds(1u << 3, 0));
  ASSERT_NE(editor, nullptr);
  const int32_t editorId = editor->GetWindowId();
  // The editor is switched to RTF before the text goes in. The bold command then applies to the
  // selection 0 to 4, the word "fett".
  editor->Editor().SendMessage(WM_COMMAND, CommandWParam(kCmRtfFormat), 0);
  editor->Editor().ReplaceSel("fett und normal");
  editor->Editor().SetSelection(0, 4);
  editor->Editor().SendMessage(WM_COMMAND, CommandWParam(kCmBold), 0);
  Pump();
  ASSERT_EQ(RunScriptLine("VAR ZAHL = 2.5", nullptr, nullptr, nullptr, false), 0);
  c.windowIds.plot = 15400;
  const std::string file = PathOf("szene.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));

  // A new project: nothing of it stays.
  ASSERT_TRUE(c.OpenProject("", false));
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(c.FindCommandWindow(), nullptr);
  // A new project has data sets 0 to 2 again; number 3 is gone.
  EXPECT_EQ(c.DataSetCount(), 3u);
  EXPECT_EQ(c.DataSet(0)->Y.Count(), 0u);
  EXPECT_TRUE(c.toolButtons.list.Empty());
  EXPECT_EQ(c.description.TotalSize(), 0u);
  EXPECT_EQ(c.layers.Name(1), "");
  EXPECT_EQ(c.windowIds.plot, 15302);
  EXPECT_FALSE(c.ProjectLoaded());
  // Find answers a positive index for a known name, so zero or less means the variable was
  // removed.
  EXPECT_LE(SymbolTable::Find("ZAHL", symtab::kUis, symtab::kUie), 0);

  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  EXPECT_TRUE(c.ProjectLoaded());
  EXPECT_EQ(c.DataSetCount(), 4u);
  EXPECT_EQ(Values(c.DataSet(0)->Y), (std::vector<double>{5, 6, 7}));
  EXPECT_STREQ(c.DataSet(0)->comment, "Messung");
  // Nothing was stored for this set. It exists because the load makes the sets up to the highest
  // stored index, 3, which gives the count of 4.
  EXPECT_EQ(c.DataSet(1)->Y.Count(), 0u);
  EXPECT_EQ(Values(c.DataSet(3)->Y), (std::vector<double>{7, 8, 9, 10}));
  EXPECT_EQ(c.DataSet(3)->fileName, "/daten/quelle.txt");
  // Data set 3 was marked as modified before the save, and that mark must not come back with the
  // project.
  EXPECT_FALSE(c.HasUnsavedData());
  const auto notes = Notes();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0]->GetWindowId(), idA);
  EXPECT_EQ(notes[1]->GetWindowId(), idB);
  EXPECT_EQ(notes[0]->note, "im ersten");
  EXPECT_EQ(notes[1]->note, "im zweiten");
  EXPECT_EQ(PlaceOf(*notes[0]), placeA);
  EXPECT_EQ(PlaceOf(*notes[1]), placeB);
  // The low 16 bits of the layer word are the mask of layers; just this part is expected to be
  // restored.
  EXPECT_EQ(notes[0]->GetLayerMask(), wordA & 0xFFFF);
  EXPECT_EQ(notes[1]->GetLayerMask(), wordB & 0xFFFF);
  EXPECT_EQ(c.layers.Name(1), "Rohdaten");
  EXPECT_EQ(c.layers.Name(2), "Ergebnis");
  EXPECT_EQ(c.windowIds.plot, 15400);
  const int32_t zahl = SymbolTable::Find("ZAHL", symtab::kUis, symtab::kUie);
  ASSERT_GT(zahl, 0);
  EXPECT_EQ(SvGet<double>(SymbolTable::At(zahl).value), 2.5);
  auto *back = dynamic_cast<CmdFrame *>(c.FindCommandWindow());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Edit().Text(), cmdText);
  EXPECT_EQ(back->Edit().GetSelection(), (std::pair<int, int>{2, 5}));
  ASSERT_NE(c.toolButtons.list.Find(kToolButtonBase + 3), nullptr);
  EXPECT_EQ(c.toolButtons.list.Find(kToolButtonBase + 3)->commandLine, "PRINT(1)");
  // The binding was defined with index -1 and is found one below the first button, while button 3
  // is found at the base plus 3.
  ASSERT_NE(c.toolButtons.list.Find(kToolButtonBase - 1), nullptr);
  EXPECT_EQ(c.toolButtons.list.Find(kToolButtonBase - 1)->Targets(),
            (std::vector<int32_t>{kDataSetTarget + 3}));
  Pump();
  // The earlier pointers belong to windows that were closed with the old scene, so description and
  // editor are looked up anew.
  description = FindProjectDescription(c);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(PlainText(description->Editor()), "Nacht vom 3. März");
  editor = dynamic_cast<EditFrame *>(c.FindChildById(editorId));
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->Editor().IsRich());
  EXPECT_EQ(PlainText(editor->Editor()), "fett und normal");
  // GetCharFormat reports on the selection, so the bold word has to be selected first.
  editor->Editor().SetSelection(0, 4);
  EXPECT_TRUE(editor->Editor().GetCharFormat().effects & CFE_BOLD);
  EXPECT_EQ(c.recentProjects.Find(file.c_str()), 0);
}

// Lists of two sections, the stored ones merged with those of the settings: all go back in one
// rewrite of the settings file, whose bytes are those of writing slot by slot.
TEST_F(ProjectFileTest, RecentListsComeBackInOneRewriteOfTheSettings) {
  Brelix &c = *Client();
  RecentLists &recent = RecentLists::Instance();
  recent.FileMenu(5).Setup(new SettingsKey(kRoot, "PlotWin", true), "MRU%dFile", 10, 260);
  recent.DirMenu(5).Setup(new SettingsKey(kRoot, "PlotWin", true), "MRU%dDir", 20, 260);
  // New names go to the front: after four rounds list 0 reads alt0-3, alt0-2, alt0-1, alt0-0.
  // Menus 0 and 5 are filled alike, so both sections of the settings change.
  const auto addAll = [&](const std::string &prefix, int n) {
    for (int k = 0; k < n; ++k)
      for (int g : {0, 5}) {
        const std::string name = prefix + std::to_string(g) + "-" + std::to_string(k);
        recent.FileMenu(g).Add(name.c_str());
        recent.DirMenu(g).Add((name + "/").c_str());
      }
  };
  addAll("/daten/alt", 4);
  const std::string file = PathOf("listen.qpr");
  ASSERT_TRUE(c.SaveProject(file.c_str(), 0));
  // These names are newer than the saved project. On opening, the stored names come first and the
  // session's own follow, so file menu 0 ends as alt0-3 to alt0-0, then NEU0-1, NEU0-0.
  addAll("/daten/NEU", 2);
  // Index 1 is NEU5-0, behind the newer NEU5-1. Its slot appears in the expected text as an empty
  // value.
  recent.FileMenu(5).Remove(1);
  // Differs from the stored "/daten/alt0-2/" in case and in the final slash, and both are kept as
  // separate entries.
  recent.DirMenu(0).Add("/daten/ALT0-2");
  MarkAllSaved();
  const std::filesystem::path settings = platform::SettingsStore().File();
  // Set up right before the open so that earlier writes do not count. It counts the renames that
  // put a new settings file in place, and Take starts again from zero.
  uitest::RenameCounter rewrites(settings.parent_path(), settings.filename());
  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  EXPECT_EQ(rewrites.Take(), 1);
  // Opened again with nothing to change, the file is left alone.
  MarkAllSaved();
  ASSERT_TRUE(c.OpenProject(file.c_str(), false));
  EXPECT_EQ(rewrites.Take(), 0);
  recent.Detach(5);

  std::ifstream in(settings, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  // The test directory differs between runs, so its path is replaced to keep the expected text
  // fixed.
  for (std::size_t at; (at = text.find(dir_.string())) != std::string::npos;)
    text.replace(at, dir_.string().size(), "DIR");
  // As writing slot by slot left it.
  EXPECT_EQ(text, R"(; Orvalis settings

[Frame]
X=dword:0

[Client]
MRU0File=sz:/daten/alt0-3
MRU0Dir=sz:/daten/alt0-3/
MRU1File=sz:/daten/alt0-2
MRU1Dir=sz:/daten/alt0-2/
MRU2File=sz:/daten/alt0-1
MRU2Dir=sz:/daten/alt0-1/
MRU3File=sz:/daten/alt0-0
MRU3Dir=sz:/daten/alt0-0/
MRU0Prj=sz:DIR/listen.qpr
MRU4File=sz:/daten/NEU0-1
MRU4Dir=sz:/daten/ALT0-2
MRU5File=sz:/daten/NEU0-0
MRU5Dir=sz:/daten/NEU0-1/
MRU6Dir=sz:/daten/NEU0-0/

[PlotWin]
MRU0File=sz:/daten/alt5-3
MRU0Dir=sz:/daten/alt5-3/
MRU1File=sz:/daten/alt5-2
MRU1Dir=sz:/daten/alt5-2/
MRU2File=sz:/daten/alt5-1
MRU2Dir=sz:/daten/alt5-1/
MRU3File=sz:/daten/alt5-0
MRU3Dir=sz:/daten/alt5-0/
MRU4File=sz:/daten/NEU5-1
MRU4Dir=sz:/daten/NEU5-1/
MRU5File=sz:
MRU5Dir=sz:/daten/NEU5-0/
)");
}
