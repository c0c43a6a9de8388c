// The general import through the client's menus, requests, drops and recent files: each kind
// of file reaches its reader with the user's answers scripted, and the bad cases end in their
// messages with nothing imported.

#include "app/client/client_fixture.h"

#include "app/client/import_request.h"
#include "app/client/target_dialog.h"
#include "app/client/xdf_object_record.h"
#include "base/array/arry.h"
#include "base/array/arry_test_util.h"
#include "base/datafile/asyst_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/binary/binary_import.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/targets/field_split_dialog.h"
#include "exchange/targets/general_import.h"
#include "image/files/image_writers.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/clipboard.h"
#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "platform/cursor.h"
#include "platform/dc.h"
#include "platform/qt_prompter.h"
#include "platform/status_bar.h"
#include "support/dialog_answer.h"
#include "support/test_window.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/files/dropped_files.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

Arry Make1D(const std::vector<double> &v) {
  return arrytest::Make(ArrDouble, {static_cast<uint32_t>(v.size())}, v);
}

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Doubles(std::vector<double> v) {
  return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(double));
}

// A curve file of a tester module: name "SM-55", 256 points.
std::string CurveModule() {
  std::string b(2200, ' ');
  auto f32 = [&](size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  auto i16 = [&](size_t at, int v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  std::memcpy(&b[12], "SM-55  ", 7);
  i16(19, 12), i16(61, 4), i16(63, 9);
  f32(65, 100.0f), f32(69, 100.0f), f32(99, 21.5f), f32(103, 3.25f), f32(119, 50.0f);
  for (int i = 0; i < 256; ++i)
    f32(152 + 8 * i, 0.125f * i), f32(152 + 8 * i + 4, 3.0f - 0.0625f * i);
  return b;
}

class GeneralImportTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    Clipboard::Get().UseInProcessStore(true);
    first_ = Count();
  }
  void TearDown() override {
    Clipboard::Get().UseInProcessStore(false);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    ClientTest::TearDown();
  }
  int Count() const { return static_cast<int>(Client()->DataSetCount()); }
  BrelixData &Set(int i) { return *Client()->DataSet(i); }
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }
  void Command(int id) { Client()->SendMessage(WM_COMMAND, CommandWParam(id), 0); }
  void ChooseFile(const std::string &path) {
    const std::filesystem::path p(path);
    FileDialogResult chosen;
    chosen.folder = p.parent_path().string();
    chosen.names = {p.filename().string()};
    prompts.AnswerOpenFile(chosen);
  }
  // Answers the dialogs by caption: the target dialog takes the first new set, every other
  // dialog a caption of the list begins gets its action, the rest are a failure.
  using Action = std::function<void(HDialog &)>;
  std::unique_ptr<uitest::DialogAnswer> Answer(std::vector<std::pair<std::string, Action>> rows) {
    return std::make_unique<uitest::DialogAnswer>([this, rows](HDialog &d) {
      if (auto *target = dynamic_cast<TargetDialog *>(&d)) {
        targetPrompts.push_back(target->GetControl(kTargetPromptId)->GetCaption());
        EXPECT_GE(target->GetList()->SelectValue(first_), 0);
        auto *box = dynamic_cast<Button *>(target->GetControl(kTargetCheckId));
        if (box && box->IsVisibleItself())
          box->SetCheck(overwrite_ ? BST_CHECKED : BST_UNCHECKED);
        uitest::DialogAnswer::Press(d, IDOK);
        return;
      }
      for (const auto &[caption, action] : rows)
        if (d.GetCaption().rfind(caption, 0) == 0) {
          action(d);
          return;
        }
      ADD_FAILURE() << "unexpected dialog \"" << d.GetCaption() << "\"";
      uitest::DialogAnswer::Press(d, IDCANCEL);
    });
  }
  static Action Ok() {
    return [](HDialog &d) { uitest::DialogAnswer::Press(d, IDOK); };
  }
  static Action AllThenOk() {
    return [](HDialog &d) {
      uitest::DialogAnswer::Press(d, kListSelAllId);
      uitest::DialogAnswer::Press(d, IDOK);
    };
  }
  // An xdf file with data sets "Erste" {1, 2} / {10, 20} and "Zweite" {3} / {30}.
  std::string WriteXdf(const char *name) {
    const std::string path = Path(name);
    XtdDataFile f;
    EXPECT_EQ(f.Create(path.c_str(), 0, "Test"), nullptr);
    Arry x1 = Make1D({1, 2}), y1 = Make1D({10, 20}), x2 = Make1D({3}), y2 = Make1D({30});
    const Arry *one[2] = {&x1, &y1}, *two[2] = {&x2, &y2};
    EXPECT_EQ(f.WriteDataSet(one, 2, false, "Erste", 0), nullptr);
    EXPECT_EQ(f.WriteDataSet(two, 2, false, "Zweite", 0), nullptr);
    EXPECT_EQ(f.Close(true), nullptr);
    return path;
  }
  std::string WriteProject(const char *name) {
    Set(0).X.Assign(Make1D({7, 8, 9}), 0);
    Set(0).Y.Assign(Make1D({70, 80, 90}), 0);
    Client()->SetDataSetComment(0, "Projektdaten");
    const std::string path = Path(name);
    EXPECT_TRUE(Client()->SaveProject(path.c_str(), 0));
    return path;
  }

  uitest::Prompts prompts;
  std::vector<std::string> targetPrompts;
  int first_ = 0;          // the data set the target dialog chooses
  bool overwrite_ = false; // and its check box
};

} // namespace

TEST_F(GeneralImportTest, EveryKindOfTheMenuLoadsItsFile) {
  // The remembered binary layout reads doubles into Y.
  ClientBinaryLayout() = DefaultBinaryLayout;
  struct Case {
    const char *what;
    int command;
    std::string file;
    std::vector<std::pair<std::string, Action>> dialogs;
    std::vector<double> y;
    const char *comment; // the start of the first new set's comment
  };
  const std::string text = Path("kennlinie.dat");
  WriteBytes(text, "1 2\n3 4\n5 6\n");
  const std::string binary = Path("roh.bin");
  WriteBytes(binary, Doubles({0.5, -1.5, 2.5}));
  const std::string asyst = Path("messung.asy");
  {
    AsystDataFile f;
    ASSERT_EQ(f.Create(asyst.c_str()), nullptr);
    f.InitHeader(2);
    ASSERT_EQ(f.WriteComment(0, "Asyst-Messung"), nullptr);
    Arry x = Make1D({1, 2, 3}), y = Make1D({4, 5, 6});
    const Arry *fields[2] = {&x, &y};
    ASSERT_EQ(f.WriteFields(2, fields), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  const std::string curve = Path("modul.dat");
  WriteBytes(curve, CurveModule());
  const std::string image = Path("bild.png");
  ASSERT_EQ(WritePng(image.c_str(), imagewintest::RampImage(4, 3), false, false, false), nullptr);
  const std::string xdf = WriteXdf("daten.xdf");
  const std::string project = WriteProject("projekt.qpr");

  const Case cases[] = {
      {"text file (.dat, detected as text)",
       7165,
       text,
       {{"Datei im Textformat laden", Ok()}},
       {2, 4, 6},
       ""},
      {"text format", 7167, text, {{"Datei im Textformat laden", Ok()}}, {2, 4, 6}, ""},
      {"binary layout",
       7171,
       binary,
       {{"Auswahl von Binärdaten:", Ok()}},
       {0.5, -1.5, 2.5},
       "Binärimport @ 0, Typ "},
      {"unknown binary: not a curve file, so the layout",
       7165,
       binary,
       {{"Auswahl von Binärdaten:", Ok()}},
       {0.5, -1.5, 2.5},
       "Binärimport @ 0, Typ "},
      {"Asyst", 7166, asyst, {}, {4, 5, 6}, "Asyst-Messung"},
      {"curve file", 7168, curve, {}, {}, "Modul SM-55.12"},
      {"image as data set", 7169, image, {{"Zielformat für Bild-Import:", Ok()}}, {}, "Bitmap"},
      {"xdf data sets", 7161, xdf, {{xdf, AllThenOk()}}, {10, 20}, "Erste"},
      {"a project's data sets",
       7161,
       project,
       {{project, AllThenOk()}},
       {70, 80, 90},
       "Projektdaten"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    first_ = Count();
    ChooseFile(c.file);
    {
      auto answer = Answer(c.dialogs);
      Command(c.command);
    }
    ASSERT_GT(Count(), first_);
    const BrelixData &set = Set(first_);
    if (!c.y.empty()) {
      EXPECT_EQ(arrytest::Values(set.Y), c.y);
    }
    EXPECT_EQ(std::string(set.comment).rfind(c.comment, 0), 0u) << set.comment;
    EXPECT_EQ(set.FileName() ? set.FileName() : "", c.file);
    EXPECT_EQ(set.flags & DsCommentChanged, 0u);
    // The curve file gives 256 points, the picture one value per pixel.
    if (c.command == 7168) {
      EXPECT_EQ(set.Y.Count(), 256u);
    }
    if (c.command == 7169) {
      EXPECT_EQ(set.Z.Count(), 12u);
    }
  }
  // The load reads the second set of the file as well, into the set after the first.
  EXPECT_TRUE(targetPrompts.size() >= 1);
}

// After a text import the shared import/export name holds the source: the workbook export
// proposes a workbook beside it (never the source, whose default answer would be "append"), and
// its type list offers every workbook type it writes.
TEST_F(GeneralImportTest, WorkbookExportProposesAWorkbookBesideTheSource) {
  const std::string source = Path("gauss.txt");
  WriteBytes(source, "1 2\n3 4\n");
  Client()->importName.Set(source.c_str(), 0x01);
  Set(0).X.Assign(Make1D({1, 3}), 0);
  Set(0).Y.Assign(Make1D({2, 4}), 0);
  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_FALSE(Client()->ExportToSpreadsheet(SaveAskAppend, {0}));
  ASSERT_FALSE(prompts.Records().empty());
  const FileDialogSpec &shown = prompts.Records().back().file;
  EXPECT_EQ(std::filesystem::path(shown.initialName), std::filesystem::path(Path("gauss.xls")))
      << shown.initialName;
  EXPECT_EQ(shown.filterIndex, 4);
  EXPECT_NE(shown.filter.find("Excel Arbeitsmappe (*.xls, *.xlsx, *.ods)|*.xls;*.xlsx;*.ods|"),
            std::string::npos)
      << shown.filter;
}

// A workbook the set was read from is not proposed either: a free numbered name beside it is.
TEST_F(GeneralImportTest, WorkbookExportNeverProposesTheSetsOwnWorkbook) {
  const std::string book = Path("mappe.xlsx");
  WriteBytes(book, "PK");
  WriteBytes(Path("mappe001.xlsx"), "PK");
  Client()->importName.Set(book.c_str(), 0x01);
  Set(0).X.Assign(Make1D({1, 3}), 0);
  Set(0).Y.Assign(Make1D({2, 4}), 0);
  Set(0).SetFileName(book.c_str());
  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_FALSE(Client()->ExportToSpreadsheet(SaveAskAppend, {0}));
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(std::filesystem::path(prompts.Records().back().file.initialName),
            std::filesystem::path(Path("mappe002.xlsx")));
}

// Starting the office takes seconds: its connection shows the wait (the wait cursor and a notice
// in the status bar) for as long as it lasts.
TEST_F(GeneralImportTest, TheOfficeWaitShowsWhileItLasts) {
  StatusBar *bar = Frame()->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  {
    const OfficeWaitNotice notice;
    EXPECT_EQ(GetCursor(), LoadCursor(IDC_WAIT));
    EXPECT_EQ(bar->GetText(), OfficeWaitNotice::kText);
  }
  EXPECT_NE(GetCursor(), LoadCursor(IDC_WAIT));
  EXPECT_EQ(bar->GetText(), "");
}

TEST_F(GeneralImportTest, DetectionOpensAProjectThatLoadingReadsAsData) {
  const std::string project = WriteProject("projekt.qpr");
  Client()->SetDataSetComment(0, "geändert");
  Set(0).X.Clear();
  Set(0).Y.Clear();
  ChooseFile(project);
  {
    auto answer = Answer({});
    Command(7165);
  }
  EXPECT_STREQ(Set(0).comment, "Projektdaten");
  EXPECT_EQ(arrytest::Values(Set(0).Y), (std::vector<double>{70, 80, 90}));
  EXPECT_TRUE(Client()->ProjectLoaded());
}

// The project object of a file, chosen in the file information, opens the project.
TEST_F(GeneralImportTest, AProjectObjectOpensTheProject) {
  const std::string project = WriteProject("objekt.qpr");
  Client()->SetDataSetComment(0, "geändert");
  Set(0).X.Clear();
  Set(0).Y.Clear();
  int32_t entry = -1;
  {
    XtdDataFile f;
    ASSERT_EQ(f.Open(project.c_str(), false), nullptr);
    entry = f.FindEntryFrom(XDF_APP_PROJECT, 0);
  }
  ASSERT_GE(entry, 0);
  XdfObjectRecord record{kObjectFileXdf, entry, project.c_str()};
  {
    auto answer = Answer({});
    Client()->SendMessage(kMsgOpenXdfObject, 0, reinterpret_cast<LParam>(&record));
  }
  EXPECT_STREQ(Set(0).comment, "Projektdaten");
  EXPECT_EQ(arrytest::Values(Set(0).Y), (std::vector<double>{70, 80, 90}));
  EXPECT_TRUE(Client()->ProjectLoaded());
}

TEST_F(GeneralImportTest, BadFilesImportNothing) {
  // A kind no reader takes.
  const std::string odd = Path("fremd.bin");
  WriteBytes(odd, std::string("\xBE\xDA\x01\x00", 4) + std::string(200, 'x'));
  ChooseFile(odd);
  prompts.AnswerMessageBox(IDOK, "Kann Dateiformat nicht erkennen!");
  Command(7165);
  EXPECT_EQ(Count(), first_);
  EXPECT_NE(prompts.Records().back().text.find(odd), std::string::npos);

  // A dropped file that is gone when it is read: the file error, and the run ends there.
  const std::string gone = Path("weg.txt");
  ::DroppedFiles files;
  files.AddNames({gone, odd});
  prompts.AnswerMessageBox(IDOK, gone);
  EXPECT_EQ(Client()->SendMessage(kMsgImportDropped, reinterpret_cast<WParam>(&files), 1), 0);
  EXPECT_EQ(prompts.Records().back().caption.rfind("Fehler beim Öffnen der Datei", 0), 0u)
      << prompts.Records().back().caption;
  EXPECT_EQ(Count(), first_);
}

TEST_F(GeneralImportTest, DroppedFilesBecomeDataSetsWithTheirWholeNames) {
  // A folder name that makes the path longer than 260 bytes: a cut name could name another file.
  const std::filesystem::path deep = dir_ / std::string(120, 'a') / std::string(120, 'b');
  std::filesystem::create_directories(deep);
  const std::string file = (deep / "messung.xdf").string();
  ASSERT_GT(file.size(), 260u);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(file.c_str(), 0, "Test"), nullptr);
    Arry x = Make1D({1, 2}), y = Make1D({5, 6});
    const Arry *set[2] = {&x, &y};
    ASSERT_EQ(f.WriteDataSet(set, 2, false, "Tropfen", 0), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  Set(0).flags |= DsNewlyLoaded; // an earlier import's mark goes first
  ::DroppedFiles files;
  files.AddNames({file});
  LResult loaded = 0;
  {
    auto answer = Answer({{file, AllThenOk()}});
    loaded = Client()->SendMessage(kMsgImportDropped, reinterpret_cast<WParam>(&files), 1);
  }
  EXPECT_EQ(loaded, 1);
  ASSERT_EQ(Count(), first_ + 1);
  EXPECT_STREQ(Set(first_).comment, "Tropfen");
  EXPECT_EQ(arrytest::Values(Set(first_).Y), (std::vector<double>{5, 6}));
  EXPECT_STREQ(Set(first_).FileName(), file.c_str());
  // The window that sent the files shows the sets still marked as newly loaded.
  EXPECT_NE(Set(first_).flags & DsNewlyLoaded, 0u);
  EXPECT_EQ(Set(0).flags & DsNewlyLoaded, 0u);
  EXPECT_TRUE(targetPrompts.empty()); // a new set, nothing asked
}

TEST_F(GeneralImportTest, RecentDataFilesReopenThroughTheImport) {
  const std::filesystem::path deep = dir_ / std::string(150, 'c') / std::string(150, 'd');
  std::filesystem::create_directories(deep);
  const std::string text = (deep / "reihe.txt").string();
  WriteBytes(text, "0 1\n1 3\n2 5\n");
  Client()->recentFiles.Add(text.c_str());
  {
    auto answer = Answer({{"Datei im Textformat laden", Ok()}});
    EXPECT_TRUE(Client()->HandleRecentCommand(kCmRecentFileFirst));
  }
  ASSERT_EQ(Count(), first_ + 1);
  EXPECT_EQ(arrytest::Values(Set(first_).Y), (std::vector<double>{1, 3, 5}));
  EXPECT_STREQ(Set(first_).FileName(), text.c_str());
  ASSERT_TRUE(Client()->recentFiles.Has(0));
  EXPECT_EQ(Client()->recentFiles.Entry(), text);
}

// "Datei laden" of the file information on a file that is not xdf goes to the general import.
TEST_F(GeneralImportTest, FileInformationLoadsOtherFilesThroughTheImport) {
  const std::string text = Path("info.txt");
  WriteBytes(text, "0 2\n1 4\n");
  XdfObjectRecord record;
  record.kind = 128;
  record.fileName = text.c_str();
  LResult done = 0;
  {
    auto answer = Answer({{"Datei im Textformat laden", Ok()}});
    done = Client()->SendMessage(kMsgOpenXdfObject, 1, reinterpret_cast<LParam>(&record));
  }
  EXPECT_EQ(done, 1);
  ASSERT_EQ(Count(), first_ + 1);
  EXPECT_EQ(arrytest::Values(Set(first_).Y), (std::vector<double>{2, 4}));
  // Copying an object of such a file is not the client's: nothing is loaded.
  EXPECT_EQ(Client()->SendMessage(kMsgOpenXdfObject, 2, reinterpret_cast<LParam>(&record)), 0);
  EXPECT_EQ(Count(), first_ + 1);
}

// "Datei-Info" of the import menu offers the objects the client loads: the line of a data set
// reads "Objekt laden", and the button loads that set.
TEST_F(GeneralImportTest, FileInformationOffersAndLoadsOneObject) {
  const std::string xdf = WriteXdf("info.xdf");
  ChooseFile(xdf);
  std::string label;
  bool enabled = false;
  int shown = 0;
  const Action loadSecondSet = [&](HDialog &d) {
    // Back after the load: done.
    if (shown++ > 0)
      return uitest::DialogAnswer::Press(d, IDCANCEL);
    auto &info = dynamic_cast<FileInfoDialog &>(d);
    ListBox &list = *info.List();
    int line = 0;
    while (line < list.GetCount() && list.GetString(line).find("Zweite") == std::string::npos)
      ++line;
    list.SetSelIndex(line);
    info.SendMessage(WM_COMMAND, CommandWParam(kFileInfoListId, LBN_SELCHANGE),
                     static_cast<LParam>(list.GetHandle()));
    Window *load = info.GetControl(kFileInfoLoadId);
    label = load->GetCaption();
    enabled = load->IsEnabled();
    // Posted: the load's own questions come after this answer.
    info.PostMessage(WM_COMMAND, CommandWParam(enabled ? kFileInfoLoadId : IDCANCEL, BN_CLICKED),
                     0);
  };
  {
    auto answer = Answer({{"Datei-Info", loadSecondSet}});
    Command(7162);
  }
  EXPECT_EQ(label, "Objekt &laden");
  EXPECT_TRUE(enabled);
  ASSERT_EQ(Count(), first_ + 1);
  EXPECT_STREQ(Set(first_).comment, "Zweite");
  EXPECT_EQ(arrytest::Values(Set(first_).Y), (std::vector<double>{30}));
}

TEST_F(GeneralImportTest, LoadRequestReadsTheChosenEntryIntoTheSet) {
  const std::string xdf = WriteXdf("daten.xdf");
  auto load = [&](int index, int object) {
    ClientRequest r;
    r.kind = 8;
    r.code = 1017;
    r.a.SetInt(index);
    r.b.SetPtr(xdf.c_str());
    r.c.SetInt(object);
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, 13, reinterpret_cast<LParam>(&r)), 1000);
    return r.code;
  };
  EXPECT_EQ(load(1, 2), 1);
  EXPECT_STREQ(Set(1).comment, "Zweite");
  EXPECT_EQ(load(1, -1), 1); // the last entry, over the set
  EXPECT_STREQ(Set(1).comment, "Zweite");
  EXPECT_EQ(load(0, 0), 2); // all entries, from the set on
  EXPECT_STREQ(Set(0).comment, "Erste");
  EXPECT_STREQ(Set(1).comment, "Zweite");
  EXPECT_EQ(Count(), first_);
  prompts.AnswerMessageBox(IDOK, "Ungültiger Objektindex!");
  EXPECT_EQ(load(2, 3), 0);
}

TEST_F(GeneralImportTest, TransferAsksTheTargetAndTheFieldsToDrop) {
  Set(1).X.Assign(Make1D({1, 2}), 0);
  Set(1).Y.Assign(Make1D({3, 4}), 0);
  Set(1).Z.Assign(Make1D({5, 6, 7, 8}), 0);
  Set(1).noZ = 0;
  Arry x = Make1D({9, 8, 7}), y = Make1D({1, 1, 1});
  TransferRequest t;
  t.source = -2;
  t.X = &x;
  t.Y = &y;
  t.name = "Transfer";
  first_ = 1;
  overwrite_ = true;
  // Z is not in the new data: dropped on Yes.
  prompts.AnswerMessageBox(IDYES, "Das Z-Feld von Datensatz 2 ist im neuen Datensatz nicht");
  {
    auto answer = Answer({});
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, 0, reinterpret_cast<LParam>(&t)), 1000);
  }
  ASSERT_EQ(targetPrompts.size(), 1u);
  EXPECT_EQ(targetPrompts[0], "Datensatz für den Transfer auswählen:");
  EXPECT_EQ(t.field, 1);
  EXPECT_EQ(arrytest::Values(Set(1).X), (std::vector<double>{9, 8, 7}));
  EXPECT_EQ(Set(1).Z.Count(), 0u);
  EXPECT_STREQ(Set(1).comment, "Transfer");
  EXPECT_EQ(t.X, &Set(1).X); // the record now points to the set's own arrays

  // Handing the set's own arrays back keeps them and asks nothing.
  TransferRequest back;
  back.source = 1;
  back.X = &Set(1).X;
  back.Y = &Set(1).Y;
  EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, 0, reinterpret_cast<LParam>(&back)), 1000);
  EXPECT_EQ(arrytest::Values(Set(1).Y), (std::vector<double>{1, 1, 1}));

  // A cancelled choice answers with its negative value.
  TransferRequest cancelled;
  cancelled.source = -4;
  {
    uitest::DialogAnswer answer([](HDialog &d) { uitest::DialogAnswer::Press(d, IDCANCEL); });
    EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, 1, reinterpret_cast<LParam>(&cancelled)),
              1000);
  }
  EXPECT_LT(cancelled.source, 0);
}

TEST_F(GeneralImportTest, ClipboardBitmapBecomesAnArray) {
  ASSERT_TRUE(Client()->CopyDataSetToClipboard(0)); // a private format first: not a bitmap
  const std::string png = Path("klein.png");
  ASSERT_EQ(WritePng(png.c_str(), imagewintest::RampImage(3, 2), false, false, false), nullptr);
  std::ifstream in(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Clipboard &clip = Clipboard::Get();
  ASSERT_TRUE(clip.Open(Client()));
  clip.Empty();
  ASSERT_TRUE(clip.SetData(CF_BITMAP, platform::Bytes(bytes.begin(), bytes.end())));
  clip.Close();
  Arry *array = nullptr;
  ClientRequest r;
  r.kind = 10;
  r.a.SetInt(4);
  r.b.SetPtr(&array);
  EXPECT_EQ(Client()->SendMessage(WM_CLIENT_REQUEST, 13, reinterpret_cast<LParam>(&r)), 1000);
  ASSERT_EQ(r.code, 4);
  ASSERT_NE(array, nullptr);
  std::unique_ptr<Arry> owned(array);
  EXPECT_EQ(array->Type(), ArrDouble);
  EXPECT_EQ(array->DimSize(0), 3u);
  EXPECT_EQ(array->DimSize(1), 2u);
}

TEST_F(GeneralImportTest, ExportAndImportCommandsReachTheirDialogs) {
  // The export commands open their first dialog (cancelled here) or the plot object's note.
  {
    uitest::DialogAnswer answer([](HDialog &d) { uitest::DialogAnswer::Press(d, IDCANCEL); });
    for (int id : {7163, 7172, 7173, 7177, 7178})
      Command(id);
    EXPECT_EQ(answer.answered, 5);
  }
  prompts.AnswerMessageBox(IDNO, "Plots können als Objekte");
  Command(7179);
  // Cancelled file choices: nothing imported, nothing said.
  for (int id : {7161, 7165, 7166, 7167, 7168, 7169, 7170, 7171}) {
    prompts.AnswerOpenFile(std::nullopt);
    Command(id);
  }
  EXPECT_EQ(Count(), first_);
  // A spreadsheet cannot be read here.
  const std::string sheet = Path("tabelle.xls");
  WriteBytes(sheet, "x");
  ChooseFile(sheet);
  prompts.AnswerMessageBox(IDOK, "Kann Excel oder OpenOffice/Calc nicht aktivieren!");
  Command(7170);
}

// Pictures of the transfer's two questions, looked at by a person: the target dialog with its
// prompt and the sequence box of the shared options, then the assignment question as the real
// message box shows it.
TEST_F(GeneralImportTest, DISABLED_PicturesOfTheTransferQuestions) {
  Set(0).X.Assign(Make1D({1, 2}), 0);
  Set(0).Y.Assign(Make1D({3, 4}), 0);
  Set(0).Z.Assign(Make1D({5, 6, 7, 8}), 0);
  Set(0).noZ = 0;
  Client()->SetDataSetComment(0, "Kennlinie (diode.csv)");
  {
    uitest::DialogAnswer answer([](HDialog &d) {
      uitest::Pump(10);
      const Rect r = d.GetClientRect();
      MemoryDC dc({r.Width(), r.Height()});
      ASSERT_TRUE(RenderWindow(d, dc));
      const char *path = std::getenv("ORV_TRANSFER_TARGET_PNG");
      EXPECT_TRUE(dc.SavePng(path ? path : "transfer_target.png"));
      uitest::DialogAnswer::Press(d, IDCANCEL);
    });
    TransferRequest t;
    t.source = -4;
    Client()->SendMessage(WM_CLIENT_REQUEST, 1, reinterpret_cast<LParam>(&t));
  }
  Frame()->Show(SW_SHOWNORMAL); // the box opens over its owner
  uitest::Pump(10);
  QtPrompter real;
  Prompter *previous = SetPrompter(&real);
  const char *path = std::getenv("ORV_ASSIGN_PNG");
  const std::string file = path ? path : "assign_question.png";
  test::TestWindow timer;
  bool saved = false;
  int ticks = 0;
  timer.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    // A few ticks after it opened, so that it is drawn.
    if (m.msg == WM_TIMER && ++ticks == 30) {
      // The message box is not one of the prompter's dialogs: photographed from the screen.
      const std::string cmd = "import -window root '" + file + "' >/dev/null 2>&1";
      saved = std::system(cmd.c_str()) == 0;
      QtPrompter::PressMessageBoxButton(IDCANCEL);
    }
    return m.msg == WM_TIMER ? std::optional<LResult>(0) : std::nullopt;
  };
  timer.Create();
  timer.SetTimer(1, 100);
  Arry y = Make1D({1, 1});
  TransferRequest t;
  t.source = 0;
  t.Y = &y;
  Client()->SendMessage(WM_CLIENT_REQUEST, 0, reinterpret_cast<LParam>(&t));
  SetPrompter(previous);
  EXPECT_TRUE(saved);
}

TEST_F(GeneralImportTest, FieldSplitDialogKeepsItsOptionsForTheRun) {
  auto &options = FieldSplitOptions();
  EXPECT_EQ(options, kFieldFirstAsX | kFieldSheetComment | kFieldFileComment);
  struct Case {
    const char *what;
    bool firstAsX, threeLines;
    int button;
    int choice;
    uint32_t options; // after the dialog
  };
  const Case cases[] = {
      {"rows, with an X of each set's own", true, false, kFieldSplitFirstButtonId + 1,
       FieldSplitRows, kFieldFirstAsX | kFieldOwnX | kFieldSheetComment | kFieldFileComment},
      {"cancelled: the options stay", true, true, IDCANCEL, FieldSplitCancelled,
       kFieldFirstAsX | kFieldOwnX | kFieldSheetComment | kFieldFileComment},
      {"the 3-D line", false, true, kFieldSplitFirstButtonId + 3, Field3DLine,
       kFieldFirstAsX | kFieldOwnX | kFieldSheetComment | kFieldFileComment},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bool firstEnabled = false, lineEnabled = false;
    uitest::DialogAnswer answer([&](HDialog &d) {
      EXPECT_EQ(d.GetCaption(), "2D Datenfeld importieren:");
      firstEnabled = d.GetControl(kFieldSplitFirstCheckId)->IsEnabled();
      lineEnabled = d.GetControl(kFieldSplitFirstButtonId + 3)->IsEnabled();
      auto *own = dynamic_cast<Button *>(d.GetControl(kFieldSplitFirstCheckId + 1));
      if (own->GetCheck() != BST_CHECKED)
        own->Click();
      uitest::DialogAnswer::Press(d, c.button);
    });
    EXPECT_EQ(AskFieldSplit(Client(), c.firstAsX, c.threeLines), c.choice);
    EXPECT_EQ(firstEnabled, c.firstAsX);
    EXPECT_EQ(lineEnabled, c.threeLines);
    EXPECT_EQ(options, c.options);
  }
  options = kFieldFirstAsX | kFieldSheetComment | kFieldFileComment;
}

TEST_F(GeneralImportTest, DISABLED_PictureOfTheFieldSplitDialog) {
  uitest::DialogAnswer answer([](HDialog &d) {
    uitest::Pump(10);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv("ORV_FIELD_SPLIT_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "field_split.png"));
    uitest::DialogAnswer::Press(d, IDCANCEL);
  });
  AskFieldSplit(Client(), true, false);
}
