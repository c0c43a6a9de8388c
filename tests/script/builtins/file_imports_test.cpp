// OPENTXT and OPENBIN with import settings, run by a headless session whose requests reach the
// real main client: the options the script sends decide how the file becomes the data set.

#include "app/cmdwin/cmd_forward.h"
#include "app/shell/shell_fixture.h"
#include "builtin_test_util.h"

#include "base/datafile/binary_layout.h"
#include "datasets/model/brelix_data.h"
#include "exchange/binary/bin_fmt_dialog.h"
#include "exchange/fileinfo/nested_dialog.h"
#include "exchange/text/res/text_in_resources.h"
#include "exchange/text/text_in_dialog.h"
#include "platform/scripted_prompter.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/session/script_session.h"
#include "support/client_session.h"
#include "ui/dialog/modal_script.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::vector<double> Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  Arry copy(a, ArrDouble, 0);
  copy.Redim1D(copy.Count());
  const auto *p = reinterpret_cast<const double *>(copy.FirstElementPtr());
  return std::vector<double>(p, p + copy.Count());
}

using V = std::vector<double>;

class FileImports : public ShellTest {
protected:
  ScriptEnv env;
  std::unique_ptr<ClientSession> session;
  std::string output;

  void SetUp() override {
    ShellTest::SetUp();
    Start();
    SymbolTable::ClearAll();
    for (const char *name : {"D", "N"})
      SymbolTable::FindOrAddVariable(name, SvNumberRef);
    ASSERT_TRUE(Client()->EnsureDataSets(2));
    env.SetDataList(&Client()->dataSets);
    session = std::make_unique<ClientSession>(&env);
    session->client = Client();
    session->SetOutput([this](std::string_view text) { output += text; });
    SvSetDataSetHandle(Var("D"), 1);
  }
  void TearDown() override {
    session.reset();
    SymbolTable::ClearAll();
    ShellTest::TearDown();
  }
  static ScriptValue &Var(const char *name) {
    return SymbolTable::At(SymbolTable::Find(name, symtab::kUis, symtab::kUie)).value;
  }
  double Run(const std::string &line) {
    output.clear();
    session->RunText(line.c_str(), true);
    EXPECT_EQ(output, "") << line;
    return SvLoad(Var("N").payload);
  }
  std::string Write(const char *name, const std::string &bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  BrelixData &Set() { return *Client()->DataSet(1); }
};

TEST_F(FileImports, TextSettingsChooseLinesColumnsAndTheDecimalComma) {
  const std::string file = Write("messung.csv", "t;U\n0;1,5\n1;2,5\n2;3,5\n");
  std::string comments;
  bool columns = false;
  NestedAnswer<TextInDialog> answer(*Client(), [&](TextInDialog &d) {
    comments = GetDlgItemText(d, kTextInCommentsId);
    columns = IsDlgButtonChecked(d, kTextInLayoutGroupId + 2) == BST_CHECKED;
    uitest::Click(d, IDOK);
  });
  // First data line 1, X in column 1, columns, Y in column 2, one series, decimal comma.
  EXPECT_EQ(Run("N = D.OPENTXT(\"" + file + "\", 1, 1, 1, 2, 3, 0, 1, \",\")"), 1);
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(comments, "1");
  EXPECT_TRUE(columns);
  EXPECT_EQ(Values(Set().X), (V{0, 1, 2}));
  EXPECT_EQ(Values(Set().Y), (V{1.5, 2.5, 3.5}));
  EXPECT_EQ(Client()->DataSetCount(), 3u); // overwritten, nothing inserted
}

TEST_F(FileImports, BinarySettingsReadARunWithOrWithoutTheDialog) {
  std::string bytes = "HEAD";
  for (const int16_t v : {int16_t{1}, int16_t{-2}, int16_t{300}})
    bytes.append(reinterpret_cast<const char *>(&v), 2);
  const std::string file = Write("roh.bin", bytes);
  // Type 1 (16 bits), all values from byte 4 on into Y, without asking.
  EXPECT_EQ(Run("N = D.OPENBIN(\"" + file + "\", 1, -1, 4, 0, 1, -1)"), 1);
  EXPECT_EQ(Values(Set().Y), (V{1, -2, 300}));
  EXPECT_EQ(std::string(Set().comment),
            std::string("Binärimport @ 4, Typ ") + BinaryTypeName(1) + ", Abstand 2");

  // Without the marker the layout dialog shows the settings first; two values into X.
  BinaryLayout shown{};
  NestedAnswer<BinFmtDialog> answer(*Client(), [&](BinFmtDialog &d) {
    shown.start = std::atoi(GetDlgItemText(d, kBinFmtStartId).c_str());
    shown.count = std::atoi(GetDlgItemText(d, kBinFmtCountId).c_str());
    uitest::Click(d, IDOK);
  });
  // The old Y is not part of the new data: the user keeps it.
  static_cast<ScriptedPrompter &>(GetPrompter())
      .AnswerMessageBox(IDNO, "Das Y-Feld von Datensatz 2 ist im neuen Datensatz nicht vorhanden!");
  EXPECT_EQ(Run("N = D.OPENBIN(\"" + file + "\", 1, 2, 6, 0, 0)"), 1);
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(shown.start, 6);
  EXPECT_EQ(shown.count, 2);
  EXPECT_EQ(Values(Set().X), (V{-2, 300}));
  EXPECT_EQ(Values(Set().Y), (V{1, -2, 300}));
}

TEST_F(FileImports, SpreadsheetsNeedASpreadsheetApplication) {
  // None can be started here: the user is told, the set stays as it was and the answer is 0.
  const std::string file = Write("tabelle.xls", "not read");
  ASSERT_TRUE(Set().Y.Data() == nullptr);
  auto &prompts = static_cast<ScriptedPrompter &>(GetPrompter());
  prompts.AnswerMessageBox(IDOK, "Kann Excel oder OpenOffice/Calc nicht aktivieren!");
  EXPECT_EQ(Run("N = D.OPENXLS(\"" + file + "\")"), 0);
  ASSERT_FALSE(prompts.Records().empty());
  EXPECT_EQ(prompts.Records().back().caption, "Excel-Import");
  EXPECT_TRUE(Set().Y.Data() == nullptr);
  // Nor written: no file appears.
  const std::string target = (std::filesystem::path(file).parent_path() / "aus.xls").string();
  prompts.AnswerMessageBox(IDOK, "Kann Excel oder OpenOffice/Calc nicht aktivieren!");
  EXPECT_EQ(Run("N = D.SAVEXLS(\"" + target + "\")"), 0);
  EXPECT_EQ(prompts.Records().back().text.rfind(target + " :", 0), 0u); // a file error box
  EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
