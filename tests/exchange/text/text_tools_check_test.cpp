// Files written by real tools read back as the tools' input: Octave's dlmwrite (';' and tab) and
// save -ascii, Python's csv module with ';', decimal comma and a header line. Each check skips
// with a message when its tool is missing.

#include "exchange/text/text_import.h"

#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The table both sides know: row i, column j (0-based) of 5 rows and 4 columns.
double Cell(int i, int j) { return (i + 1) * std::pow(10.0, j - 2) + j * 0.125 - i * 3.5; }

std::vector<double> Values(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    return {};
  Arry copy(a, ArrDouble, 0);
  copy.Redim1D(copy.Count());
  const auto *p = reinterpret_cast<const double *>(copy.FirstElementPtr());
  return std::vector<double>(p, p + copy.Count());
}

bool Has(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

fs::path Folder() {
  const fs::path dir = fs::temp_directory_path() /
                       ("orv_text_tools_" + std::to_string(static_cast<long>(::getpid())));
  fs::create_directories(dir);
  return dir;
}

// Reads the file with the options (columns layout, X in column 1, three series) and compares
// with the table to a relative tolerance (the tools write about 5 to 17 significant digits).
void ExpectTable(const fs::path &file, TextImportOptions o, double tolerance) {
  AsciiFile f;
  ASSERT_EQ(f.Open(file.c_str(), false), nullptr) << file;
  o.Probe(f);
  f.Seek(0);
  if (o.decimal)
    f.SetDecimalPoint(o.decimal < 0 ? -o.decimal : o.decimal);
  ASSERT_TRUE(f.SkipLines(o.CommentCount()));
  std::vector<Arry> arrays;
  ASSERT_EQ(o.ReadColumns(f, 1, 2, 3, arrays), nullptr) << file;
  f.Close(false);
  ASSERT_EQ(arrays.size(), 4u) << file;
  for (int j = 0; j < 4; ++j) {
    const std::vector<double> v = Values(arrays[j]);
    ASSERT_EQ(v.size(), 5u) << file << " column " << j;
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(v[i], Cell(i, j), tolerance * std::max(1.0, std::fabs(Cell(i, j))))
          << file << " row " << i << " column " << j;
  }
}

} // namespace

TEST(TextToolsCheck, OctaveDlmwriteAndSaveAscii) {
  if (!Has("octave-cli"))
    GTEST_SKIP() << "octave-cli is not on PATH";
  const fs::path dir = Folder();
  const std::string script = "M = zeros(5, 4); for i = 0:4, for j = 0:3, "
                             "M(i+1, j+1) = (i + 1) * 10^(j - 2) + j * 0.125 - i * 3.5; end, end; "
                             "dlmwrite('" +
                             (dir / "semi.txt").string() +
                             "', M, ';'); "
                             "dlmwrite('" +
                             (dir / "tab.txt").string() +
                             "', M, '\\t'); "
                             "save('-ascii', '" +
                             (dir / "save.txt").string() + "', 'M');";
  ASSERT_EQ(std::system(("octave-cli --no-gui --quiet --eval \"" + script + "\"").c_str()), 0);
  TextImportOptions o;
  ExpectTable(dir / "semi.txt", o, 1e-4);
  ExpectTable(dir / "tab.txt", o, 1e-4);
  ExpectTable(dir / "save.txt", o, 1e-7);
  fs::remove_all(dir);
}

TEST(TextToolsCheck, PythonCsvWithDecimalCommaAndHeader) {
  if (!Has("python3"))
    GTEST_SKIP() << "python3 is not on PATH";
  const fs::path dir = Folder();
  const fs::path file = dir / "messung.csv";
  const std::string script =
      "import csv\n"
      "with open(r'" +
      file.string() +
      "', 'w', newline='') as f:\n"
      "    w = csv.writer(f, delimiter=';')\n"
      "    w.writerow(['t', 'U1', 'U2', 'U3'])\n"
      "    for i in range(5):\n"
      "        w.writerow([repr((i + 1) * 10.0 ** (j - 2) + j * 0.125 - i * 3.5).replace('.', ',')"
      " for j in range(4)])\n";
  const fs::path py = dir / "write.py";
  std::ofstream(py) << script;
  ASSERT_EQ(std::system(("python3 " + py.string()).c_str()), 0);
  TextImportOptions o;
  o.decimal = '.'; // the probe must find the comma
  ExpectTable(file, o, 1e-12);
  fs::remove_all(dir);
}
