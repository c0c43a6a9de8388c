#include "platform/automation.h"

#include "support/office.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>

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

// ---- Bridges that die, stay silent or talk nonsense ----

class BrokenBridge : public ::testing::Test {
protected:
  void TearDown() override { platform::ShutdownAutomation(); }

  // The message of starting a bridge made of script, and how long it took.
  std::string Start(const std::string &script, double &seconds) {
    const std::string path = folder_.File("bridge.py");
    std::ofstream(path) << script;
    platform::AutomationOptions options;
    options.script = path;
    options.timeoutMs = 1500;
    const auto start = std::chrono::steady_clock::now();
    const std::string message = ErrorOf([&] { root_ = platform::CreateAutomationObject("com.sun.star.ServiceManager", options); });
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return message;
  }

  officetest::TempFolder folder_;
  ObjectRef root_;
};

TEST_F(BrokenBridge, DeadSilentOrGarbledBridgeGivesTheErrorWithinTheBound) {
  struct Case {
    const char *what;
    const char *script;
    const char *message;
  };
  const Case cases[] = {
      {"dies at once", "import sys\nsys.stderr.write('kaputt')\nsys.exit(3)\n", "Code 3"},
      {"never answers", "import time\ntime.sleep(60)\n", "antwortet nicht"},
      {"answers nonsense", "import sys\nsys.stdin.readline()\nprint('Rxyz', flush=True)\n"
                           "import time\ntime.sleep(60)\n",
       "Ungültige Antwort"},
  };
  for (const Case &c : cases) {
    double seconds = 0;
    const std::string message = Start(c.script, seconds);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    EXPECT_LT(seconds, 10.0) << c.what;
  }
}

TEST_F(BrokenBridge, BridgeDyingAfterConnectFailsLaterCalls) {
  double seconds = 0;
  // Answers the connection with an object, then ends at the next request.
  const std::string message = Start(
      "import sys\nsys.stdin.readline()\nprint('R[{\"t\":\"o\",\"h\":1},0,\"\"]', flush=True)\n"
      "sys.stdin.readline()\n",
      seconds);
  ASSERT_EQ(message, "");
  ASSERT_FALSE(root_.Empty());
  EXPECT_NE(ErrorOf([&] { root_.Call("createInstance"); }).find("abgebrochen"), std::string::npos);
  // The bridge is gone: the old reference says so at once.
  EXPECT_NE(ErrorOf([&] { root_.Get("Count"); }).find("beendet"), std::string::npos);
  EXPECT_NE(ErrorOf([] { ObjectRef().Call("x"); }), "");
}

TEST(AutomationServer, UnknownServerIsNotRegistered) {
  EXPECT_NE(ErrorOf([] { platform::CreateAutomationObject("Excel.Application.7", RealBridge()); })
                .find("nicht registriert"),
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

  const ObjectRef desktop =
      manager_.Call("CREATEINSTANCE", {Variant::Text("com.sun.star.frame.Desktop")}).ObjectValue();
  property.Put("Value", Variant::Bool(true));
  Variant args = Variant::Array1D(0, 1);
  args.At(0) = Variant::Object(property);
  const ObjectRef doc =
      desktop
          .Call("LoadComponentFromURL", {Variant::Text("private:factory/scalc"),
                                         Variant::Text("_blank"), Variant::I4(0), args})
          .ObjectValue();
  const ObjectRef sheets = doc.Get("sheets").ObjectValue();
  // "Count" is the method getCount; "GetByIndex" is getByIndex.
  EXPECT_EQ(sheets.Get("Count").I4Value(), 1);
  EXPECT_EQ(sheets.Call("getcount").I4Value(), 1);
  const ObjectRef sheet = sheets.Call("GetByIndex", {Variant::I4(0)}).ObjectValue();
  const ObjectRef address = sheet.Call("getCellRangeByPosition", {Variant::I4(1), Variant::I4(2),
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

} // namespace
