// Data sets from the objects of xdf files (message 1185 and the readers behind it) and from
// the clipboard: data-set entries, arrays, bitmaps and the refusals.

#include "app/client/client_fixture.h"

#include "app/client/import_request.h"
#include "app/client/target_dialog.h"
#include "app/client/xdf_object_record.h"
#include "app/frame/window_layers.h"
#include "app/tools/user_tool_list.h"
#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "image/pixels/dib_to_array.h"
#include "platform/clipboard.h"
#include "platform/dc_objects.h"
#include "ui/controls/idx_list.h"
#include "ui/shell/child_messages.h"
#include "ui/support/ui_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Gives n values that rise by one from first. FillLinear takes the last value as its end, so the
// end is first + n - 1: Ramp(ArrInt, 4, 1) holds 1, 2, 3, 4.
Arry Ramp(ArryType type, uint32_t n, double first) {
  Arry a(type, n);
  a.FillLinear(first, first + n - 1);
  return a;
}

// Each test starts with data set 0 alone, an in-process clipboard and a path in file_. SetUp does
// not create the file: a test calls WriteFile or writes its own entries before it uses Send or
// EntryOf.
class XdfImportTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
    // Everything from set 1 up goes, so the set numbers the tests check do not depend on how many
    // sets the client starts with.
    Client()->DeleteDataSets(1, static_cast<int>(Client()->DataSetCount()) - 1);
    // The clipboard object is shared by the whole process, so TearDown has to switch this back or
    // later tests would stay on the in-process store.
    Clipboard::Get().UseInProcessStore(true);
    file_ = (dir_ / "objekte.xdf").string();
  }
  void TearDown() override {
    Clipboard::Get().UseInProcessStore(false);
    ClientTest::TearDown();
  }
  // A file of: array (4 values), data set "Messung" (X, Y), a 2-D array, a complex array.
  void WriteFile(bool complexZ = false, bool withText = false) {
    // With the default arguments the arrays number 0 for the loose one, 1 and 2 for X and Y of the
    // data set, 3 for the 2-D one and 4 for the complex one. The tests rely on this order of
    // writing.
    XtdDataFile f;
    ASSERT_EQ(f.Create(file_.c_str(), 0, "Test"), nullptr);
    Arry a = Ramp(ArrInt, 4, 1);
    ASSERT_EQ(f.WriteArray(a, false, 0), nullptr);
    Arry x = Ramp(ArrDouble, 3, 0), y = Ramp(ArrFloat, 3, 10);
    Arry z(ArrComplex, 3u);
    // The list holds three pointers in both cases; the count passed below decides whether the
    // complex z becomes part of the data set.
    const Arry *set[3] = {&x, &y, &z};
    ASSERT_EQ(f.WriteDataSet(set, complexZ ? 3 : 2, false, "Messung", 0), nullptr);
    // 2 by 3 gives the six values 1 to 6.
    const uint32_t counts[2] = {2, 3};
    Arry m(ArrDouble, 2, counts);
    m.FillLinear(1, 6);
    ASSERT_EQ(f.WriteArray(m, false, 0), nullptr);
    Arry c(ArrComplex, 2u);
    // A complex value is a pair of doubles, real part first, so the two values are 1 - i and 2 -
    // 2i.
    double *p = reinterpret_cast<double *>(c.Data());
    p[0] = 1, p[1] = -1, p[2] = 2, p[3] = -2;
    ASSERT_EQ(f.WriteArray(c, false, 0), nullptr);
    // Written last, so the entries before it keep their indexes with or without the text.
    if (withText) {
      ASSERT_EQ(f.WriteText("Notiz", 0, XDF_STRING), nullptr);
    }
  }
  // The directory index of the k-th entry of a type.
  int EntryOf(uint16_t type, int k = 0) {
    XtdDataFile f;
    EXPECT_EQ(f.Open(file_.c_str(), false), nullptr);
    // Starting at -1 makes the first search begin at entry 0; each further round begins one past
    // the last match, so k = 1 finds the second entry of the type.
    int32_t at = -1;
    for (int i = 0; i <= k; ++i)
      at = f.FindEntryFrom(type, static_cast<uint32_t>(at + 1));
    return at;
  }
  // The record lives on the stack and borrows the text of file_, which is enough because
  // SendMessage returns only after the message is handled. The tests expect 0 for loaded and
  // refused objects alike, so success has to be read from the data or the message box.
  LResult Send(int mode, int index) {
    XdfObjectRecord record{kObjectFileXdf, index, file_.c_str()};
    return Client()->SendMessage(kMsgOpenXdfObject, mode, reinterpret_cast<LParam>(&record));
  }
  // Reads the storage as doubles without looking at the type, so it fits ArrDouble arrays only,
  // and i must lie below the count.
  static double At(const Arry &a, int i) { return reinterpret_cast<const double *>(a.Data())[i]; }

  uitest::Prompts prompts;
  std::string file_;
};

} // namespace

TEST_F(XdfImportTest, ObjectsOfTheFileLoadByTheirIndex) {
  WriteFile();
  Client()->importOptions = kImportOverwrite;
  // An index beyond the directory, and a type that holds no data.
  prompts.AnswerMessageBox(IDOK, "Ungültiger Objektindex!");
  EXPECT_EQ(Send(0, 40), 0);
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 0u);

  // The data-set entry: into the first set (the target asked is set 1 by the script below).
  Client()->EnsureDataSets(0);
  // One request serves all the reads below and carries state between them: a successful read moves
  // target to the next set and raises count. Sets 0, 1, 2 and 3 are filled in turn, so changing
  // the order of the calls changes the sets to check.
  ImportRequest request;
  request.Init(kImportOverwrite);
  request.target = 0;
  request.fileName = file_.c_str();
  XtdDataFile f;
  ASSERT_EQ(f.Open(file_.c_str(), false), nullptr);
  // The last argument counts data sets, not directory entries: the file's first entry is an array,
  // yet 0 finds "Messung".
  ASSERT_EQ(Client()->ReadXdfDataSet(f, request, 0), nullptr);
  const BrelixData *set = Client()->DataSet(0);
  EXPECT_EQ(set->Y.Type(), ArrDouble); // floats become doubles
  EXPECT_EQ(At(set->Y, 2), 12.0);
  EXPECT_STREQ(set->comment, "Messung");
  EXPECT_STREQ(set->FileName(), file_.c_str());
  EXPECT_EQ(request.target, 1);

  // Arrays (the data set's own two are arrays 1 and 2): a 1-D one is X, a 2-D one Z, a complex
  // one its real part as X, its imaginary part as Y.
  ASSERT_EQ(Client()->ReadXdfArray(f, request, 0), nullptr);
  EXPECT_EQ(At(Client()->DataSet(1)->X, 3), 4.0);
  ASSERT_EQ(Client()->ReadXdfArray(f, request, 3), nullptr);
  EXPECT_EQ(Client()->DataSet(2)->Z.Count(), 6u);
  EXPECT_EQ(Client()->DataSet(2)->X.Count(), 0u);
  ASSERT_EQ(Client()->ReadXdfArray(f, request, 4), nullptr);
  const BrelixData *c = Client()->DataSet(3);
  ASSERT_EQ(c->X.Count(), 2u);
  EXPECT_EQ(At(c->X, 1), 2.0);
  EXPECT_EQ(At(c->Y, 1), -2.0);
  EXPECT_EQ(request.count, 4);
}

TEST_F(XdfImportTest, TheMessageLoadsAChosenObjectAndTheFilesDataSets) {
  WriteFile(false, true);
  ASSERT_TRUE(Client()->EnsureDataSets(2));
  prompts.AnswerMessageBox(IDOK, "Objekte dieses Typs können nicht in Datensätze geladen werden!");
  EXPECT_EQ(Send(0, EntryOf(XDF_STRING)), 0);

  // The data-set entry through the message: the target is asked, set 3 chosen.
  ProbeChild::View script(nullptr, 1);
  // Send below blocks in the target dialog's modal loop, so the answer has to come from inside
  // that loop. This handler looks for the dialog among the client's children, selects index 2, the
  // third set, and presses OK.
  script.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER + 777)
      return std::nullopt;
    for (Window *w : Client()->GetChildren())
      if (auto *d = dynamic_cast<TargetDialog *>(w); d && d->Exists()) {
        d->GetList()->SelectValue(2);
        d->SendMessage(WM_COMMAND, IDOK, 0);
        return 0;
      }
    ADD_FAILURE() << "no target dialog";
    // Without the dialog nobody would press a button; ending the loop lets the test fail instead
    // of hanging.
    Application::Current()->EndModalLoop(IDCANCEL);
    return 0;
  };
  script.Create();
  // Posted, not sent, and before Send: the message waits in the queue until the dialog's loop
  // fetches it.
  script.PostMessage(WM_USER + 777);
  EXPECT_EQ(Send(0, EntryOf(XDF_DATASET)), 0);
  EXPECT_STREQ(Client()->DataSet(2)->comment, "Messung");
  EXPECT_EQ(Client()->DataSet(2)->flags & DsCommentChanged, 0u); // cleared after the command

  ImportRequest request;
  request.Init(kImportOverwrite);
  request.target = 1;
  request.fileName = file_.c_str();
  // The chosen entries count data sets as well, so 0 is "Messung". The target is already given in
  // the request.
  request.entries = {0};
  request.entryFlags = kImportEntriesChosen;
  XtdDataFile f;
  ASSERT_EQ(f.Open(file_.c_str(), false), nullptr);
  ASSERT_EQ(Client()->ReadXdfDataSets(f, request), nullptr);
  EXPECT_STREQ(Client()->DataSet(1)->comment, "Messung");
  EXPECT_EQ(request.count, 1);
}

TEST_F(XdfImportTest, ComplexDataSetsAndEmptyFilesAreRefused) {
  // The complex third array makes the reader refuse the whole set; X and Y, readable by
  // themselves, must not arrive either.
  WriteFile(true);
  ImportRequest request;
  request.Init(0);
  request.target = 0;
  XtdDataFile f;
  ASSERT_EQ(f.Open(file_.c_str(), false), nullptr);
  EXPECT_STREQ(Client()->ReadXdfDataSet(f, request, 0),
               "Komplexe Daten können hier nicht gelesen werden!");
  EXPECT_EQ(Client()->DataSet(0)->X.Count(), 0u);
  f.Close(false);

  const std::string empty = (dir_ / "nur_array.xdf").string();
  {
    // The inner scope ends the writer before f opens the same file.
    XtdDataFile w;
    ASSERT_EQ(w.Create(empty.c_str(), 0, ""), nullptr);
    ASSERT_EQ(w.WriteArray(Ramp(ArrDouble, 2, 0), false, 0), nullptr);
  }
  ASSERT_EQ(f.Open(empty.c_str(), false), nullptr);
  // A loose array is not a data set, so a file with nothing else has none to offer.
  EXPECT_STREQ(Client()->ReadXdfDataSets(f, request),
               "Die Datei enthält keine geeigneten Datensätze!");
}

TEST_F(XdfImportTest, ABitmapBecomesZOverPixelIndexes) {
  DibSection picture(640, 480, 0x000000);
  picture.Row(0)[1] = 0x00030201; // R 3, G 2, B 1 at x 1, y 0
  ASSERT_EQ(CopyBitmapToClipboard(Client(), picture.AsDib()), nullptr);
  ASSERT_TRUE(Client()->PasteIntoDataSet(0, 0));
  const BrelixData *set = Client()->DataSet(0);
  ASSERT_EQ(set->X.Count(), 640u);
  ASSERT_EQ(set->Y.Count(), 480u);
  EXPECT_EQ(At(set->X, 639), 639.0);
  EXPECT_EQ(At(set->Y, 479), 479.0);
  ASSERT_EQ(set->Z.Rank(), 2);
  // Dimension 0 is x and y runs fastest, so pixel (x, y) lies at x * 480 + y.
  EXPECT_EQ(set->Z.DimSize(0), 640u);
  // Red counts 1, green 256 and blue 65536: 3 + 512 + 65536 = 66051.
  EXPECT_EQ(At(set->Z, 480), 3 + 256 * 2 + 65536 * 1.0); // column x = 1 starts at 480
  EXPECT_FALSE(set->noZ);

  Arry empty;
  EXPECT_STREQ(DibToArray(DibSection(), empty, 2), "Keine Bitmap gefunden!");
  prompts.AnswerMessageBox(IDOK, "Kein geeignetes Datenformat!");
  Clipboard &clip = Clipboard::Get();
  // The picture pasted above is still on the clipboard; it must go before the next paste can find
  // no usable format.
  ASSERT_TRUE(clip.Open(Client()));
  clip.Empty();
  clip.Close();
  EXPECT_FALSE(Client()->PasteIntoDataSet(0, 0));
  EXPECT_FALSE(Client()->PasteIntoDataSet(7, 0)); // no such set
}

TEST_F(XdfImportTest, ASetCopiedPastesIntoAnotherAndAnArrayReplacesOneField) {
  ASSERT_TRUE(Client()->EnsureDataSets(2));
  BrelixData *source = Client()->DataSet(0);
  source->X.Assign(Ramp(ArrDouble, 3, 1), 0);
  source->Y.Assign(Ramp(ArrDouble, 3, 5), 0);
  source->SetComment("Quelle");
  ASSERT_TRUE(Client()->CopyDataSetToClipboard(0));
  ASSERT_TRUE(Client()->PasteIntoDataSet(1, 0));
  EXPECT_STREQ(Client()->DataSet(1)->comment, "Quelle");
  EXPECT_EQ(At(Client()->DataSet(1)->Y, 2), 7.0);

  // Set 2 shares its Z with set 1; an array pasted into Z with own copies leaves set 1 alone.
  BrelixData *other = Client()->DataSet(1);
  other->Z.Assign(Ramp(ArrDouble, 4, 100), 0);
  BrelixData *target = Client()->DataSet(2);
  // Both sets now use the same Z storage, which is the case the paste below has to separate.
  target->Z.Assign(other->Z, Arry::CopyShare);
  XtdClipbdFile clip;
  ASSERT_EQ(clip.WriteArray(Ramp(ArrDouble, 2, -1), false, 0), nullptr);
  ASSERT_EQ(clip.PutOnClipboard(Client(), nullptr, CLIP_ARRAY), nullptr);
  ProbeChild::View script(nullptr, 1);
  script.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER + 777)
      return std::nullopt;
    for (Window *w : Client()->GetChildren())
      if (auto *d = dynamic_cast<HDialog *>(w); d && d->Exists()) {
        EXPECT_EQ(d->GetCaption(), "Datenfeld in einen Datensatz einfügen:");
        d->GetControl(1276)->SetCaption("2");
        d->SendMessage(WM_COMMAND, IDOK, 0);
        return 0;
      }
    Application::Current()->EndModalLoop(IDCANCEL);
    return 0;
  };
  script.Create();
  // Queued before the paste, whose dialog runs a modal loop as the target dialog does.
  script.PostMessage(WM_USER + 777);
  ASSERT_TRUE(Client()->PasteIntoDataSet(2, 4));
  EXPECT_EQ(target->Z.Count(), 2u);
  EXPECT_EQ(At(target->Z, 0), -1.0);
  // Set 1 keeps its four values from 100 on; a paste that wrote through the shared storage would
  // show here.
  EXPECT_EQ(other->Z.Count(), 4u);
  EXPECT_EQ(At(other->Z, 0), 100.0);
}

TEST_F(XdfImportTest, ToolButtonsAndLayerNamesLoadIntoTheClient) {
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(file_.c_str(), 0, "Test"), nullptr);
    UserToolList buttons;
    ASSERT_TRUE(buttons.Define(2, "Knopf", "PRINT(1)", kToolStatement));
    ASSERT_EQ(buttons.SaveTo(f), nullptr);
    // The blob has one slot of kLayerNameRoom bytes for each layer. The zero fill also ends the
    // name, as only its nine letters are copied.
    std::vector<uint8_t> names(kLayerCount * kLayerNameRoom, 0);
    // The second slot belongs to layer 2, since layer numbers start at 1.
    std::memcpy(names.data() + kLayerNameRoom, "Messungen", 9);
    ASSERT_EQ(f.WriteBlob(XDF_LAYER_NAMES, names.data(), names.size(), 0), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  EXPECT_EQ(Send(0, EntryOf(XDF_USER_BUTTON)), 0);
  const UserToolEntry *button = Client()->toolButtons.list.Find(kToolButtonBase + 2);
  ASSERT_NE(button, nullptr);
  // Compares only the beginning of the label, so text after "Knopf" is allowed.
  EXPECT_EQ(button->Label().rfind("Knopf", 0), 0u);
  EXPECT_EQ(button->commandLine, "PRINT(1)");
  EXPECT_FALSE(button->inactive);
  EXPECT_EQ(Send(0, EntryOf(XDF_LAYER_NAMES)), 0);
  EXPECT_EQ(Client()->layers.Name(2), "Messungen");
}
