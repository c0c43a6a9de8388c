// Colour-channel loops, tool buttons, event links and event information in a session whose
// client side (requests 4 and 19) is played by the test.

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "platform/scripted_prompter.h"
#include "script/script_request.h"
#include "script/script_test_util.h"
#include "script/session/script_session.h"
#include "script/statements/statement_builtins.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct ToolRequest {
  int64_t first = 0;
  std::string caption, command;
  int64_t third = 0;
  std::vector<int32_t> sources;
  int32_t code = 0;
};

// Answers the client's requests: tool buttons and event links with `answer`, event
// information with the numbers 1, 2, 3.
class ClientSession : public ScriptSession {
public:
  int32_t HandleRequest(ScriptRequest &r) override {
    if (r.kind == 4) {
      ToolRequest t;
      t.first = r.first;
      t.code = r.code;
      t.third = r.third;
      if (r.code >= 0) { // a tool button: caption and command texts, flag
        if (r.first)
          t.caption = reinterpret_cast<const char *>(r.first);
      } else if (r.third) { // an event link: mode, command, source list
        const auto *list = reinterpret_cast<const int32_t *>(r.third);
        t.sources.assign(list, list + 2 + list[0]);
      }
      if (r.second)
        t.command = reinterpret_cast<const char *>(r.second);
      tools.push_back(t);
      r.code = answer;
      return r.code;
    }
    if (r.kind == 19) {
      infoSelector = r.second;
      auto *a = reinterpret_cast<Arry *>(r.first);
      const uint32_t n = 3;
      a->Create(ArrDouble, 1, &n);
      for (uint32_t i = 0; i < n; ++i)
        reinterpret_cast<double *>(a->FirstElementPtr())[i] = i + 1;
      r.code = 1;
      return 1;
    }
    return ScriptSession::HandleRequest(r);
  }
  std::vector<ToolRequest> tools;
  int32_t answer = 7;
  int64_t infoSelector = -1;
};

class ToolTest : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    session.SetOutput([this](std::string_view s) { out.append(s); });
  }
  std::string Run(const std::string &text) {
    out.clear();
    session.RunText(text.c_str());
    return out;
  }
  static uint64_t BitsAt(const Arry &a, int32_t i) {
    uint64_t b;
    std::memcpy(&b, a.ElementPtr(&i, 0), 8);
    return b;
  }
  static void SetBits(Arry &a, int32_t i, uint64_t b) { std::memcpy(a.ElementPtr(&i, 0), &b, 8); }
  ClientSession session;
  std::string out;
};

TEST_F(ToolTest, ColourLoopsVisitTheMaskedChannels) {
  Arry &image = MakeArrayVar("IMG", {2});
  StoreArrayElement(image, 0, 0x030201);
  StoreArrayElement(image, 1, 0x060504);
  Run("VAR CH\nIMG.FORRGB(CH, V1){ V2 = V2 + 1; CH = V1 + 10 }");
  EXPECT_EQ(Value("V2"), 3);
  EXPECT_EQ(Value("V1"), 2);
  const int32_t i0 = 0, i1 = 1;
  EXPECT_EQ(SvElementAsDouble(image.ElementPtr(&i0, 0), image.Type()), 0x0C0B0A);
  EXPECT_EQ(SvElementAsDouble(image.ElementPtr(&i1, 0), image.Type()), 0x0C0B0A);
  // Mask 8: one pass over alpha only; mask 0: no pass at all.
  Run("V2 = 0\nIMG.FORRGBA(CH, V1, 8){ V2 = V2 + 1; V3 = V1 }");
  EXPECT_EQ(Value("V2"), 1);
  EXPECT_EQ(Value("V3"), 3);
  // The skipped block ends the loop: the statements after it run as usual.
  EXPECT_EQ(Run("V2 = 0\nIMG.FORRGBA(CH, V1, 0){ V2 = V2 + 1 }\nV3 = 7").find("erwartet"),
            std::string::npos);
  EXPECT_EQ(Value("V2"), 0);
  EXPECT_EQ(Value("V3"), 7);
}

TEST_F(ToolTest, SixteenBitLoopsKeepTheOtherChannels) {
  Arry &image = MakeArrayVar("IMG", {2});
  SetBits(image, 0, 0xBF8D000000000000ull);                       // a new colour: alpha 49037
  SetBits(image, 1, 0x0004000300020001ull);                       // 1, 2, 3, 4
  Run("VAR CH\nIMG.FORRGBA16(CH, V1, 8){ V2 = V1; CH = 70000 }"); // alpha only, clamped
  EXPECT_EQ(Value("V2"), 3);
  EXPECT_EQ(BitsAt(image, 0), 0xFFFF000000000000ull);
  EXPECT_EQ(BitsAt(image, 1), 0xFFFF000300020001ull);
  Run("IMG.FORRGB16(CH){ CH = -5 }"); // below 0 gives 0, alpha kept
  EXPECT_EQ(BitsAt(image, 1), 0xFFFF000000000000ull);
  EXPECT_NE(Run("IMG.FORRGB16(5){ V1 = 1 }").find("Die erste Variable muss ein Feld aufnehmen"),
            std::string::npos);
}

TEST_F(ToolTest, ToolButtons) {
  EXPECT_NE(Run("TOOLBUTTON(0, \"a\", \"b\")").find("Ungültiger Tool-Button-Index!"),
            std::string::npos);
  EXPECT_TRUE(session.tools.empty()); // nothing was sent
  Run("V1 = TOOLBUTTON(3, \"Knopf\", \"PRINT(1)\", 2)");
  ASSERT_EQ(session.tools.size(), 1u);
  EXPECT_EQ(session.tools[0].caption, "Knopf");
  EXPECT_EQ(session.tools[0].command, "PRINT(1)");
  EXPECT_EQ(session.tools[0].third, 1); // mode 2 sets the flag
  EXPECT_EQ(session.tools[0].code, 2);  // the button number - 1
  EXPECT_EQ(Value("V1"), 7);
  Run("TOOLBUTTON(2)"); // without caption and command: the button is removed
  ASSERT_EQ(session.tools.size(), 2u);
  EXPECT_EQ(session.tools[1].first, 0);
  EXPECT_EQ(session.tools[1].command, "");
  EXPECT_NE(Run("TOOLBUTTON(1, \"a\", \"b\", 5)").find("Ungültiger Modus-Parameter!"),
            std::string::npos);
  session.answer = 0;
  EXPECT_NE(Run("TOOLBUTTON(1, \"a\", \"b\")").find("Ungültiger Tool-Button-Index!"),
            std::string::npos);
  // Mode 1: the command names a command file whose text becomes the command.
  session.answer = 7;
  const auto file = std::filesystem::temp_directory_path() /
                    ("orv_tool_test_" + std::to_string(::getpid()) + ".qcm");
  std::ofstream(file) << "PRINT(\"aus Datei\")\n";
  Run("TOOLBUTTON(4, \"Datei\", \"" + file.string() + "\", 1)");
  EXPECT_EQ(session.tools.back().command, "PRINT(\"aus Datei\")\n");
  std::filesystem::remove(file);
}

TEST_F(ToolTest, EventLinks) {
  Run("SETEVENTLINK(5, 3, \"PRINT(1)\", 1, 9)");
  ASSERT_EQ(session.tools.size(), 1u);
  EXPECT_EQ(session.tools[0].first, 1); // the mode with bit 0 set
  EXPECT_EQ(session.tools[0].command, "PRINT(1)");
  EXPECT_EQ(session.tools[0].sources, (std::vector<int32_t>{1, 9, 2})); // category 3 stored as 2
  EXPECT_EQ(session.tools[0].code, -7);
  Run("SETEVENTLINK(4)"); // removal: no command, one default source
  ASSERT_EQ(session.tools.size(), 2u);
  EXPECT_EQ(session.tools[1].first, 0);
  EXPECT_EQ(session.tools[1].sources, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(session.tools[1].code, -6);
  MakeArrayVar("MANY", {63});
  struct Case {
    const char *call, *message;
  } cases[] = {
      {"SETEVENTLINK(1, MANY, \"x\", 1)", "Zu viele Handles!"},
      {"SETEVENTLINK(200)", "Ungültiger Link-Index!"},
      {"SETEVENTLINK(0, 1, \"x\", 1)", "Ungültiger Link-Index!"},
      {"SETEVENTLINK(1, 7, \"x\", 1)", "Ungültige Ereignisquellen-Kategorie!"},
  };
  for (const Case &c : cases)
    EXPECT_NE(Run(c.call).find(c.message), std::string::npos) << c.call << ": " << out;
  EXPECT_EQ(session.tools.size(), 2u);
}

TEST_F(ToolTest, EventInformationFromTheClient) {
  Run("VAR EV = GETEVENTINFO(2)");
  EXPECT_EQ(session.infoSelector, 2);
  ASSERT_EQ(Slot("EV").kind, SvArrayVar);
  EXPECT_EQ(SvArrayPtr(Slot("EV"))->Count(), 3u);
}

} // namespace
