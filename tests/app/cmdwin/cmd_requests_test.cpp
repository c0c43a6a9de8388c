// The command window's answers to requests: forwarding to the main client and back, handle
// numbers, message boxes, and programs started without a shell.

#include "app/cmdwin/cmd_frame.h"
#include "app/cmdwin/grid_input_hooks.h"
#include "app/shell/shell_fixture.h"
#include "base/array/arry.h"
#include "datasets/grid/dbl_grid.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/grid/grid_input_dialog.h"
#include "datasets/grid/tg_double_edit.h"
#include "datasets/model/brelix_data.h"
#include "script/script_request.h"
#include "support/test_window.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/modal_script.h"
#include "ui/dialog/res/grid_input_resources.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/shell/shell_ids.h"
#include "ui/support/ui_fixture.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

using namespace platform;

namespace {

// Hands script requests to the command window and checks the answer, the fields written back and
// effects such as files, dialogs or a stopped run. SetUp puts a test window in the place of the
// main client; it records each forwarded request and then serves or refuses it, as the answer flag
// says. Input dialogs are worked from inside their modal loop by DialogScript, message boxes by
// answers queued beforehand, so both must be ready before the request is handed in.
class CmdRequestTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    frame = Client()->OpenCommandWindow(false, nullptr);
    ASSERT_NE(frame, nullptr);
    client.onMessage = [this](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_CLIENT_REQUEST || m.wParam != kRequestScript)
        return std::nullopt;
      auto *c = reinterpret_cast<ClientRequest *>(m.lParam);
      // The copy is taken before the record is changed, so seen shows what the window sent and not
      // the reply.
      seen.push_back(*c);
      if (!answer)
        return 0;
      c->code = 77;
      // Adding 1 makes it visible whether the window copies the fields back: a first field of 10
      // returns as 11.
      c->a.word += 1;
      return kRequestHandled;
    };
    frame->SetClient(&client);
  }
  // The three fields and the code all differ, so a swapped or dropped field shows up in the
  // comparison.
  static ScriptRequest Request(int32_t kind, int32_t code = 5) {
    ScriptRequest r;
    r.kind = kind;
    r.first = 10;
    r.second = 20;
    r.third = 30;
    r.code = code;
    return r;
  }

  uitest::Prompts prompts;
  test::TestWindow client{nullptr};
  std::vector<ClientRequest> seen;
  // When false, the client returns 0 instead of kRequestHandled, which the window has to treat as
  // a request nobody served.
  bool answer = true;
  CmdFrame *frame = nullptr;
};

TEST_F(CmdRequestTest, ForwardedKindsCarryTheirSubCodeAndFields) {
  // Each pair is the script's request kind and the sub-kind the client must receive; kind 4, for
  // example, arrives as 11.
  const std::pair<int32_t, int32_t> table[] = {{4, 11}, {11, 3},  {12, 4}, {13, 5},
                                               {14, 6}, {15, 7},  {16, 8}, {19, 12},
                                               {33, 9}, {34, 10}, {9, 0},  {10, 1}};
  for (auto [kind, sub] : table) {
    SCOPED_TRACE(kind);
    seen.clear();
    ScriptRequest r = Request(kind);
    EXPECT_EQ(frame->HandleRequest(r), 77);
    EXPECT_EQ(r.code, 77);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, sub);
    EXPECT_EQ(seen[0].code, kind == 10 ? 0 : 5);
    EXPECT_EQ(seen[0].b.word, 20);
    EXPECT_EQ(seen[0].c.word, 30);
    // Data-set requests by index and copies do not take the fields back.
    EXPECT_EQ(r.first, kind == 9 || kind == 10 ? 10 : 11);
  }
}

TEST_F(CmdRequestTest, UnansweredForwardTellsTheUserAndAnswersZero) {
  answer = false;
  prompts.AnswerMessageBox(IDOK, "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
  ScriptRequest r = Request(15);
  EXPECT_EQ(frame->HandleRequest(r), 0);
  // No answer left over proves that the message box really appeared.
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(CmdRequestTest, DescribeAndUnknownKinds) {
  ScriptRequest r = Request(17);
  r.first = 20305; // the fourth image window
  EXPECT_EQ(frame->HandleRequest(r), 3);
  r = Request(17);
  r.first = 5099;
  EXPECT_EQ(frame->HandleRequest(r), 0);
  r = Request(46);
  EXPECT_EQ(frame->HandleRequest(r), -1);
  EXPECT_EQ(r.kind, -1);
}

TEST_F(CmdRequestTest, ClearAndEchoRequests) {
  frame->Print("text");
  ScriptRequest r = Request(7);
  EXPECT_EQ(frame->HandleRequest(r), 1);
  EXPECT_EQ(frame->Edit().Text(), "");
  EXPECT_EQ(frame->Edit().Room(), CmdEdit::kInitialRoom);
  r = Request(6);
  r.first = -1;
  EXPECT_EQ(frame->HandleRequest(r), 1); // a new window echoes
}

TEST_F(CmdRequestTest, MessageBoxWithoutOwnerKeepsRunsOut) {
  prompts.AnswerMessageBox(IDCANCEL, "Frage");
  ScriptRequest r = Request(8, 0);
  r.first = reinterpret_cast<int64_t>("Frage");
  r.second = reinterpret_cast<int64_t>("Titel");
  r.third = MB_OKCANCEL;
  EXPECT_EQ(frame->HandleRequest(r), IDCANCEL);
  ASSERT_EQ(prompts.Records().size(), 1u);
  // The request passed only MB_OKCANCEL, so this extra bit must have been added by the window.
  EXPECT_TRUE(prompts.Records()[0].type & 0x40000);
  EXPECT_EQ(frame->Edit().waitState, 0);
  // While such a box is open new runs are refused.
  frame->Edit().waitState = 2;
  prompts.AnswerMessageBox(IDOK, "kann keine neue Datei ausgeführt werden!");
  EXPECT_EQ(frame->RunText("PRINT(1)", false), 0);
  // Set by hand above, so it has to be reset by hand, or the window would go on refusing runs.
  frame->Edit().waitState = 0;
}

TEST_F(CmdRequestTest, ExecStartsProgramsWithoutAShell) {
  // Blanks, quotes, ";" and "$(...)" reach the program as one argument, unchanged.
  const std::string name = (dir_ / "a b'c;$(touch x)").string();
  // The quotes keep the name together when the parameters are split; at the blank it would
  // otherwise fall into two arguments.
  const std::string params = "\"" + name + "\"";
  ScriptRequest r = Request(3);
  r.first = reinterpret_cast<int64_t>("touch");
  // The low byte carries the mode, here 3, and the 8 sits in the byte above it, which gives 2051.
  r.second = (8 << 8) | 3;
  r.third = reinterpret_cast<int64_t>(params.c_str());
  EXPECT_EQ(frame->HandleRequest(r), 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  int files = 0;
  for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir_))
    ++files;
  // The count catches a name that was split: touch would then have left a file "a" here as well.
  EXPECT_EQ(files, 3); // config, system and the new file
  // Mode 4 appends ".exe" in EXEC: the bare name is found on the path.
  const std::string second = (dir_ / "second").string();
  r.first = reinterpret_cast<int64_t>("touch.exe");
  r.second = (8 << 8) | 4;
  r.third = reinterpret_cast<int64_t>(second.c_str());
  EXPECT_EQ(frame->HandleRequest(r), 0);
  EXPECT_TRUE(std::filesystem::exists(second));
  // A missing program answers errno.
  r.first = reinterpret_cast<int64_t>("orvalis-no-such-program");
  r.second = 3;
  EXPECT_EQ(frame->HandleRequest(r), ENOENT);
}

// Answers the next modal dialog of the window from inside its loop.
class DialogScript : public test::TestWindow {
public:
  // The window posts a message to itself, and the modal loop that the request starts later
  // delivers it. The handler then looks for an open dialog among the frame's children and runs the
  // script on it.
  DialogScript(CmdFrame &frame, std::function<void(HDialog &)> script)
      : TestWindow(nullptr), frame_(frame), script_(std::move(script)) {
    onMessage = [this](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != uitest::kScriptMessage)
        return std::nullopt;
      for (Window *w : frame_.GetChildren())
        if (auto *d = dynamic_cast<HDialog *>(w); d && d->Exists()) {
          script_(*d);
          ran = true;
        }
      // A run may pump before its dialog opens: look again later.
      if (!ran)
        PostMessage(uitest::kScriptMessage);
      return 0;
    };
    Create();
    PostMessage(uitest::kScriptMessage);
  }
  // Tests check this because the expectations inside a script that never ran would go unnoticed.
  bool ran = false;

private:
  CmdFrame &frame_;
  std::function<void(HDialog &)> script_;
};

TEST_F(CmdRequestTest, NumberInputRowsAndCheckBoxes) {
  NewStr texts;
  // The row labels begin at the third entry and pair up with the numbers in order: "Radius" with
  // radius, ".Abschneiden" with clip, where the leading dot asks for a check box.
  texts.AddEntry("Werte:").AddEntry("").AddEntry("Radius").AddEntry(".Abschneiden");
  double radius = 5, clip = 1;
  double *numbers[] = {&radius, &clip};
  DialogScript script(*frame, [](HDialog &d) {
    uitest::Type(d, 1221, "2e308"); // beyond the row's limit: refused, then a number
    uitest::Click(d, IDOK);
    uitest::Type(d, 1221, "7.5");
    uitest::Click(d, IDOK);
  });
  // Answers the box that refuses 2e308. The dialog stays open after it, so the script can type 7.5
  // and press OK again.
  prompts.AnswerMessageBox(IDOK);
  ScriptRequest r = Request(21, 0);
  r.first = reinterpret_cast<int64_t>(&texts);
  r.second = reinterpret_cast<int64_t>(numbers);
  r.third = 2;
  EXPECT_EQ(frame->HandleRequest(r), 1);
  EXPECT_TRUE(script.ran);
  EXPECT_EQ(radius, 7.5);
  EXPECT_EQ(clip, 1);
}

TEST_F(CmdRequestTest, CancelledTextInputStopsTheRunUnlessAskedToKeepRunning) {
  NewStr texts;
  texts.AddEntry("Name:").AddEntry("").AddEntry("Dateiname");
  NewStr text;
  text.Assign("alt");
  for (int32_t keep : {1, 0}) {
    SCOPED_TRACE(keep);
    DialogScript script(*frame, [](HDialog &d) {
      uitest::Type(d, 1276, "neu");
      uitest::Click(d, IDCANCEL);
    });
    // Cleared in each pass, so that the flag found afterwards comes from this request alone.
    frame->Session().Blocks().Top().flags &= ~BlockStop;
    ScriptRequest r = Request(24, keep);
    r.first = reinterpret_cast<int64_t>(&texts);
    r.third = reinterpret_cast<int64_t>(&text);
    EXPECT_EQ(frame->HandleRequest(r), 0);
    EXPECT_STREQ(text.text, "alt");
    EXPECT_EQ((frame->Session().Blocks().Top().flags & BlockStop) != 0, keep == 0);
  }
}

TEST_F(CmdRequestTest, ArrayInputEditsTheScriptsArrayInPlace) {
  frame->RunText("VAR A = VECTOR(1, 2, 3)", false);
  DialogScript script(*frame, [](HDialog &d) {
    auto *g = dynamic_cast<GridInputDialog *>(&d);
    ASSERT_NE(g, nullptr);
    // The second text is the dialog's help.
    EXPECT_EQ(g->GetTemplate().id.number, kGridInputHelp);
    EXPECT_EQ(g->GetCaption(), "Tabelle");
    EXPECT_EQ(GetDlgItemText(*g, kInputPromptId), "Werte:");
    EXPECT_TRUE(g->ArrayGrid()->Editor()->AcceptSpecial());
    const double v = 7;
    g->ArrayGrid()->StoreCell(1, 1, &v);
    uitest::Click(d, IDOK);
  });
  frame->RunText("VAR V = INPUT(A, \"Werte:\", \"Tabelle\", 0, \"Hilfe\")\n"
                 "PRINT(A[1] * 100 + V)",
                 false);
  EXPECT_TRUE(script.ran);
  // 701 is 7 * 100 + 1: the edited element and the 1 that INPUT answers on OK. Without the edit
  // A[1] would still be 2 and the line would show 201.
  EXPECT_NE(frame->Edit().Text().find("701"), std::string::npos) << frame->Edit().Text();
}

TEST_F(CmdRequestTest, CancelledArrayInputLeavesItAndStopsUnlessAskedToKeepRunning) {
  frame->RunText("VAR B = VECTOR(4, 5)", false);
  for (int32_t keep : {1, 0}) {
    SCOPED_TRACE(keep);
    // Empties the text, or the 4111 printed in the first pass would still be found in the second.
    frame->RunText("CLS", false);
    DialogScript script(*frame, [](HDialog &d) {
      auto *g = dynamic_cast<GridInputDialog *>(&d);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->GetTemplate().id.number, kGridInput); // no second text: no help
      EXPECT_EQ(GetDlgItemText(*g, kInputPromptId), "Eingabe:");
      const double v = 9;
      g->ArrayGrid()->StoreCell(1, 0, &v);
      uitest::Click(d, IDCANCEL);
    });
    const std::string line = "VAR V = INPUT(B, \"Eingabe:\", \"\", " + std::to_string(keep) +
                             ")\nPRINT(B[0] * 1000 + 111 + V)";
    frame->RunText(line.c_str(), false);
    EXPECT_TRUE(script.ran);
    // B[0] keeps its 4 and a cancelled INPUT answers 0, so the line gives 4 * 1000 + 111 + 0. With
    // keep at 0 the run stops before PRINT and the number never appears.
    EXPECT_EQ(frame->Edit().Text().find("4111") != std::string::npos, keep == 1)
        << frame->Edit().Text();
  }
}

TEST_F(CmdRequestTest, DataSetInputStoresTheSetOnOk) {
  BrelixData set;
  set.X = Arry(ArrDouble, 2u);
  set.Y = Arry(ArrDouble, 2u);
  // Zeroed arrays make sure that the 3.5 found later can only come from the dialog.
  set.X.SetZero();
  set.Y.SetZero();
  set.noZ = 1;
  NewStr texts;
  texts.AddEntry("Datensatz").AddEntry("").AddEntry("Werte:");
  DialogScript script(*frame, [](HDialog &d) {
    auto *g = dynamic_cast<GridInputDialog *>(&d);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->DataSetGrid(), nullptr);
    const double v = 3.5;
    g->DataSetGrid()->StoreCell(1, 2, &v);
    uitest::Click(d, IDOK);
  });
  ScriptRequest r = Request(23, 0);
  r.first = reinterpret_cast<int64_t>(&texts);
  r.third = reinterpret_cast<int64_t>(&set);
  EXPECT_EQ(frame->HandleRequest(r), 1);
  EXPECT_TRUE(script.ran);
  int32_t i = 1;
  EXPECT_EQ(*reinterpret_cast<const double *>(set.Y.ElementPtr(&i, 0)), 3.5);
  // The code is 0, which stops the run on a cancel; after OK the run must go on all the same.
  EXPECT_EQ(frame->Session().Blocks().Top().flags & BlockStop, 0u);
}

#ifdef NDEBUG
// A debug build asserts instead: every start of the program sets the hook.
TEST_F(CmdRequestTest, ArrayInputWithoutTheGridsHookTellsTheUserAndAnswersZero) {
  // The hooks are shared by the whole program, so they are copied whole and put back once the
  // request has been answered.
  const GridInputHooks kept = TheGridInputHooks();
  TheGridInputHooks().edit = nullptr;
  Arry array(ArrDouble, 2u);
  array.SetZero();
  NewStr texts;
  texts.AddEntry("Tabelle").AddEntry("").AddEntry("Werte:");
  prompts.AnswerMessageBox(IDOK, "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
  ScriptRequest r = Request(22, 1);
  r.first = reinterpret_cast<int64_t>(&texts);
  r.third = reinterpret_cast<int64_t>(&array);
  EXPECT_EQ(frame->HandleRequest(r), 0);
  TheGridInputHooks() = kept;
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}
#endif

} // namespace
