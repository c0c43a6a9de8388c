// "Datei-Info" run headless: the listing by kind, the buttons that follow the selection and the
// owner's load request (message 1185).

#include "exchange/fileinfo/file_info_dialog.h"

#include "app/client/xdf_object_record.h"
#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "diagram/diagram.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "nested_dialog.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/list_box.h"
#include "platform/dc.h"
#include "platform/frame/frame_fixture.h"
#include "platform/settings_store.h"
#include "plot/control/diag_control.h"
#include "ui/dialog/modal_script.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"
#include "ui/support/ui_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

using Info = uitest::Scripted<FileInfoDialog>;

// Runs the file information dialog from a script against files that the tests write into a
// temporary folder of their own. A test builds its file with XdfFile() or Write(), hands the path
// to the dialog, clicks through it inside Run() and ends it with Cancel. The owner window stands
// in for the program: its handler notes load requests in asked, which is read once Run() has
// returned. Dialogs that open inside the script are answered by a NestedAnswer set up before the
// click that opens them.
class FileInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the six X in place, so the pattern has to be a
    // modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-info-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    owner_.Create();
    owner_.onMessage = [this](const Message &m) -> std::optional<LResult> {
      if (m.msg != kMsgOpenXdfObject)
        return std::nullopt;
      // lParam carries a pointer to the record. Its numbers are copied out here, so the checks
      // after the dialog don't depend on how long the record lives.
      const auto *r = reinterpret_cast<const XdfObjectRecord *>(m.lParam);
      asked.push_back({static_cast<int>(m.wParam), r->kind, r->index});
      return 1;
    };
  }
  void TearDown() override {
    owner_.Destroy();
    std::filesystem::remove_all(dir_);
  }
  // A comment, a data set of two arrays and, when asked, a string after them.
  std::string XdfFile(bool withNote = false) {
    const std::string path = (dir_ / "objekte.xdf").string();
    XtdDataFile f;
    EXPECT_EQ(f.Create(path.c_str(), 0, "Messreihe"), nullptr);
    Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
    x.FillLinear(0, 2);
    y.FillLinear(5, 1);
    const Arry *set[3] = {&x, &y, nullptr};
    EXPECT_EQ(f.WriteDataSet(set, 2, false, "Kennlinie", 0), nullptr);
    if (withNote) {
      EXPECT_EQ(f.WriteText("Notiz", 0, XDF_STRING), nullptr);
    }
    return path;
  }
  std::string Write(const char *name, const std::string &bytes) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary: it is closed at the end of this statement, so the bytes are in
    // the file before the dialog opens it. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // k counts from the automatic choice: 0 is automatic, 3 is graphics.
  static bool Checked(HDialog &d, int k) {
    return IsDlgButtonChecked(d, kFileInfoAutoId + k) == BST_CHECKED;
  }
  // Sets the line and then sends the list's notification by hand, since the dialog acts on the
  // WM_COMMAND. LBN_SELCHANGE stands for a plain selection, LBN_DBLCLK for a double click.
  static void Select(FileInfoDialog &d, int line, int notification) {
    d.List()->SetSelIndex(line);
    d.SendMessage(WM_COMMAND, CommandWParam(kFileInfoListId, notification),
                  static_cast<LParam>(d.List()->GetHandle()));
  }
  // The layout dialog's answer: bytes, unsigned.
  static void UnsignedBytes(BinFmtDialog &b) {
    uitest::Click(b, kBinFmtByteId);
    // Unsigned matters for bytes from 0x80 up: 0xff has to arrive as 255, where a signed byte
    // would give -1.
    CheckDlgButton(b, kBinFmtSignedId, BST_UNCHECKED);
    uitest::Click(b, IDOK);
  }
  static std::string Text(HDialog &d, int id) { return d.GetControl(id)->GetCaption(); }

  // One load request: mode is the message's wParam, kind and index come from the record behind
  // lParam.
  struct Ask {
    int mode, kind, index;
  };
  std::vector<Ask> asked;
  uitest::Prompts prompts;
  std::filesystem::path dir_;
  test::Recording<Window> owner_{nullptr, 1};
};

} // namespace

TEST_F(FileInfoTest, XdfObjectsListAndLoadThroughTheOwner) {
  const std::string file = XdfFile();
  // The dialog gets these type IDs as a bare pointer without a count. 14 is the ID that the
  // listing prints for a data set.
  const int32_t loadable[] = {14, 0};
  Info dialog(&owner_, file.c_str(), nullptr, loadable);
  dialog.Run([&](FileInfoDialog &d) {
    EXPECT_EQ(d.KindFound(), kInfoXdf);
    EXPECT_EQ(Text(d, kFileInfoFormatId), "XDF (Typ = 0)");
    EXPECT_EQ(d.HeaderLines(), 3);
    ASSERT_EQ(d.List()->GetCount(), 6);
    // With no object selected the button offers the whole file; the selection below turns it into
    // a button for the object.
    EXPECT_EQ(Text(d, kFileInfoLoadId), "Datei &laden");
    d.List()->SetSelIndex(3); // the data set, object 0
    d.SendMessage(WM_COMMAND, CommandWParam(kFileInfoListId, LBN_SELCHANGE),
                  static_cast<LParam>(d.List()->GetHandle()));
    EXPECT_EQ(Text(d, kFileInfoLoadId), "Objekt &laden");
    EXPECT_TRUE(d.GetControl(kFileInfoCopyId)->IsEnabled());
    uitest::Click(d, kFileInfoLoadId);
    uitest::Click(d, IDCANCEL);
  });
  // Exactly one request: neither the selection nor Cancel may send one.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].mode, 0);
  EXPECT_EQ(asked[0].kind, kInfoXdf);
  EXPECT_EQ(asked[0].index, 0);
}

TEST_F(FileInfoTest, TextAndBinaryFilesListByTheirKind) {
  const std::string text = (dir_ / "werte.csv").string();
  std::ofstream(text) << "t;U1\n0;1,5\n1;2,5\n";
  const std::string binary = (dir_ / "roh.bin").string();
  // The length is given because the bytes contain a zero; without it the string would end after
  // three bytes.
  std::ofstream(binary, std::ios::binary) << std::string("\x01\x02\x03\x00\xff", 5);
  // file is a reference, so the two path strings must outlive the loop. The counts are three text
  // lines for the one file, and an offset heading with a single dump line for the five bytes of
  // the other.
  struct Case {
    const std::string &file;
    const char *format;
    int count;
    const char *first;
  };
  for (const Case &c : {Case{text, "Ascii-Text", 3, "1: t;U1"},
                        Case{binary, "unbekannt/binär", 2, "------ 0x0000 (0) ------"}}) {
    Info dialog(&owner_, c.file.c_str(), nullptr, nullptr);
    dialog.Run([&](FileInfoDialog &d) {
      EXPECT_EQ(Text(d, kFileInfoFormatId), c.format);
      ASSERT_EQ(d.List()->GetCount(), c.count);
      EXPECT_EQ(d.List()->GetString(0), c.first);
      EXPECT_FALSE(d.GetControl(kFileInfoLoadId)->IsEnabled()); // the owner loads nothing
      uitest::Click(d, IDCANCEL);
    });
  }
}

TEST_F(FileInfoTest, GraphicsOfAFileThatIsNoXdfReadsItThroughALayout) {
  const std::string text = Write("zahlen.txt", "1;2\n");
  Info dialog(&owner_, text.c_str(), nullptr, nullptr);
  dialog.Run([&](FileInfoDialog &d) {
    // Cancelling the layout lists the file by its kind.
    uitest::Click(d, kFileInfoAutoId + 3);
    {
      // The answer has to be in place before the click: the layout dialog runs modally inside it,
      // and Click() returns only when that dialog is closed. done then proves that the dialog
      // really appeared.
      NestedAnswer<BinFmtDialog> cancel(d, [](BinFmtDialog &b) { uitest::Click(b, IDCANCEL); });
      uitest::Click(d, kFileInfoEnterId);
      EXPECT_TRUE(cancel.done);
    }
    EXPECT_EQ(d.KindShown(), kInfoText);
    // Cancelling also moves the choice from graphics back to automatic, which is why graphics is
    // clicked again further down.
    EXPECT_TRUE(Checked(d, 0));
    EXPECT_TRUE(d.List()->IsVisibleItself());
    EXPECT_EQ(d.List()->GetString(0), "1: 1;2");

    uitest::Click(d, kFileInfoAutoId + 3);
    {
      NestedAnswer<BinFmtDialog> bytes(d, UnsignedBytes);
      uitest::Click(d, kFileInfoEnterId);
      EXPECT_TRUE(bytes.done);
    }
    EXPECT_EQ(d.KindShown(), kInfoDiagram);
    EXPECT_TRUE(Checked(d, 3));
    // The file "1;2\n" has four bytes and gives one value per byte, held as double. The third is
    // the character code of '2', that is 50, not the number 2.
    ASSERT_EQ(d.LayoutData().Count(), 4u);
    EXPECT_EQ(reinterpret_cast<const double *>(d.LayoutData().Data())[2], '2');
    // List and diagram share the dialog in turn: showing one hides the other.
    EXPECT_FALSE(d.List()->IsVisibleItself());
    EXPECT_TRUE(d.DiagramView()->IsVisibleItself());
    ASSERT_EQ(d.DiagramView()->Diagrams().Count(), 1);
    const Diagram *shown = d.DiagramView()->Diagrams().GetAt(0);
    EXPECT_EQ(shown->type, Diag2D);
    EXPECT_EQ(shown->curveCount, 1);

    // A later cancel draws nothing of the values read before.
    {
      // Graphics is still chosen from the successful round, so Enter alone opens the layout again.
      NestedAnswer<BinFmtDialog> cancel(d, [](BinFmtDialog &b) { uitest::Click(b, IDCANCEL); });
      uitest::Click(d, kFileInfoEnterId);
    }
    EXPECT_EQ(d.KindShown(), kInfoText);
    EXPECT_TRUE(d.List()->IsVisibleItself());
    uitest::Click(d, IDCANCEL);
  });
}

TEST_F(FileInfoTest, GraphicsOfAnEmptyFileListsItWithTheReason) {
  const std::string empty = Write("leer.bin", "");
  Info dialog(&owner_, empty.c_str(), nullptr, nullptr);
  dialog.Run([&](FileInfoDialog &d) {
    uitest::Click(d, kFileInfoAutoId + 3);
    // No answer for a layout dialog is prepared, because none may open: an empty file is turned
    // down first, and the reason goes into the list.
    uitest::Click(d, kFileInfoEnterId);
    EXPECT_TRUE(Checked(d, 0));
    ASSERT_EQ(d.List()->GetCount(), 3);
    EXPECT_EQ(d.List()->GetString(1), "Fehler :");
    EXPECT_EQ(d.List()->GetString(2), "Datei ist leer");
    uitest::Click(d, IDCANCEL);
  });
}

TEST_F(FileInfoTest, XdfObjectsDrawOnADoubleClickWhenTheirTypeCan) {
  const std::string file = XdfFile(true);
  Info dialog(&owner_, file.c_str(), nullptr, nullptr);
  dialog.Run([&](FileInfoDialog &d) {
    // The six lines of the plain file and the string as the seventh.
    ASSERT_EQ(d.List()->GetCount(), 7);
    // Queued before the double click, as the message box opens inside it. The text ties the answer
    // to the refusal of an object that can't be drawn.
    prompts.AnswerMessageBox(IDOK, kNotDrawableText);
    uitest::Click(d, kFileInfoAutoId + 3);
    Select(d, 6, LBN_DBLCLK); // the string
    EXPECT_TRUE(Checked(d, 0));
    EXPECT_TRUE(d.List()->IsVisibleItself());

    // The refusal has put the choice back to automatic, yet the double click draws the data set
    // and moves the choice to graphics by itself.
    Select(d, 3, LBN_DBLCLK); // the data set
    EXPECT_TRUE(Checked(d, 3));
    EXPECT_TRUE(d.DiagramView()->IsVisibleItself());
    ASSERT_EQ(d.DiagramView()->Diagrams().Count(), 1);
    // The set's two arrays make one curve, not two.
    EXPECT_EQ(d.DiagramView()->Diagrams().GetAt(0)->curveCount, 1);

    // "&Grafik" chosen for the listing draws the first object.
    uitest::Click(d, kFileInfoEnterId);
    EXPECT_EQ(d.KindShown(), kInfoDiagram);
    EXPECT_EQ(d.DiagramView()->Diagrams().Count(), 1);
    // The listing stays filled while the diagram is shown.
    EXPECT_EQ(d.List()->GetCount(), 7);
    uitest::Click(d, IDCANCEL);
  });
}

TEST_F(FileInfoTest, ADumpLineCopiesTheValuesOfALayout) {
  const std::string binary = Write("roh.bin", std::string("\x01\x02\xff\x04", 4));
  Info dialog(&owner_, binary.c_str(), nullptr, nullptr);
  dialog.Run([&](FileInfoDialog &d) {
    Select(d, 1, LBN_SELCHANGE);
    EXPECT_TRUE(d.GetControl(kFileInfoCopyId)->IsEnabled());
    NestedAnswer<BinFmtDialog> bytes(d, UnsignedBytes);
    uitest::Click(d, kFileInfoCopyId);
    EXPECT_TRUE(bytes.done);
    uitest::Click(d, IDCANCEL);
  });
  // Read after the dialog has ended, so the copied values must outlast it.
  XtdClipbdFile clip(&owner_, CLIP_ARRAY);
  ASSERT_TRUE(clip.Holds());
  Arry *read = nullptr;
  ASSERT_EQ(clip.ReadArray(0, read, false, -1), nullptr);
  // Takes over the array that ReadArray() handed out, so that it is freed even when a later
  // assertion leaves the test.
  std::unique_ptr<Arry> array(read);
  ASSERT_EQ(array->Count(), 4u);
  // One selected line copies the whole file through the layout: four values, the third being 0xff
  // read as 255.
  EXPECT_EQ(reinterpret_cast<const double *>(array->Data())[2], 255);
}

TEST_F(FileInfoTest, RecentNamesGoBackToTheSettingsWithoutTheOnesThatNoLongerOpen) {
  ::setenv("ORVALIS_CONFIG_DIR", dir_.c_str(), 1);
  // Replaces the handler from SetUp(): here the owner serves requests for a settings key, and load
  // requests are no longer recorded.
  owner_.onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_SETTINGS_KEY)
      return std::nullopt;
    return reinterpret_cast<LResult>(NewSettingsKeyFor(m.wParam, m.lParam));
  };
  const std::string text = Write("werte.txt", "1;2\n");
  const std::string gone = (dir_ / "weg.txt").string();
  // The key is a temporary and closed at the end of this statement, before the dialog works on the
  // same settings.
  SettingsKey(kSettingsRoot, "Client", true).WriteStringF("InfoFName%d", 0, gone.c_str());

  // A name given that does not open is listed as it is: nothing, and no file is asked for.
  Info(&owner_, gone.c_str(), "Client", nullptr).Run([&](FileInfoDialog &d) {
    EXPECT_EQ(d.List()->GetCount(), 0);
    EXPECT_EQ(Text(d, kFileInfoNameId), "");
    uitest::Click(d, IDCANCEL);
  });
  Info dialog(&owner_, text.c_str(), "Client", nullptr);
  dialog.Run([&](FileInfoDialog &d) {
    auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kFileInfoComboId));
    ASSERT_NE(combo, nullptr);
    // The name given stands in front, the stored one that no longer opens behind it at index 1.
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetString(0), text);
    // Picks an entry and sends the combo box's notification by hand, as Select() does for the
    // list.
    const auto choose = [&](int i) {
      combo->SetSelIndex(i);
      d.SendMessage(WM_COMMAND, CommandWParam(kFileInfoComboId, CBN_SELCHANGE),
                    static_cast<LParam>(combo->GetHandle()));
    };
    choose(1); // the file that is gone
    EXPECT_EQ(d.List()->GetCount(), 0);
    EXPECT_EQ(Text(d, kFileInfoNameId), "");
    // The failed choice drops its entry, so the file that still opens is the one left, at index 0.
    ASSERT_EQ(combo->GetCount(), 1);
    choose(0);
    EXPECT_EQ(d.List()->GetString(0), "1: 1;2");
    EXPECT_EQ(combo->GetString(0), text);
    uitest::Click(d, IDCANCEL);
  });
  char name[512] = {};
  SettingsKey key(kSettingsRoot, "Client", true);
  EXPECT_TRUE(key.ReadStringF("InfoFName%d", 0, name, sizeof name, ""));
  EXPECT_EQ(std::string(name), text);
  // name still holds the first path here, so the empty result shows that the read replaced it and
  // that no second name was kept.
  key.ReadStringF("InfoFName%d", 1, name, sizeof name, "");
  EXPECT_EQ(std::string(name), "");
  ::unsetenv("ORVALIS_CONFIG_DIR");
}

TEST_F(FileInfoTest, CaptionNamesTheOwnersFirstTextCutToEightyCharacters) {
  Window label(&owner_, 9);
  std::string longText;
  // One piece is 6 characters in 8 bytes, so the text has 120 characters in 160 bytes and a cut
  // counted in bytes would show.
  for (int i = 0; i < 20; ++i)
    longText += "Maß ä ";
  const std::string file = Write("a.txt", "1\n");
  for (const std::string &owned : {std::string("Messung"), longText}) {
    label.SetCaption(owned);
    // The first round creates the label with its text already set; the second changes the text of
    // the existing window.
    if (!label.Exists()) {
      ASSERT_TRUE(label.Create());
    }
    Info(&owner_, file.c_str(), nullptr, nullptr).Run([&](FileInfoDialog &d) {
      const std::string caption = d.GetCaption();
      if (owned.size() < 20) {
        EXPECT_EQ(caption, "Datei-Info (Messung)");
      } else {
        // Counted in characters, never cut inside one.
        EXPECT_EQ(Utf8CharCount(caption), 80u);
        EXPECT_EQ(caption.rfind("Datei-Info (Maß ä Maß", 0), 0u);
        EXPECT_EQ(caption.substr(caption.size() - 4), "...)");
        EXPECT_TRUE(IsValidUtf8(caption));
      }
      uitest::Click(d, IDCANCEL);
    });
  }
  label.Destroy();
}

// Draws the dialog into a picture for viewing; it runs only when disabled tests are asked for.
// ORV_FILEINFO_PNG names the file, otherwise file_info.png in the working directory.
TEST_F(FileInfoTest, DISABLED_PictureOfTheXdfListing) {
  const std::string file = XdfFile();
  const int32_t loadable[] = {14, 0};
  Info dialog(&owner_, file.c_str(), nullptr, loadable);
  dialog.Run([&](FileInfoDialog &d) {
    d.List()->SetSelIndex(3);
    uitest::Pump(10);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv("ORV_FILEINFO_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "file_info.png"));
    uitest::Click(d, IDCANCEL);
  });
}

TEST_F(FileInfoTest, DISABLED_PictureOfTheGraphicsView) {
  std::string bytes;
  // A sine between 28 and 228, a little over two periods in 200 bytes. Values above 127 fit only
  // an unsigned byte, hence UnsignedBytes below.
  for (int i = 0; i < 200; ++i)
    bytes += static_cast<char>(128 + 100 * std::sin(i / 15.0));
  const std::string binary = Write("schwingung.bin", bytes);
  Info dialog(&owner_, binary.c_str(), nullptr, nullptr);
  dialog.Run([&](FileInfoDialog &d) {
    uitest::Click(d, kFileInfoAutoId + 3);
    {
      NestedAnswer<BinFmtDialog> answer(d, UnsignedBytes);
      uitest::Click(d, kFileInfoEnterId);
    }
    uitest::Pump(20);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv("ORV_FILEINFO_GRAPHICS_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "file_info_graphics.png"));
    uitest::Click(d, IDCANCEL);
  });
}
