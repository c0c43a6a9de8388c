// Command files in the command window of the started program: a star search that asks for its
// settings in the automatic-alignment dialog takes what the user confirmed there, and a
// cancelled dialog becomes the script's error state.

#include "align/autoalign/res/auto_match_resources.h"
#include "align/stars/synthetic_field.h"
#include "app/cmdwin/cmd_frame.h"
#include "imagewin/align/auto_match_dialog.h"
#include "imagewin/transfer/transfer_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace transfertest;
namespace fs = std::filesystem;

class ScriptStarDialog : public TransferTest {
protected:
  void TearDown() override {
    std::error_code ec;
    fs::remove(file_, ec);
    TransferTest::TearDown();
  }
  // Runs the lines as a command file in the command window; its output.
  std::string Run(const std::string &lines) {
    std::ofstream(file_, std::ios::binary) << lines;
    CmdFrame *cmd = Client()->GetCommandWindow(false, false);
    if (!cmd)
      return "<no command window>";
    cmd->Edit().Clear();
    cmd->RunCommandFile(file_.c_str(), true, true);
    uitest::Pump();
    return cmd->Edit().Text();
  }
  // The numbers printed after a marker word.
  static std::vector<double> NumbersAfter(const std::string &out, const std::string &marker) {
    std::vector<double> v;
    const size_t at = out.find(marker);
    if (at == std::string::npos)
      return v;
    std::istringstream in(out.substr(at + marker.size()));
    double d;
    while (in >> d)
      v.push_back(d);
    return v;
  }

  std::string file_ =
      (fs::temp_directory_path() / ("orv_star_dialog_" + std::to_string(::getpid()) + ".qcm"))
          .string();
};

TEST_F(ScriptStarDialog, SearchTakesTheSettingsConfirmedInTheDialog) {
  constexpr int W = 160, H = 120;
  BitmapView *v = OpenImage(synth::Render(W, H, synth::RandomStars(12, W, H, 7, 12)));
  ASSERT_NE(v, nullptr);
  const int n = v->Frame()->GetWindowId() - 20302;
  const std::string script = "HANDLE HH\nVAR TT\nHH = IMAGE(" + std::to_string(n) +
                             ")\nTT = HH.FINDSTARS(1, 32, 1000, 1, 5, 4)\n"
                             "PRINT(\"STATUS \")\nPRINT(GETERROR())\nPRINT(\" TABLE \")\n"
                             "PRINT(TT)\n";

  // Cancelled: no search, error state 1.
  std::vector<std::string> captions;
  std::string out;
  Answering(
      [&](HDialog &d, int) {
        captions.push_back(d.GetCaption());
        uitest::Click(d, IDCANCEL);
      },
      [&] { out = Run(script); }, 1);
  EXPECT_EQ(NumbersAfter(out, "STATUS"), (std::vector<double>{1})) << out;
  ASSERT_EQ(captions.size(), 1u);

  // The dialog shows the script's values; three stars confirmed there limit the search, and the
  // window keeps them with the script's plane.
  int shownMaxStars = 0;
  Answering(
      [&](HDialog &d, int) {
        ASSERT_NE(dynamic_cast<AutoMatchDialog *>(&d), nullptr);
        if (platform::Window *edit = d.GetControl(kAmMaxStarsId))
          shownMaxStars = std::atoi(edit->GetCaption().c_str());
        uitest::Type(d, kAmMaxStarsId, "3");
        uitest::Click(d, kAmOkId);
      },
      [&] { out = Run(script); }, 1);
  EXPECT_EQ(shownMaxStars, 1000);
  const std::vector<double> status = NumbersAfter(out, "STATUS");
  ASSERT_FALSE(status.empty()) << out;
  EXPECT_EQ(status[0], 0) << out;
  EXPECT_EQ(NumbersAfter(out, "TABLE").size(), 3u * 17u) << out;
  EXPECT_EQ(v->AutoAlignSettings().detect.maxStars, 3);
  EXPECT_EQ(v->AutoAlignSettings().OptionPlanes(), 1);
  EXPECT_EQ(prompts.Records().size(), 0u);
}

} // namespace
