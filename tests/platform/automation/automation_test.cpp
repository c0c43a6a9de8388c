#include "platform/automation.h"

#include "support/child_limits.h"
#include "support/office.h"
#include "support/packed_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <limits>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

using platform::AutomationError;
using platform::ObjectRef;
using platform::Variant;

namespace {

const std::string kBridge = ORV_TEST_DATA_DIR "/../../share/orvalis/calc_bridge.py";

platform::AutomationOptions RealBridge() {
  platform::AutomationOptions options;
  options.script = kBridge;
  return options;
}

// The message of the AutomationError that f throws, "" when it throws none.
template <class F> std::string ErrorOf(F &&f) {
  try {
    f();
  } catch (const AutomationError &e) {
    return e.what();
  }
  return "";
}

// ---- Values in memory and as the bridge writes them ----

using packedcells::kTextBits;
using packedcells::Packed;

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

TEST(AutomationVariant, ScalarsKeepTypeAndValue) {
  struct Case {
    const char *what;
    Variant v;
    uint16_t type;
  };
  const Case cases[] = {
      {"empty", Variant(), platform::VT_EMPTY},
      {"null", Variant::Null(), platform::VT_NULL},
      {"i2", Variant::I2(-7), platform::VT_I2},
      {"i4", Variant::I4(123456), platform::VT_I4},
      {"r4", Variant::R4(1.5f), platform::VT_R4},
      {"r8", Variant::R8(-2.25), platform::VT_R8},
      {"cy", Variant::Currency(35000), platform::VT_CY},
      {"date", Variant::Date(61.5), platform::VT_DATE},
      {"bool", Variant::Bool(true), platform::VT_BOOL},
      {"ui1", Variant::UI1(200), platform::VT_UI1},
      {"text", Variant::Text("Größe \"x\"\n"), platform::VT_BSTR},
      {"missing", Variant::Missing(), platform::VT_ERROR},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.v.Type(), c.type) << c.what;
    // Copies and round trips through the bridge's JSON keep type and value.
    const Variant back = platform::DecodeBridgeValue(platform::EncodeBridgeValue(Variant(c.v)));
    EXPECT_EQ(back.Type(), c.type) << c.what << ": " << platform::EncodeBridgeValue(c.v);
    EXPECT_EQ(platform::EncodeBridgeValue(back), platform::EncodeBridgeValue(c.v)) << c.what;
  }
  EXPECT_EQ(Variant::I2(-7).I2Value(), -7);
  EXPECT_EQ(Variant::Currency(35000).CurrencyValue(), 35000);
  EXPECT_EQ(Variant::Date(61.5).DateValue(), 61.5);
  EXPECT_TRUE(Variant::Bool(true).BoolValue());
  EXPECT_EQ(Variant::UI1(200).UI1Value(), 200);
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(Variant::Missing().ErrorValue(), platform::kDispParamNotFound);
  EXPECT_FALSE(Variant::Error(5).IsMissing());
  EXPECT_NE(ErrorOf([] { (void)Variant::R8(1).I4Value(); }), "");
  EXPECT_NE(ErrorOf([] { (void)Variant().TextValue(); }), "");
}

TEST(AutomationVariant, ArraysKeepBoundsShapeAndElements) {
  Variant a = Variant::Array2D(1, 2, 1, 3); // rows 1..2, columns 1..3
  ASSERT_TRUE(a.IsArray());
  EXPECT_EQ(a.Dimensions(), 2);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 3; ++c)
      a.At(r, c) = Variant::R8(r * 10 + c);
  a.At(2, 3) = Variant::Text("z");
  EXPECT_EQ(a.Elements()[1].R8Value(), 12); // row by row
  EXPECT_NE(ErrorOf([&] { (void)a.At(0, 1); }), "");
  EXPECT_NE(ErrorOf([&] { (void)a.At(1, 4); }), "");
  EXPECT_NE(ErrorOf([&] { (void)a.At(1); }), ""); // not 1-D

  Variant rows = Variant::Array1D(0, 2); // Calc's form: an array of rows
  rows.At(0) = Variant::Array1D(0, 2);
  rows.At(1) = Variant::Array1D(-3, 1);
  rows.At(0).At(1) = Variant::R8(std::numeric_limits<double>::quiet_NaN());
  rows.At(1).At(-3) = Variant::R8(-std::numeric_limits<double>::infinity());

  const Variant copy = a; // deep
  a.At(1, 1) = Variant::I4(0);
  EXPECT_EQ(copy.At(1, 1).R8Value(), 11);

  for (const Variant *v : {&copy, static_cast<const Variant *>(&rows)}) {
    const Variant back = platform::DecodeBridgeValue(platform::EncodeBridgeValue(*v));
    EXPECT_EQ(platform::EncodeBridgeValue(back), platform::EncodeBridgeValue(*v));
  }
  const Variant back = platform::DecodeBridgeValue(platform::EncodeBridgeValue(copy));
  EXPECT_EQ(back.LowerBound(0), 1);
  EXPECT_EQ(back.Count(1), 3u);
  EXPECT_EQ(back.At(2, 3).TextValue(), "z");
  const Variant rowsBack = platform::DecodeBridgeValue(platform::EncodeBridgeValue(rows));
  EXPECT_TRUE(std::isnan(rowsBack.At(0).At(1).R8Value()));
  EXPECT_EQ(rowsBack.At(1).LowerBound(0), -3);
  EXPECT_EQ(rowsBack.At(1).At(-3).R8Value(), -std::numeric_limits<double>::infinity());
}

TEST(AutomationVariant, DecodesTheBridgesTextsAndRefusesDamage) {
  const Variant v = platform::DecodeBridgeValue(
      R"([1, 2.0, -3e2, 4294967296, "a\u00e4\ud83d\ude00\t", true, null, {"t":"i2","v":5}])");
  ASSERT_EQ(v.Count(0), 8u);
  EXPECT_EQ(v.At(0).Type(), platform::VT_I4);
  EXPECT_EQ(v.At(1).Type(), platform::VT_R8);
  EXPECT_EQ(v.At(2).R8Value(), -300);
  EXPECT_EQ(v.At(3).R8Value(), 4294967296.0); // beyond 32 bits: a real number
  EXPECT_EQ(v.At(4).TextValue(), "a\xc3\xa4\xf0\x9f\x98\x80\t");
  EXPECT_EQ(v.At(6).Type(), platform::VT_EMPTY);
  EXPECT_EQ(v.At(7).I2Value(), 5);

  const std::string deep(200, '[');
  for (const char *bad : {"", "[1,", "\"abc", "\"\\x\"", "{\"t\":\"i2\",\"v\":70000}",
                          "{\"t\":\"a2\",\"l\":[0,0],\"n\":[2,2],\"v\":[1,2,3]}",
                          "{\"t\":\"what\",\"v\":1}", "[1] 2", "tru", deep.c_str()})
    EXPECT_NE(ErrorOf([bad] { platform::DecodeBridgeValue(bad); }), "") << bad;
}

TEST(AutomationVariant, PackedCellRowsDecodeAsRowsOfCells) {
  const std::string cells = Packed({kTextBits, Bits(2.5), Bits(-1e308), kTextBits,
                                    Bits(std::numeric_limits<double>::quiet_NaN()), Bits(0)});
  const Variant v = platform::DecodeBridgeValue(R"({"t":"d2","n":[3,2],"b":")" + cells +
                                                R"(","s":["Zeit",""]})");
  ASSERT_EQ(v.Dimensions(), 1);
  ASSERT_EQ(v.Count(0), 3u);
  for (const Variant &row : v.Elements())
    ASSERT_EQ(row.Count(0), 2u);
  EXPECT_EQ(v.At(0).At(0).TextValue(), "Zeit");
  EXPECT_EQ(v.At(0).At(1).R8Value(), 2.5);
  EXPECT_EQ(v.At(1).At(0).R8Value(), -1e308);
  EXPECT_EQ(v.At(1).At(1).TextValue(), "");
  EXPECT_TRUE(std::isnan(v.At(2).At(0).R8Value()));
  EXPECT_EQ(v.At(2).At(1).R8Value(), 0);
  // Every padding of the last group.
  for (size_t n : {1u, 2u, 3u}) {
    const std::string one = Packed({Bits(1.0 + static_cast<double>(n))});
    EXPECT_EQ(platform::DecodeBridgeValue(R"({"t":"d2","n":[1,1],"b":")" + one + R"(","s":[]})")
                  .At(0)
                  .At(0)
                  .R8Value(),
              1.0 + static_cast<double>(n));
  }
  // Ranges longer than a piece of the decoder, with texts across the pieces and every padding.
  for (uint32_t rows : {143u, 144u, 145u}) {
    std::vector<uint64_t> bits;
    std::string texts;
    for (uint32_t k = 0; k < rows * 7; ++k) {
      if (k % 50 == 3) {
        bits.push_back(kTextBits);
        texts += (texts.empty() ? "\"t" : ",\"t") + std::to_string(k) + "\"";
      } else {
        bits.push_back(Bits(k * 0.25 - 7));
      }
    }
    const Variant v = platform::DecodeBridgeValue(R"({"t":"d2","n":[)" + std::to_string(rows) +
                                                  R"(,7],"b":")" + Packed(bits) + R"(","s":[)" +
                                                  texts + "]}");
    ASSERT_EQ(v.Count(0), rows);
    for (uint32_t k = 0; k < rows * 7; ++k) {
      const Variant &cell = v.At(k / 7).At(k % 7);
      if (k % 50 == 3)
        ASSERT_EQ(cell.TextValue(), "t" + std::to_string(k)) << rows << " " << k;
      else
        ASSERT_EQ(cell.R8Value(), k * 0.25 - 7) << rows << " " << k;
    }
  }
  const std::string two = Packed({Bits(1), Bits(2)});
  const std::string text = Packed({kTextBits, Bits(2)});
  for (const std::string &bad : std::vector<std::string>{
           R"({"t":"d2","n":[1,3],"b":")" + two + R"(","s":[]})",  // counts and cells differ
           R"({"t":"d2","n":[1,2],"b":")" + text + R"(","s":[]})", // a text missing
           R"({"t":"d2","n":[1,2],"b":")" + text + R"(","s":["a","b"]})", // a text too many
           R"({"t":"d2","n":[1,2],"b":")" + text + R"(","s":[5]})",        // a text that is none
           R"({"t":"d2","n":[1,2],"b":")" + two.substr(0, 20) + R"(","s":[]})", // cut short
           R"({"t":"d2","n":[1,2],"b":")" + two.substr(0, 21) + R"(","s":[]})", // not in fours
           R"({"t":"d2","n":[1,2],"b":"*)" + two.substr(1) + R"(","s":[]})",   // not base64
           R"({"t":"d2","n":[1,1],"b":"AAAAAAA=AAA=","s":[]})", // padding inside
           R"({"t":"d2","n":[-1,-2],"b":"","s":[]})",
           R"({"t":"d2","n":[4000000000,0],"b":"","s":[]})", // rows of nothing, unpaid for
           R"({"t":"d2","n":[1,1],"b":"AAAAAAAAAAAA","s":[]})", // the padding missing
           R"({"t":"d2","n":[1,1],"b":"AAAAAAAAAA==","s":[]})", // a pad too many
           R"({"t":"d2","n":[1],"b":"","s":[]})",
       })
    EXPECT_NE(ErrorOf([&bad] { platform::DecodeBridgeValue(bad); }), "") << bad;
}

// ---- Bridges that die, stay silent or talk nonsense ----

class BrokenBridge : public ::testing::Test {
protected:
  void TearDown() override { platform::ShutdownAutomation(); }

  // The message of starting a bridge made of script, run by python (the system's Python 3 when
  // empty).
  std::string Start(const std::string &script, const std::string &python = "") {
    const std::string path = folder_.File("bridge.py");
    std::ofstream(path) << script;
    platform::AutomationOptions options;
    options.script = path;
    options.python = python;
    options.timeoutMs = timeoutMs_;
    return ErrorOf(
        [&] { root_ = platform::CreateAutomationObject("com.sun.star.ServiceManager", options); });
  }

  officetest::TempFolder folder_;
  ObjectRef root_;
  // The program's own bound: the interpreter alone may take seconds to start on a busy machine,
  // so a bridge that answers (or ends) by itself never meets it. Only where the bound is to end
  // the wait is it shorter.
  int timeoutMs_ = platform::AutomationOptions().timeoutMs;
};

// A bound that ends the wait for a bridge that never answers: nothing has to happen within it.
constexpr int kSilenceMs = 1500;

TEST_F(BrokenBridge, DeadSilentOrGarbledBridgeGivesTheErrorWithinTheBound) {
  struct Case {
    const char *what;
    const char *script;
    int bound;
    const char *message;
  };
  const Case cases[] = {
      {"dies at once", "import sys\nsys.stderr.write('kaputt')\nsys.exit(3)\n", timeoutMs_,
       "Code 3"},
      // Ended by the bound, whether the interpreter got to run or not.
      {"never answers", "import time\ntime.sleep(60)\n", kSilenceMs, "antwortet nicht"},
      // Then waits for the end of its input, which comes when the test ends it.
      {"answers nonsense",
       "import sys\nsys.stdin.readline()\nprint('Rxyz', flush=True)\nfor line in sys.stdin:\n"
       "  pass\n",
       timeoutMs_, "Ungültige Antwort"},
  };
  for (const Case &c : cases) {
    timeoutMs_ = c.bound;
    const std::string message = Start(c.script);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

TEST_F(BrokenBridge, BridgeDyingAfterConnectFailsLaterCalls) {
  // Answers the connection with an object, then ends at the next request.
  const std::string message = Start(
      "import sys\nsys.stdin.readline()\nprint('R[{\"t\":\"o\",\"h\":1},0,\"\"]', flush=True)\n"
      "sys.stdin.readline()\n");
  ASSERT_EQ(message, "");
  ASSERT_FALSE(root_.Empty());
  EXPECT_NE(ErrorOf([&] { root_.Call("createInstance"); }).find("abgebrochen"), std::string::npos);
  // The bridge is gone: the old reference says so at once.
  EXPECT_NE(ErrorOf([&] { root_.Get("Count"); }).find("beendet"), std::string::npos);
  EXPECT_NE(ErrorOf([] { ObjectRef().Call("x"); }), "");
}

TEST_F(BrokenBridge, PostedCallsAnswerWithTheNextRequest) {
  // Connects, refuses the posted call once the test has gone on after posting, then answers 7
  // and 8 to the next two requests.
  const std::string goOn = folder_.File("weiter");
  ASSERT_EQ(Start("import sys, os, time\nsys.stdin.readline()\n"
                  "print('R[{\"t\":\"o\",\"h\":1},0,\"\"]', flush=True)\nsys.stdin.readline()\n"
                  "for k in range(6000):\n  if os.path.exists('" +
                  goOn +
                  "'):\n    break\n  time.sleep(0.01)\n"
                  "print('E\"Schließen abgelehnt\"', flush=True)\n"
                  "for n in (7, 8):\n  sys.stdin.readline()\n  print('R%d' % n, flush=True)\n"
                  "sys.stdin.readline()\n"),
            "");
  // Posting does not wait for the reply, which comes only after it: waiting would end in the
  // bound.
  EXPECT_EQ(ErrorOf([&] { root_.Post("close", {Variant::I4(1)}); }), "");
  std::ofstream(goOn) << "1";
  // The refusal comes with the next request, which is not sent; the bridge serves the ones after.
  EXPECT_EQ(ErrorOf([&] { root_.Get("Count"); }), "Schließen abgelehnt");
  EXPECT_EQ(root_.Get("Count").I4Value(), 7);
  EXPECT_EQ(root_.Get("Count").I4Value(), 8);
}

TEST_F(BrokenBridge, PostedCallToASilentBridgeFailsTheNextRequestWithinTheBound) {
  // The connection has to be answered within the bound that is to end the wait after it: a
  // shell script starts in a fraction of the time Python takes, which leaves a busy machine
  // room within a few seconds.
  timeoutMs_ = 4 * kSilenceMs;
  ASSERT_EQ(Start("read line\nprintf '%s\\n' 'R[{\"t\":\"o\",\"h\":1},0,\"\"]'\nread line\n"
                  "exec sleep 60\n",
                  "/bin/sh"),
            "");
  root_.Post("close", {Variant::I4(1)});
  EXPECT_NE(ErrorOf([&] { root_.Get("Count"); }).find("antwortet nicht"), std::string::npos);
}

// A bridge that answers the connection with the office process and profile folder given.
std::string NamingBridge(long pid, const std::string &folder, const std::string &before = "") {
  return "import sys, os\nsys.stdin.readline()\n" + before +
         "print('R[{\"t\":\"o\",\"h\":1},%d,\"%s\"]' % (" + std::to_string(pid) + ", '" +
         folder + "'), flush=True)\nfor line in sys.stdin:\n  pass\n";
}

// A process of the test's own, leading a group of its own (as the office does).
pid_t StartSleeper() {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  char sleep[] = "sleep", seconds[] = "60";
  char *argv[] = {sleep, seconds, nullptr};
  if (posix_spawnp(&pid, "sleep", nullptr, &attr, argv, environ) != 0)
    pid = 0;
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Whether a process runs (a zombie or a missing one does not), waiting up to a second for it to
// end when it should.
bool Runs(long pid, bool shouldEnd) {
  for (int k = 0;; ++k) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    const bool running = std::getline(stat, line) && line.substr(line.rfind(')') + 2, 1) != "Z";
    if (!running || !shouldEnd || k == 20)
      return running;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The bridge's reply names the processes and folders that the program ends and removes with it:
// a replaced bridge must not make it end a process or empty a folder of the user's.
TEST_F(BrokenBridge, TheRepliesProcessAndFolderAreNotTakenOnItsWord) {
  const pid_t victim = StartSleeper();
  ASSERT_GT(victim, 0);
  namespace fs = std::filesystem;
  const fs::path nested = folder_.path / "orvalis-office-daten";
  std::string besideName = (fs::temp_directory_path() / "orvalis-office-daten-XXXXXX").string();
  ASSERT_NE(mkdtemp(besideName.data()), nullptr);
  const fs::path beside(besideName);
  fs::create_directory(nested);
  for (const fs::path &f : {nested, beside})
    std::ofstream(f / "messung.txt") << "1 2 3\n";
  struct Case {
    const char *what;
    fs::path folder;
    std::string before; // what the bridge does first
  };
  const Case cases[] = {
      {"a folder inside another", nested, ""},
      {"a folder beside the profiles", beside, ""},
      // Its profile replaced by a link to the user's folder.
      {"the profile made a link", nested,
       "p = os.environ['ORVALIS_OFFICE_PROFILE']\nos.rmdir(p)\nos.symlink('" + nested.string() +
           "', p)\n"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Start(NamingBridge(victim, c.folder.string(), c.before)), "") << c.what;
    platform::ShutdownAutomation();
    EXPECT_TRUE(Runs(victim, false)) << c.what;
    EXPECT_TRUE(fs::exists(c.folder / "messung.txt")) << c.what;
  }
  kill(victim, SIGKILL);
  waitpid(victim, nullptr, 0);
  fs::remove_all(beside);
}

// What the program does make and start still goes with the bridge: the profile folder it made
// and a process that the bridge started, even when the bridge leaves both behind.
TEST_F(BrokenBridge, TheProfileMadeAndTheBridgesOwnOfficeEndWithIt) {
  const std::string noted = folder_.File("profil.txt");
  const std::string script =
      "import sys, os, subprocess\nsys.stdin.readline()\n"
      "office = subprocess.Popen(['sleep', '60'], start_new_session=True)\n"
      "open('" + noted + "', 'w').write('%d %s' % (office.pid, os.environ['ORVALIS_OFFICE_PROFILE']))\n"
      "print('R[{\"t\":\"o\",\"h\":1},%d,\"\"]' % office.pid, flush=True)\n"
      "for line in sys.stdin:\n  pass\n";
  ASSERT_EQ(Start(script), "");
  long office = 0;
  std::string profile;
  std::ifstream(noted) >> office >> profile;
  namespace fs = std::filesystem;
  ASSERT_GT(office, 0);
  EXPECT_TRUE(fs::is_directory(profile));
  EXPECT_EQ(fs::path(profile).parent_path(), fs::canonical(fs::temp_directory_path()));
  EXPECT_TRUE(Runs(office, false));
  platform::ShutdownAutomation();
  EXPECT_FALSE(Runs(office, true));
  EXPECT_FALSE(fs::exists(profile));
}

// A reply line without end: read up to the bound, then the bridge ends, within the memory that
// bound costs.
TEST_F(BrokenBridge, AnEndlessReplyEndsAtTheBound) {
  const std::string script = "import sys\nsys.stdin.readline()\nout = sys.stdout.buffer\n"
                             "out.write(b'R\"')\nchunk = b'x' * (1 << 20)\n"
                             "for k in range(1024):\n  out.write(chunk)\nout.flush()\n";
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    const std::string message = Start(script);
    std::fprintf(stderr, "%s\n", message.c_str());
    return message.rfind("Zu viele Datenwerte gefunden", 0) == 0;
  });
}

TEST(AutomationServer, UnknownServerIsNotRegistered) {
  EXPECT_NE(ErrorOf([] {
              platform::CreateAutomationObject("Excel.Application.7", RealBridge());
            }).find("nicht registriert"),
            std::string::npos);
}

// ---- The real office ----

class OfficeBridge : public ::testing::Test {
protected:
  void SetUp() override {
    if (const std::string why = officetest::OfficeMissing(); !why.empty())
      GTEST_SKIP() << why;
    manager_ = platform::CreateAutomationObject("com.sun.star.ServiceManager", RealBridge());
  }

  ObjectRef NewStruct() const {
    return manager_.Call("Bridge_GetStruct", {Variant::Text("com.sun.star.beans.PropertyValue")})
        .ObjectValue();
  }

  // A new spreadsheet, hidden; the two calls by the names given.
  ObjectRef NewHiddenDocument(const char *create, const char *load) const {
    const ObjectRef desktop =
        manager_.Call(create, {Variant::Text("com.sun.star.frame.Desktop")}).ObjectValue();
    const ObjectRef property = NewStruct();
    property.Put("name", Variant::Text("Hidden"));
    property.Put("Value", Variant::Bool(true));
    Variant args = Variant::Array1D(0, 1);
    args.At(0) = Variant::Object(property);
    return desktop
        .Call(load, {Variant::Text("private:factory/scalc"), Variant::Text("_blank"),
                     Variant::I4(0), args})
        .ObjectValue();
  }

  ObjectRef manager_;
};

TEST_F(OfficeBridge, ValuesRoundTripThroughTheOffice) {
  // A property struct holds any value: put, then get back from the office.
  struct Case {
    const char *what;
    Variant put;
    std::string back; // the bridge's JSON of what comes back
  };
  Variant cells = Variant::Array1D(0, 3);
  cells.At(0) = Variant::R8(1.5);
  cells.At(1) = Variant::Text("x");
  cells.At(2) = Variant::Bool(false);
  Variant block = Variant::Array2D(1, 2, 1, 2);
  block.At(1, 1) = Variant::I4(1);
  block.At(1, 2) = Variant::Text("b");
  block.At(2, 1) = Variant::R8(2.5);
  block.At(2, 2) = Variant::R8(-1e308);
  const Case cases[] = {
      {"r8", Variant::R8(0.1), "0.1"},
      {"i4", Variant::I4(-123456), "-123456"},
      {"i2", Variant::I2(300), "300"},
      {"r4", Variant::R4(0.5f), "0.5"},
      {"cy", Variant::Currency(12345), "1.2345"},
      {"bool", Variant::Bool(true), "true"},
      {"text", Variant::Text("Ä \"q\"\n#%"), "\"Ä \\\"q\\\"\\u000a#%\""},
      {"empty", Variant(), "null"},
      {"1-D array", cells, "[1.5,\"x\",false]"},
      {"2-D array", block, "[[1,\"b\"],[2.5,-1e+308]]"},
  };
  const ObjectRef property = NewStruct();
  for (const Case &c : cases) {
    property.Put("value", c.put);
    EXPECT_EQ(platform::EncodeBridgeValue(property.Get("value")), c.back) << c.what;
  }
}

TEST_F(OfficeBridge, NamesResolveWithoutCaseAndUnknownNamesSayWhich) {
  const ObjectRef property = NewStruct();
  property.Put("NAME", Variant::Text("Hidden"));
  EXPECT_EQ(property.Get("name").TextValue(), "Hidden");
  // A struct made with its fields.
  const ObjectRef filled = manager_
                               .Call("Bridge_GetStruct",
                                     {Variant::Text("com.sun.star.beans.PropertyValue"),
                                      Variant::Text("Name"), Variant::Text("ReadOnly"),
                                      Variant::Text("Value"), Variant::Bool(true)})
                               .ObjectValue();
  EXPECT_EQ(filled.Get("Name").TextValue(), "ReadOnly");
  EXPECT_TRUE(filled.Get("Value").BoolValue());

  const ObjectRef doc = NewHiddenDocument("CREATEINSTANCE", "LoadComponentFromURL");
  const ObjectRef sheets = doc.Get("sheets").ObjectValue();
  // "Count" is the method getCount; "GetByIndex" is getByIndex.
  EXPECT_EQ(sheets.Get("Count").I4Value(), 1);
  EXPECT_EQ(sheets.Call("getcount").I4Value(), 1);
  const ObjectRef sheet = sheets.Call("GetByIndex", {Variant::I4(0)}).ObjectValue();
  const ObjectRef address = sheet
                                .Call("getCellRangeByPosition", {Variant::I4(1), Variant::I4(2),
                                                                 Variant::I4(3), Variant::I4(4)})
                                .ObjectValue()
                                .Call("getRangeAddress")
                                .ObjectValue();
  EXPECT_EQ(address.Get("startColumn").I4Value(), 1);
  EXPECT_EQ(address.Get("ENDROW").I4Value(), 4);

  const std::string unknown = ErrorOf([&] { sheet.Call("noSuchMethod"); });
  EXPECT_NE(unknown.find("noSuchMethod"), std::string::npos) << unknown;
  // An error of the office itself comes back with its text; the bridge keeps serving.
  const std::string refused = ErrorOf([&] { sheets.Call("GetByIndex", {Variant::I4(7)}); });
  EXPECT_NE(refused.find("IndexOutOfBounds"), std::string::npos) << refused;
  EXPECT_EQ(sheets.Get("Count").I4Value(), 1);
  doc.Call("close", {Variant::I4(1)});
}

TEST_F(OfficeBridge, CellValuesOfARangeComeBackWholeAndTimed) {
  const ObjectRef doc = NewHiddenDocument("createInstance", "loadComponentFromURL");
  const ObjectRef range = doc.Get("sheets")
                              .ObjectValue()
                              .Call("getByIndex", {Variant::I4(0)})
                              .ObjectValue()
                              .Call("getCellRangeByName", {Variant::Text("A1:C2")})
                              .ObjectValue();
  Variant rows = Variant::Array1D(0, 2);
  rows.At(0) = Variant::Array1D(0, 3);
  rows.At(1) = Variant::Array1D(0, 3);
  rows.At(0).At(0) = Variant::Text("Zeit ä");
  rows.At(0).At(1) = Variant::R8(0.1);
  rows.At(0).At(2) = Variant(); // stays empty
  rows.At(1).At(0) = Variant::R8(-1e308);
  rows.At(1).At(1) = Variant::Text("3,5");
  rows.At(1).At(2) = Variant::R8(7);
  range.Call("setDataArray", {rows});
  // Packed by the bridge, the cells come back as rows of numbers and texts.
  EXPECT_EQ(platform::EncodeBridgeValue(range.Call("getDataArray")),
            R"([["Zeit ä",0.1,""],[-1e+308,"3,5",7.0]])");
  const double seconds = range.Call("Bridge_CallSeconds").R8Value();
  EXPECT_GT(seconds, 0);
  EXPECT_LT(seconds, 60);
  doc.Call("close", {Variant::I4(1)});
}

} // namespace
