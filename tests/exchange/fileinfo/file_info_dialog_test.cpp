// "Datei-Info" run headless: the listing by kind, the buttons that follow the selection and the
// owner's load request (message 1185).

#include "exchange/fileinfo/file_info_dialog.h"

#include "app/mdi/child_messages.h"
#include "base/array/arry.h"
#include "base/datafile/xdf_file.h"
#include "exchange/xdfimport/xdf_object_record.h"
#include "platform/controls/list_box.h"
#include "platform/dc.h"
#include "platform/frame/frame_fixture.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

using Info = uitest::Scripted<FileInfoDialog>;

class FileInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-info-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    owner_.Create();
    owner_.onMessage = [this](const Message &m) -> std::optional<LResult> {
      if (m.msg != kMsgOpenXdfObject)
        return std::nullopt;
      const auto *r = reinterpret_cast<const XdfObjectRecord *>(m.lParam);
      asked.push_back({static_cast<int>(m.wParam), r->kind, r->index});
      return 1;
    };
  }
  void TearDown() override {
    owner_.Destroy();
    std::filesystem::remove_all(dir_);
  }
  std::string XdfFile() {
    const std::string path = (dir_ / "objekte.xdf").string();
    XtdDataFile f;
    EXPECT_EQ(f.Create(path.c_str(), 0, "Messreihe"), nullptr);
    Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
    const Arry *set[3] = {&x, &y, nullptr};
    EXPECT_EQ(f.WriteDataSet(set, 2, false, "Kennlinie", 0), nullptr);
    return path;
  }
  static std::string Text(HDialog &d, int id) { return d.GetControl(id)->GetCaption(); }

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
  const int32_t loadable[] = {14, 0};
  Info dialog(&owner_, file.c_str(), nullptr, loadable);
  dialog.Run([&](FileInfoDialog &d) {
    EXPECT_EQ(d.KindFound(), kInfoXdf);
    EXPECT_EQ(Text(d, kFileInfoFormatId), "XDF (Typ = 0)");
    EXPECT_EQ(d.HeaderLines(), 3);
    ASSERT_EQ(d.List()->GetCount(), 6);
    EXPECT_EQ(Text(d, kFileInfoLoadId), "Datei &laden");
    d.List()->SetSelIndex(3); // the data set, object 0
    d.SendMessage(WM_COMMAND, CommandWParam(kFileInfoListId, LBN_SELCHANGE),
                  static_cast<LParam>(d.List()->GetHandle()));
    EXPECT_EQ(Text(d, kFileInfoLoadId), "Objekt &laden");
    EXPECT_TRUE(d.GetControl(kFileInfoCopyId)->IsEnabled());
    uitest::Click(d, kFileInfoLoadId);
    uitest::Click(d, IDCANCEL);
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].mode, 0);
  EXPECT_EQ(asked[0].kind, kInfoXdf);
  EXPECT_EQ(asked[0].index, 0);
}

TEST_F(FileInfoTest, TextAndBinaryFilesListByTheirKind) {
  const std::string text = (dir_ / "werte.csv").string();
  std::ofstream(text) << "t;U1\n0;1,5\n1;2,5\n";
  const std::string binary = (dir_ / "roh.bin").string();
  std::ofstream(binary, std::ios::binary) << std::string("\x01\x02\x03\x00\xff", 5);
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
