// Image and star functions: their argument checks and requests against a recording stand-in
// for the command window, and whole command files that open, search, save, match and map
// images in image windows of the real program, checked with ImageMagick and fitsverify.

#include "request_recorder.h"
#include "script/driver_run.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/files/fits_writer.h"
#include "image/files/image_file_read.h"
#include "image/files/support/fits_cards.h"
#include "image/pixels/drgb16.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kWrongType =
    "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!";

class ImageFunctions : public RequestTest {
protected:
  void SetUp() override {
    RequestTest::SetUp();
    RunInOk("HANDLE HI, HP");
    SetHandle("HI", 30, HandleImage);
    SetHandle("HP", 20, HandlePlot);
    MakeArrayVar("M", {3, 17});
    MakeArrayVar("L", {5});
    MakeArrayVar("T", {4});
    answer = [this](ScriptRequest &r, SeenRequest &) {
      if (r.code == 1040)
        std::copy_n(reinterpret_cast<const double *>(r.third), 11, sent);
      if (r.code == 1041)
        reinterpret_cast<double *>(r.third)[0] = 4; // the stars painted
      r.code = 0;
      return true;
    };
  }
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  double sent[11] = {};
};

TEST_F(ImageFunctions, ArgumentsAreCheckedBeforeAnythingIsSent) {
  struct Case {
    const char *line;
    const char *message;
  } cases[] = {
      {"V1 = DIM(HI, 0, 100)", "Ungültige Bildgröße"},
      {"V1 = DIM(HI, 40000, 30000)", "Ungültige Bildgröße"},
      {"V1 = DIM(HI, 0/0, 100)", "Ungültige Bildgröße"},
      {"V1 = DIM(HI, 10)", "Zu wenige Parameter!"},
      {"V1 = DIM(HI, 10, 10, 0, 0, 1)", "Zu viele Parameter!"},
      {"V1 = MAPIMAGE(HI, L)", "Ungültige Transformationsmatrix!"},
      {"V1 = MAPIMAGE(HI, M)", "Diese Funktion benötigt ein eindimensionales Array als Parameter!"},
      {"V1 = HI.SETRANGE(-1, 0, 5)", "Ausschnitt deaktivieren: Kein weiterer Parameter erlaubt!"},
      {"V1 = HI.SETRANGE(M, 0, 5)", "Zu viele Parameter!"},
      {"V1 = HP.GETINFO(1)", kWrongType},
      {"V1 = HP.FINDSTARS()", kWrongType},
      {"V1 = V2.FINDSTARS()", kWrongType},
      {"V1 = HI.ADDSTARS(L)", "Diese Funktion benötigt ein zweidimensionales Array als Parameter!"},
      {"V1 = MATCHSTARS(HP, M)", kWrongType},
      {"V1 = MATCHSTARS(M, L)",
       "Diese Funktion benötigt ein zweidimensionales Array als Parameter!"},
  };
  for (const Case &c : cases) {
    seen.clear();
    RunInFails(c.line, c.message);
    EXPECT_TRUE(seen.empty()) << c.line;
  }
  // Accepted: a 4-number transform, and switching the sub-field off alone.
  RunInOk("A = MAPIMAGE(HI, T)");
  RunInOk("V1 = HI.SETRANGE(-1)");
}

TEST_F(ImageFunctions, RequestsCarryTheDefaultsAndReturnWhatTheWindowLeft) {
  RunInOk("B = HI.FINDSTARS()");
  const double defaults[11] = {0, 0, 1000000, 1, 5, 1, 0, 2, 0, 0.5, 0};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(sent[i], defaults[i]) << i;
  EXPECT_EQ(Last().r.kind, ReqImage);
  EXPECT_EQ(Last().r.first, 30);
  RunInOk("V1 = HI.ADDSTARS(M)");
  EXPECT_EQ(Number("V1"), 4);
  RunInOk("CC = MATCHSTARS(M, M)");
  EXPECT_EQ(Last().r.first, 0); // two tables: no window
  EXPECT_EQ(Last().r.kind, ReqImage);
  EXPECT_EQ(Last().r.code, 1042);
  RunInOk("V1 = DIM(HI, 20, 10)");
  EXPECT_EQ(Last().r.first, 30);
}

// ---- whole command files through the program's main client ----

bool Have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string &cmd) {
  std::string out;
  if (FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "orv_image_script_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

struct FieldStar {
  double x, y, peak; // y from the top, as ImageMagick draws
};
constexpr int kFieldW = 256, kFieldH = 160;
const FieldStar kStars[] = {{50.3, 40.7, 9000},    {120.6, 30.2, 12000},  {200.1, 50.5, 7000},
                            {80.4, 100.8, 15000},  {160.7, 120.3, 10000}, {30.2, 130.6, 8000},
                            {220.8, 110.1, 11000}, {130.5, 75.4, 13000}};

// A 16-bit grey PNG with blurred stars at the known centres.
bool DrawField(const std::string &file) {
  std::ostringstream fx;
  fx << "0.02";
  for (const FieldStar &s : kStars)
    fx << "+(" << s.peak << "/65535)*exp(-((i-" << s.x << ")^2+(j-" << s.y << ")^2)/(2*1.6^2))";
  return std::system(("convert -size 256x160 xc:black -depth 16 -fx '" + fx.str() +
                      "' -colorspace Gray -define png:bit-depth=16 '" + file + "'")
                         .c_str()) == 0;
}

// The numbers printed between two marker lines.
std::vector<double> NumbersBetween(const std::string &out, const std::string &from,
                                   const std::string &to) {
  std::vector<double> v;
  const size_t a = out.find(from), b = out.find(to, a == std::string::npos ? 0 : a);
  if (a == std::string::npos || b == std::string::npos)
    return v;
  std::istringstream in(out.substr(a + from.size(), b - a - from.size()));
  double d;
  while (in >> d)
    v.push_back(d);
  return v;
}

TEST(ImageCommandFiles, OpenFindSaveMatchAndMap) {
  if (!Have("convert") || !Have("compare"))
    GTEST_SKIP() << "ImageMagick is not installed";
  Scratch s;
  ASSERT_TRUE(DrawField(s.File("field.png")));
  ASSERT_EQ(std::system(
                ("convert '" + s.File("field.png") + "' -roll +12+7 '" + s.File("rolled.png") + "'")
                    .c_str()),
            0);
  std::string file = R"(HANDLE HH, H2, H3, H4, H5, H6
VAR RR, TABA, TABB, MATCH, MAPPED
HH = IMAGE()
RR = HH.OPENIMG("DIR/field.png")
. STATUS\n
PRINT(RR)
.\n
TABA = HH.FINDSTARS(0, 2)
PRINT(GETERROR())
.\n
. STARS
PRINT(TABA)
. END\n
TABA = HH.FINDSTARS()
RR = HH.SAVEIMG("DIR/out1.fits")
PRINT(RR)
.\n
RR = HH.SAVEAS("DIR/edit.qim", 0, 0)
PRINT(RR)
.\n
H2 = IMAGE()
RR = H2.OPEN("DIR/edit.qim")
PRINT(RR)
.\n
RR = H2.SAVEIMG("DIR/out2.fits")
PRINT(RR)
.\n
H5 = IMAGE()
RR = COPY(HH, H5)
PRINT(RR)
.\n
RR = H5.SAVEIMG("DIR/out3.fits")
PRINT(RR)
.\n
H6 = IMAGE(4000)
RR = COPY(HH, H6)
PRINT(RR)
.\n
H3 = IMAGE()
RR = H3.OPENIMG("DIR/rolled.png")
PRINT(RR)
.\n
TABB = H3.FINDSTARS()
MATCH = MATCHSTARS(TABA, TABB)
. MATCH
PRINT(MATCH)
. END\n
MAPPED = MAPIMAGE(H3, MATCH)
H4 = IMAGE(MAPPED)
RR = H4.SAVEIMG("DIR/mapped.png")
PRINT(RR)
.\n
)";
  for (size_t at; (at = file.find("DIR")) != std::string::npos;)
    file.replace(at, 3, s.dir.string());
  const DriverRun run = RunDriverLines(file);
  ASSERT_EQ(run.status, 0) << run.output;

  // Every request succeeded; the search found every star.
  const std::vector<double> status = NumbersBetween(run.output, "STATUS", "STARS");
  EXPECT_EQ(status, (std::vector<double>{1, 0}));
  const std::vector<double> results = NumbersBetween(run.output, "END", "MATCH");
  // Saved, saved as .qim, opened, saved; copied into a window and saved; not copied into a
  // window that does not exist; the rolled field opened.
  EXPECT_EQ(results, (std::vector<double>{1, 1, 1, 1, 1, 1, 0, 1})) << run.output;

  // Positions within 0.2 pixels, rows counted from the bottom.
  const std::vector<double> table = NumbersBetween(run.output, "STARS", "END");
  ASSERT_EQ(table.size(), std::size(kStars) * 17) << run.output;
  for (const FieldStar &star : kStars) {
    const double y = (kFieldH - 1) - star.y;
    bool found = false;
    for (size_t r = 0; r < std::size(kStars) && !found; ++r)
      found = std::abs(table[r * 17] - star.x) < 0.2 && std::abs(table[r * 17 + 1] - y) < 0.2;
    EXPECT_TRUE(found) << star.x << ", " << y;
  }

  // The image data as FITS: valid, the same counts as the source, and the same again after the
  // edit went through a .qim file into a second window.
  if (Have("fitsverify")) {
    EXPECT_NE(Output("fitsverify -q '" + s.File("out1.fits") + "'").find("verification OK"),
              std::string::npos);
  }
  EXPECT_EQ(Output("compare -metric AE '" + s.File("field.png") + "' '" + s.File("out1.fits") +
                   "' null:"),
            "0");
  std::ifstream f1(s.File("out1.fits"), std::ios::binary),
      f2(s.File("out2.fits"), std::ios::binary);
  const std::string b1((std::istreambuf_iterator<char>(f1)), {});
  const std::string b2((std::istreambuf_iterator<char>(f2)), {});
  std::ifstream f3(s.File("out3.fits"), std::ios::binary);
  const std::string b3((std::istreambuf_iterator<char>(f3)), {});
  EXPECT_FALSE(b1.empty());
  EXPECT_TRUE(b1 == b2);
  EXPECT_TRUE(b1 == b3);

  // The match recovers the roll; mapping the rolled field through it gives the field back where
  // both overlap.
  const std::vector<double> match = NumbersBetween(run.output, "MATCH", "END");
  ASSERT_GE(match.size(), 23u) << run.output;
  EXPECT_EQ(match[0], 1);
  EXPECT_NEAR(match[1], 12, 0.02);
  EXPECT_NEAR(match[9], 7, 0.02); // cy[0] after the order and cx[0..7]
  EXPECT_EQ(match[21], std::size(kStars));
  const std::string overlap =
      "-crop " + std::to_string(kFieldW - 12) + "x" + std::to_string(kFieldH - 7) + "+0+0 +repage";
  ASSERT_EQ(std::system(("convert '" + s.File("field.png") + "' " + overlap + " '" +
                         s.File("a.png") + "' && convert '" + s.File("mapped.png") + "' " +
                         overlap + " '" + s.File("b.png") + "'")
                            .c_str()),
            0);
  EXPECT_EQ(Output("compare -metric AE -fuzz 0.1% '" + s.File("a.png") + "' '" + s.File("b.png") +
                   "' null:"),
            "0");
}

TEST(ImageCommandFiles, WindowNumbersAndHostileCallsEndInAnswers) {
  // IMAGE(n) names image window n whether or not it exists; requests to it answer 0. Numbers
  // outside the range name none.
  const DriverRun run = RunDriverLines(R"(HANDLE HX, HY, HH
VAR RR, TT
HX = IMAGE(5)
PRINT(HX)
.\n
TT = HX.FINDSTARS()
PRINT(GETERROR())
.\n
RR = HX.ISDIRTY()
PRINT(RR)
.\n
HY = IMAGE(1E10)
PRINT(HY)
.\n
HH = IMAGE()
RR = DIM(HH, 20, 10)
TT = HH.FINDSTARS()
PRINT(GETERROR())
.\n
)");
  EXPECT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);)
    all.push_back(line.substr(0, line.find_last_not_of("\r ") + 1));
  const std::vector<std::string> expected = {"Bildbearbeitung 5 (ungültig)", "0", "0",
                                             "Bildbearbeitung 0 (ungültig)", "3"};
  EXPECT_EQ(all, expected) << run.output;

  // NaN and huge numbers in every argument, tables of the wrong shape, a window that was closed
  // (marked saved first, so that closing does not ask): every call ends in an answer and the file
  // runs to its end.
  const DriverRun hostile = RunDriverLines(R"(HANDLE HH, HX, H2
VAR RR, MM, VV, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13, R14, R15
HH = IMAGE()
RR = DIM(HH, 64, 48, 0)
MM = MATRIX(2, 20, 40, 20, 30, 30000, 0/0, 3, 3, 0, 0, 0, 0, 0, 0, 30000, 1E300, 3, -3, 0, 0, 0, 0, 0, 0, 30000, 1E300, 3, 0/0, 0, 0, 0, 0, 0, 0)
RR = HH.ADDSTARS(MM, 0/0, 0/0, 0/0, 0/0, 0/0)
RR = HH.ADDSTARS(MM, 255, 255, 1E300, 1E300, 1E300)
RR = HH.ADDSTARS(MM, 7, 11, -1E300, 0, 1E300)
RR = HH.ADDSTARS(MM)
R1 = HH.FINDSTARS(0/0, -1E300, -1E300, 0/0, 1E300, 0/0, 1E300, 0/0, 1E300, 0/0, 1E300)
R2 = HH.FINDSTARS(255, 223, 5, 1E9, -1E9, 1E-300, -5, 1E300, 1E300, -1, -1)
R3 = HH.FINDSTARS(128, 2, 1000000, 1, 5, 1, 0, 1E300, 0, 0.5, 0)
R4 = HH.FINDSTARS()
R5 = MATCHSTARS(MM, MM, 0/0, 1E300, -1E300)
R6 = MATCHSTARS(HH, MM, 7, 15, 32767)
VV = VECTOR(1, 0/0, 1E300, -1E300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
R7 = MAPIMAGE(HH, VV, 0/0, 1E300)
R8 = MAPIMAGE(HH, VECTOR(1E300, -1E300, 0/0, 1E300), -1, 3)
R9 = MAPIMAGE(MM, VECTOR(3, 2, 1, 0))
RR = HH.SETRANGE(1, 0/0, 1E300, -1E300, 0/0, 1E300)
RR = HH.SETRANGE(1E300, 1, -1E300, 1E300, 0/0, -1)
RR = HH.SETRANGE(MM, 1)
RR = HH.SETRANGE(VECTOR(1E300, -1E300, 0/0, 4), 0)
RR = HH.SETRANGE(-1)
RR = HH.GETINFO(1E300, 0/0)
RR = HH.GETINFO(0/0, -1E300)
R10 = HH.GETINFO(10)
R11 = HH.GETINFO(48, 1E300)
RR = HH.GETINFO(51, 1E300)
RR = HH.GETINFO(16, 0)
RR = DIM(HH, 3, 2, 1E300, 1E300)
RR = HH.SETGRADATION(VECTOR(0, 0/0, 1), VECTOR(0, 0.5, 1), 1E300)
RR = HH.VIEW(-1, 1E300, 1E300, 1E300, 1E300)
RR = HH.VIEW(-1, -1, -1, -1, 0/0)
HX = IMAGE(4000)
R12 = HX.FINDSTARS()
RR = HX.ADDSTARS(MM)
RR = DIM(HX, 5, 5)
R13 = MAPIMAGE(HX, VECTOR(1, 2, 0, 0))
H2 = IMAGE(-1E300)
H2 = IMAGE(0/0)
RR = HH.SETDIRTY(0)
RR = HH.CLOSE()
R14 = HH.FINDSTARS()
R15 = MAPIMAGE(HH, VECTOR(1, 2, 0, 0))
. ENDE
)");
  EXPECT_EQ(hostile.status, 0) << hostile.output;
  EXPECT_NE(hostile.output.find("ENDE"), std::string::npos) << hostile.output;

  // Bit 5 of the second number asks in the alignment dialog (the second numbers above leave it
  // clear); the driver answers no dialog: it is cancelled, the search reports that, the file runs
  // on and the run counts as failed.
  const DriverRun asked = RunDriverLines(R"(HANDLE HH
VAR RR, TT
HH = IMAGE()
RR = DIM(HH, 20, 10)
TT = HH.FINDSTARS(0, 32)
PRINT(GETERROR())
. ENDE
)");
  EXPECT_EQ(asked.status, 1) << asked.output;
  EXPECT_EQ(asked.output.rfind("1 ENDE", 0), 0u) << asked.output;
  EXPECT_NE(asked.output.find("ENDE"), std::string::npos) << asked.output;
}

// The driver, like the program, loads CFITSIO only when its first FITS file comes: a frame read
// and written there holds the same pixels.
TEST(ImageCommandFiles, FitsFileReadAndWrittenByTheDriver) {
  Scratch s;
  Arry image;
  CreateRGB16Image(image, 5, 4);
  Arr2DIter it;
  it.Init(&image);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      dRGB16::Make(1000 * x, 700 * y, 31 * x + 5 * y, dRGB16PlainTag).Store(it.Seek(x, y));
  ASSERT_EQ(WriteFitsRGB16(s.File("in.fits").c_str(), image, false, 0, nullptr), nullptr);
  const DriverRun run = RunDriverLines(
      "HANDLE HA\nVAR RR\nHA = IMAGE()\nRR = HA.OPENIMG(\"" + s.File("in.fits") +
      "\")\nPRINT(RR)\n.\\n\nRR = HA.SAVEIMG(\"" + s.File("out.fits") + "\")\nPRINT(RR)\n.\\n\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(NumbersBetween(run.output + "END", "", "END"), (std::vector<double>{1, 1}));
  ImageFileIter back(nullptr, nullptr);
  ASSERT_TRUE(LoadImageFile(back, s.File("out.fits").c_str(), 0, true, 1)) << back.error.text;
  Arr2DIter a, b;
  a.Init(&image);
  b.Init(back.array);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(dRGB16::Load(b.Seek(x, y)).Bits(), dRGB16::Load(a.Seek(x, y)).Bits()) << x << y;
}

// FITS headers of more axes than the FITS library can hold, in the primary and in an extension:
// opened into an image window and into a data set, each is refused and the run goes on.
TEST(ImageCommandFiles, FitsHeadersOfTooManyAxesAreRefused) {
  using imagefiles_test::FitsImageHeader;
  Scratch s;
  std::vector<long long> axes(104, 0x41414141);
  const std::string files[] = {s.File("primary.fits"), s.File("extension.fits")};
  std::ofstream(files[0], std::ios::binary) << FitsImageHeader(false, axes);
  std::ofstream(files[1], std::ios::binary)
      << FitsImageHeader(false, {}) << FitsImageHeader(true, axes);
  for (const char *target : {"HA", "HD"})
    for (const std::string &f : files) {
      SCOPED_TRACE(std::string(target) + " " + f);
      // The refusal is told in a message box, which the run answers.
      const DriverRun run = RunDriverLines(
          "HANDLE HA, HD\nVAR RR\nHA = IMAGE()\nHD.SET(CREATE())\nRR = " + std::string(target) +
              ".OPENIMG(\"" + f + "\")\nPRINT(RR)\n. |\n",
          "--answer=box:1");
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "0 |");
    }
}

} // namespace
