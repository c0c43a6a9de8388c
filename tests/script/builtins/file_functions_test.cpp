// File functions: text variables read and write real files through the headless session's
// request 18; window and data-set targets against a recording stand-in.

#include "request_recorder.h"

#include "base/datafile/binary_layout.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "exchange/text/text_import.h"
#include "platform/messages.h"
#include "platform/scripted_prompter.h"
#include "script/session/script_session.h"
#include "script/spreadsheet_import_options.h"

#include "support/child_limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Runs script lines that open, save and import files, and checks the variables, the files on disk
// and the requests the lines send. A line turns into a ScriptRequest that passes through the
// answer hook, whose r.code becomes the reply to the script. The default hook hands text requests
// to a real session and answers the others with 1; several tests install their own hook to copy
// the option records a request points to. Message box answers must be queued before the line that
// raises the box. Each test works in its own temporary folder, removed at the end.
class FileFunctions : public RequestTest {
protected:
  // Declared before dataEnv, which is given its address, so it is destroyed after it.
  DDataHead list;
  ScriptEnv dataEnv;
  ScriptSession session;
  std::filesystem::path dir;

  void SetUp() override {
    RequestTest::SetUp();
    // A dot in the folder, as in a home such as /home/first.last: only the name itself decides
    // whether it gets its default extension.
    dir =
        std::filesystem::temp_directory_path() / ("orv_file.functions_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    list.InsertNew(0, 1);
    dataEnv.SetDataList(&list);
    // Set before the first script line below, so that the lines run with the data list at hand.
    env = &dataEnv;
    // The script itself declares the handle variables; SetHandle then fills the slots that this
    // line creates.
    RunInOk("HANDLE HP, HI, HW");
    SetHandle("HP", 20, HandlePlot);
    SetHandle("HI", 30, HandleImage);
    SetHandle("HW", 50, HandleDataView);
    SvSetDataSetHandle(Slot("D"), 0);
    // Requests other than kind 18 are only recorded and answered with 1. Code 1022 carries a
    // number in second, such as 256 for a plain SAVE, so reading it as a text would follow a
    // number as an address.
    answer = [this](ScriptRequest &r, SeenRequest &s) {
      if (r.kind != 18) {
        s.second = r.code == 1022 ? "" : TextAt(r.second);
        r.code = 1;
        return true;
      }
      // The name is noted before the session handles the request. Pipe names are answered here
      // with 1, so no pipe is opened.
      s.second = TextAt(r.second);
      if (IsPipeName(s.second))
        r.code = 1;
      else
        session.HandleRequest(r);
      return true;
    };
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    RequestTest::TearDown();
  }
  static bool IsPipeName(const std::string &name) { return name.rfind("\\\\.\\pipe\\", 0) == 0; }
  // The slot index is read before SvMakeHandle and put back afterwards, so that making the handle
  // does not lose it.
  static void SetHandle(const char *name, int32_t id, int16_t kind) {
    ScriptValue &slot = Slot(name);
    const uint16_t index = SvHandleSlot(slot);
    SvMakeHandle(slot, id, kind);
    SvSetHandleSlot(slot, index);
  }
  std::string Path(const char *name) const { return (dir / name).string(); }
  // Binary mode keeps the bytes as given. The stream is a temporary, closed at the end of the
  // statement, so a script line that follows sees the whole file.
  void Write(const char *name, const std::string &text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // A file that cannot be opened gives an empty text, the same as an empty file.
  std::string FileText(const char *name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A script text literal of the path of name.
  std::string Quoted(const char *name) const { return "\"" + Path(name) + "\""; }
};

// What is no regular file is refused by name at once, with what it is: a FIFO without a writer
// would block the open, a link to /dev/zero would be read without end. GETFILEINFO counts
// neither as readable. (A child: a blocking open ends it by its alarm.)
TEST_F(FileFunctions, TextsComeFromRegularFilesOnly) {
  const std::string fifo = Path("rohr.txt"), zero = Path("null.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  Write("da.txt", "eins\nzwei\n");
  EXPECT_IN_LIMITED_CHILD(
      testlimits::Memory(256u << 20), ([&] {
        alarm(10);
        auto &prompter = static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
        struct Case {
          std::string name, kind;
        } cases[] = {{fifo, "ist eine benannte Pipe (FIFO)"}, {zero, "ist eine Gerätedatei"}};
        // The child reports through this one flag, so the checks are gathered in it instead of
        // being separate expectations.
        bool ok = true;
        for (const Case &c : cases) {
          const std::string quoted = "\"" + c.name + "\"";
          for (const char *function : {"OPEN", "OPENTXT"}) {
            RunIn("T = \"bleibt\"");
            prompter.AnswerMessageBox(platform::IDOK, c.kind);
            // A refused file is no script error: the line returns 0, V1 is 0 and T keeps its text.
            // The box must name the kind of file, with the path as its caption. After a first
            // failure the && chain runs no further checks.
            ok = ok && RunIn("V1 = T." + std::string(function) + "(" + quoted + ")") == 0 &&
                 Number("V1") == 0 && Text("T") == "bleibt" &&
                 prompter.Records().back().caption == c.name;
          }
          // No answer is queued here, as GETFILEINFO is to return 0 without a message box.
          ok = ok && RunIn("V1 = GETFILEINFO(" + quoted + ", 0)") == 0 && Number("V1") == 0;
        }
        // The ordinary file is the counter-check that GETFILEINFO can return 1. No pending answers
        // means that each queued box was really shown.
        return ok && RunIn("V1 = GETFILEINFO(" + Quoted("da.txt") + ", 0)") == 0 &&
               Number("V1") == 1 && prompter.PendingAnswers() == 0;
      }));
}

// A text of more bytes than the answer can count is refused before anything is read (a sparse
// file has the size without the bytes).
TEST_F(FileFunctions, ATextBeyondTheAnswersCountIsRefused) {
  const std::string big = Path("gross.txt");
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // The cast to off_t comes before the addition, which would overflow in 32 bits; the size is
  // 2147483649 bytes.
  ASSERT_EQ(::ftruncate(fd, off_t{INT32_MAX} + 2), 0);
  ::close(fd);
  // The limit of 256 MB lies far below the file's size, so an attempt to load the whole text could
  // not succeed unnoticed.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    auto &prompter = static_cast<platform::ScriptedPrompter &>(platform::GetPrompter());
    RunIn("T = \"bleibt\"");
    prompter.AnswerMessageBox(platform::IDOK, "Maximale Stringlänge überschritten");
    bool ok = RunIn("V1 = T.OPEN(" + Quoted("gross.txt") + ")") == 0 && Number("V1") == 0 &&
              Text("T") == "bleibt";
    // A part within the bound is read as asked.
    ok = ok && RunIn("V1 = T.OPEN(" + Quoted("gross.txt") + ", 10, 5)") == 0 && Number("V1") == 5;
    return ok && prompter.PendingAnswers() == 0;
  });
}

TEST_F(FileFunctions, TextVariablesReadAndWriteFiles) {
  Write("daten.txt", "0123456789abcdefghij\nzweite\n");
  RunInOk("V1 = T.OPEN(" + Quoted("daten") + ")"); // ".txt" added
  EXPECT_EQ(Text("T"), "0123456789abcdefghij\nzweite\n");
  // 20 characters and a newline, then 6 and a newline: 28 bytes.
  EXPECT_EQ(Number("V1"), 28);
  // The first number is an offset counted from 0, the second a length: ten digits are skipped and
  // five letters read.
  RunInOk("V1 = T.OPEN(" + Quoted("daten.txt") + ", 10, 5)");
  EXPECT_EQ(Text("T"), "abcde");

  Write("zeilen.txt", "l1\nl2\nl3\nl4\nl5\nl6\n");
  // Here the numbers count lines: two are skipped and three read, with their newlines.
  RunInOk("V1 = T.OPENTXT(" + Quoted("zeilen") + ", 2, 3)");
  EXPECT_EQ(Text("T"), "l3\nl4\nl5\n");
  EXPECT_EQ(Last().r.code, 0); // whole lines

  // A file that is not there leaves the variable as it was.
  RunInOk("T = \"bleibt\"");
  static_cast<platform::ScriptedPrompter &>(platform::GetPrompter())
      .AnswerMessageBox(platform::IDOK, "Datei nicht gefunden!");
  EXPECT_EQ(RunIn("V1 = T.OPEN(" + Quoted("fehlt") + ")"), 0);
  EXPECT_EQ(Number("V1"), 0);
  EXPECT_EQ(Text("T"), "bleibt");

  RunInOk("T = \"Hallo\"");
  RunInOk("V1 = T.SAVEAS(" + Quoted("ausgabe") + ")");
  EXPECT_EQ(Number("V1"), 1);
  EXPECT_EQ(FileText("ausgabe.txt"), "Hallo");

  // A pipe path goes to the pipe, unchanged.
  RunInOk("V1 = T.SAVEAS(\"\\\\.\\pipe\\orvalis\", 2)");
  // Last().r is the request as it was sent: the hook has since set r.code to 1, yet the code 4 is
  // still seen.
  EXPECT_EQ(Last().r.code, 4);
  EXPECT_EQ(Last().second, "\\\\.\\pipe\\orvalis");
  // The low byte is the second argument, 2; the 256 is the next byte's default of 1. Higher bits
  // are masked out of the comparison.
  EXPECT_EQ(Last().r.third & 0xFFFF, 256 + 2);
  RunInOk("V1 = T.OPENTXT(\"\\\\.\\pipe\\orvalis\")");
  EXPECT_EQ(Last().r.code, 2);

  RunInFails("V1 = T.OPENTXT(\"a\", 1, 2, 3)", "Zu viele Parameter!");
  RunInFails("V1 = T.SAVEAS(\"a\", 0, 1)", "Zu viele Parameter!");
  MakeArrayVar("A", {3});
  RunInFails("V1 = A[1].OPEN(\"a\")", "Die Zuweisung eines Strings ist hier nicht möglich!");
}

TEST_F(FileFunctions, WindowsAndDataSetsGetNamesWithTheirExtension) {
  // A default extension is added only if the last part of the path has none: "mess.2024/kurve"
  // still becomes "mess.2024/kurve.qgm". An omitted name stays empty, and image OPEN and OPENBIN
  // add nothing.
  struct Case {
    const char *line;
    int32_t kind, code;
    const char *name;
  } cases[] = {
      {"V1 = HP.OPEN(\"kurve\")", ReqPlot, 1017, "kurve.qgm"},
      {"V1 = HP.OPEN(\"kurve.dat\")", ReqPlot, 1017, "kurve.dat"},
      {"V1 = HP.OPEN(\"mess.2024/kurve\")", ReqPlot, 1017, "mess.2024/kurve.qgm"},
      {"V1 = D.OPEN(\"satz\")", ReqDataSetObject, 1017, "satz.xdf"},
      {"V1 = HI.OPEN(\"bild\")", ReqImage, 1017, "bild"},
      {"V1 = HW.OPEN()", ReqDataView, 1017, ""},
      {"V1 = D.OPENTXT(\"tabelle\")", ReqDataSetObject, 1018, "tabelle.txt"},
      {"V1 = HP.OPENBIN(\"roh\")", ReqPlot, 1019, "roh"},
      {"V1 = HP.OPENIMG(\"bild\")", ReqPlot, 1021, "bild.bmp"},
      {"V1 = HP.SAVEAS(\"p\")", ReqPlot, 1023, "p.qgm"},
      {"V1 = HI.SAVEIMG(\"b\")", ReqImage, 1025, "b.bmp"},
      {"V1 = D.SAVEXLS()", ReqDataSetObject, 1026, ""},
  };
  for (const Case &c : cases) {
    // Cleared for each line, so the size check shows that the line sent exactly one request.
    seen.clear();
    RunInOk(c.line);
    ASSERT_EQ(seen.size(), 1u) << c.line;
    EXPECT_EQ(Last().r.kind, c.kind) << c.line;
    EXPECT_EQ(Last().r.code, c.code) << c.line;
    EXPECT_EQ(Last().second, c.name) << c.line;
    EXPECT_EQ(Number("V1"), 1) << c.line;
  }
}

TEST_F(FileFunctions, OptionsOfWindowRequests) {
  std::vector<int32_t> ints;
  std::vector<std::string> texts;
  // The arrays behind second and third belong to the sender, so they are copied while the request
  // is being answered.
  answer = [&](ScriptRequest &r, SeenRequest &) {
    // Emptied first, so that values from an earlier request cannot satisfy a later check.
    ints.clear();
    texts.clear();
    // Only a cast so far; it is read just for the codes whose third is an array. For others, such
    // as SAVEAS, third is a plain number.
    const auto *v = reinterpret_cast<const int32_t *>(r.third);
    if (r.code == 1021)
      ints.assign(v, v + 2);
    if (r.code == 1024 || r.code == 1025 || r.code == 1026)
      ints.assign(v, v + 3);
    // For code 1024, second is an array of four text pointers. A null one is noted as "(null)" to
    // keep it apart from an empty text.
    if (r.code == 1024)
      for (const char *const *t = reinterpret_cast<const char *const *>(r.second), *const *e =
                                                                                       t + 4;
           t != e; ++t)
        texts.emplace_back(*t ? *t : "(null)");
    r.code = 2;
    return true;
  };
  RunInOk("V1 = HI.OPENIMG(\"b\", 2, 3)");
  // Both numbers travel as given; without them the request carries 1 and 0, as the next check
  // shows.
  EXPECT_EQ(ints, (std::vector<int32_t>{2, 3}));
  RunInOk("V1 = HI.OPENIMG(\"b\")");
  EXPECT_EQ(ints, (std::vector<int32_t>{1, 0}));
  RunInFails("V1 = HP.OPENIMG(\"b\", 1, 2)", "Zu viele Parameter!");

  RunInOk("V1 = HP.SAVE()");
  EXPECT_EQ(Last().r.second, 256);
  EXPECT_EQ(Number("V1"), 1); // any answer but 0
  RunInOk("V1 = HP.SAVE(259, 2)");
  // The first argument is cut to its low byte, 259 - 256 = 3, and the second goes into the byte
  // above: 2 * 256 + 3 = 515.
  EXPECT_EQ(Last().r.second, 2 * 256 + 3);
  RunInOk("V1 = HP.SAVEAS(\"p\", 1, 0)");
  // An explicit 0 replaces the default 1 of the upper byte, leaving 0 * 256 + 1.
  EXPECT_EQ(Last().r.third, 1);

  // The empty fourth argument takes its default, 3. Escapes in the texts after the name are
  // resolved: \t becomes a tab and a doubled backslash a single one.
  RunInOk("V1 = D.SAVETXT(\"t\", 1, 2, , \"\\t\", \"a\\\\b\")");
  EXPECT_EQ(ints, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(texts, (std::vector<std::string>{"t.txt", "\t", "a\\b", "(null)"}));
  RunInOk("V1 = D.SAVETXT()");
  EXPECT_EQ(texts, (std::vector<std::string>{"", " ", "(null)", "(null)"}));
  RunInOk("V1 = D.SAVEXLS(\"x\", 4)");
  EXPECT_EQ(ints, (std::vector<int32_t>{4, -1, 0}));

  RunInFails("V1 = HP.SAVETXT()",
             "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  RunInFails("V1 = HP.SAVEIMG()",
             "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  RunInFails("V1 = HP.OPEN(\"a\", 0, 1)", "Zu viele Parameter!");
  RunInFails("V1 = D.OPENTXT(\"a\", 1, 2, 3, 4, 5, 6, 1001)", "Zu viele Datensätze verlangt!");
  RunInFails("V1 = V2.SAVE()", "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
  seen.clear();
  RunInOk("V1 = V2.OPENBIN(\"a\")"); // no window: nothing sent
  EXPECT_EQ(Number("V1"), 0);
  EXPECT_TRUE(seen.empty());
}

TEST_F(FileFunctions, ImportSettingsTravelAsRecords) {
  TextImportOptions text;
  BinaryLayout binary{};
  bool record = false;
  answer = [&](ScriptRequest &r, SeenRequest &) {
    // A third of 0 means that no settings were sent, so it is tested before the record is read.
    record = r.third != 0;
    if (r.code == 1018 && record)
      text = *reinterpret_cast<const TextImportOptions *>(r.third);
    if (r.code == 1019 && record)
      binary = *reinterpret_cast<const BinaryLayout *>(r.third);
    r.code = 1;
    return true;
  };
  RunInOk("V1 = D.OPENTXT(\"t\")");
  EXPECT_FALSE(record); // the receiver uses its own
  RunInOk("V1 = D.OPENTXT(\"t\", 4, , 0, , 5, , , \",\")");
  ASSERT_TRUE(record);
  // The 4 arrives with the top bit set, hence the unsigned comparison.
  EXPECT_EQ(static_cast<uint32_t>(text.commentLines), 0x80000004u);
  EXPECT_EQ(text.layout, 0);
  // Arguments left empty take defaults beside the given ones, as ordinateSets = 1 shows. The
  // decimal character is sent as its negated code.
  EXPECT_EQ(text.z, 5);
  EXPECT_EQ(text.ordinateSets, 1);
  EXPECT_EQ(text.decimal, -',');
  // One setting is enough for a full record to be sent; the decimal character then defaults to the
  // point.
  RunInOk("V1 = D.OPENTXT(\"t\", 0)");
  EXPECT_EQ(text.decimal, -'.');

  // The type is limited to 1-8, the target to 0-2; -1 last sends the type complemented.
  RunInOk("V1 = D.OPENBIN(\"b\", 12, 3, 16, 2, 7)");
  // 12 is cut to 8, and the target 7 below to 2.
  EXPECT_EQ(binary.type, 8);
  EXPECT_EQ(binary.count, 3);
  EXPECT_EQ(binary.start, 16);
  EXPECT_EQ(binary.gap, 2);
  EXPECT_EQ(binary.target, 2);
  RunInOk("V1 = D.OPENBIN(\"b\", 0, , , , -3, -1)");
  // The 0 is first raised to 1 and then complemented to -2. The target -3 is raised to 0, and the
  // omitted count becomes -1.
  EXPECT_EQ(binary.type, ~1);
  EXPECT_EQ(binary.count, -1);
  EXPECT_EQ(binary.target, 0);
  RunInFails("V1 = D.OPENBIN(\"b\", 1, 2, 3, 4, 5, 6, 7)", "Zu viele Parameter!");
}

TEST_F(FileFunctions, SpreadsheetImportsTravelAsARecord) {
  struct Sent {
    ScriptRequest r;
    std::string file, sheet;
    SpreadsheetImportOptions o;
  } sent;
  // Captured by reference, so changing it between script lines changes the next answer.
  int32_t reply = 1;
  answer = [&](ScriptRequest &r, SeenRequest &) {
    sent.r = r;
    sent.file = TextAt(r.second);
    // The sheet name is copied as a string, since the copied record holds only its pointer. Titles
    // are filled in even when the reply is 0, which lets the failing import below show that they
    // are not passed on.
    auto *o = reinterpret_cast<SpreadsheetImportOptions *>(r.third);
    sent.o = *o;
    sent.sheet = o->sheetName ? o->sheetName : "<none>";
    if (o->titles)
      o->titles->Assign("Zeit vs. Strom");
    r.code = reply;
    return true;
  };
  // A data set: data sets are made from sheet 1 into Z, the range not given.
  RunInOk("V1 = D.OPENXLS(\"messung\")");
  EXPECT_EQ(sent.r.kind, ReqDataSetObject);
  EXPECT_EQ(sent.r.code, 1020);
  EXPECT_EQ(sent.r.first, 0);
  EXPECT_EQ(sent.file, "messung.xls");
  EXPECT_NE(sent.o.mode, 0);
  EXPECT_EQ(sent.o.target, nullptr);
  EXPECT_EQ(sent.o.titles, nullptr);
  EXPECT_EQ(sent.sheet, "<none>");
  EXPECT_EQ(sent.o.sheetNumber, 1u);
  EXPECT_EQ(sent.o.flags, uint32_t{SsWantZ});
  EXPECT_EQ(sent.o.rowCount, 0);
  EXPECT_EQ(sent.o.columnCount, -1);
  EXPECT_EQ(Number("V1"), 1);

  // A range text instead of a number; every field given; the titles into a text variable.
  RunInOk("V1 = D.OPENXLS(\"m.xlsx\", \"Tabelle2\", 3, 10, 4, 2, 1, V2)");
  EXPECT_EQ(sent.file, "m.xlsx");
  EXPECT_EQ(sent.sheet, "Tabelle2");
  // A sheet given by text leaves the number at 0; the flags that follow are the 3 of the script
  // line, unchanged.
  EXPECT_EQ(sent.o.sheetNumber, 0u);
  EXPECT_EQ(sent.o.flags, 3u);
  EXPECT_EQ(sent.o.rowCount, 10);
  EXPECT_EQ(sent.o.columnCount, 4);
  EXPECT_EQ(sent.o.rowOffset, 2);
  EXPECT_EQ(sent.o.columnOffset, 1);
  EXPECT_EQ(Text("V2"), "Zeit vs. Strom");

  // An array variable receives the values itself: only Z is asked for; a failed import leaves
  // the text variable alone.
  RunInOk("V3 = 0");
  reply = 0;
  RunInOk("V1 = V3.OPENXLS(\"m\", 2, 43, , , , , V4)");
  EXPECT_EQ(sent.r.kind, ReqDataSetObject);
  EXPECT_EQ(sent.o.mode, 0);
  // V3 held a number before the line. It is an array variable now although the import failed, and
  // the request's target is that very array.
  ASSERT_EQ(Slot("V3").kind, SvArrayVar);
  EXPECT_EQ(sent.o.target, SvArrayPtr(Slot("V3")));
  // 43 is 0x2B: the bits 0x28 are kept, and the rest is replaced by SsWantZ.
  EXPECT_EQ(sent.o.flags, 0x28u | SsWantZ);
  EXPECT_EQ(sent.o.sheetNumber, 2u);
  // The hook did assign titles, but with a reply of 0 they do not reach V4.
  EXPECT_NE(Slot("V4").kind, SvTextVar);
  EXPECT_EQ(Number("V1"), 0);

  seen.clear();
  RunInFails("V1 = HP.OPENXLS(\"m\")",
             "Dieser Befehl kann auf diesen Datentyp nicht angewendet werden!");
  // Eight arguments are accepted above; the ninth is refused before a request is sent.
  RunInFails("V1 = D.OPENXLS(\"m\", 1, 4, 0, -1, 0, 0, V2, 9)", "Zu viele Parameter!");
  EXPECT_TRUE(seen.empty());
}

} // namespace

namespace {

TEST(HandleAndFileBuiltins, EveryNameHasItsHandler) {
  for (const char *name :
       {"PLOT",    "FIT",         "OPTICS",      "IMAGE",       "VIEW",     "ADD",     "REMOVE",
        "FIND",    "ISVALID",     "CLOSE",       "GETTITLE",    "SETTITLE", "SHOW",    "SETPOS",
        "SETSIZE", "SHOWTOOLTIP", "SETCOLOR",    "SETCOLOR16",  "GETINFO",  "GETCMNT", "SETCMNT",
        "ISDIRTY", "SETDIRTY",    "GETFILENAME", "SETFILENAME", "SELECT",   "COPY",    "PASTE",
        "OPEN",    "OPENTXT",     "OPENBIN",     "OPENIMG",     "SAVE",     "SAVEAS",  "SAVEIMG",
        "SAVETXT", "SAVEXLS",     "OPENXLS"}) {
    const int32_t i = SymbolTable::IndexOf(name);
    // Stops the test at an unknown name, because the index is used to read the table in the next
    // line.
    ASSERT_GT(i, 0) << name;
    EXPECT_NE(SymbolTable::At(i).handler, &UnavailableHandler) << name;
  }
}

} // namespace
