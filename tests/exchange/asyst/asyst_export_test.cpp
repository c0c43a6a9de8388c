/*
 * Exports data sets to ASYST files in a temporary directory, then reopens each file and compares
 * fields and comment lines with the sources. One test calls WriteAsystSets on a file made by
 * Create and then on the same file opened for writing; the other gets its DataFile from an FName
 * object in create and append mode. Close(true) comes before each reopening, so the checks see
 * what reached the disk.
 */
#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "datasets/model/brelix_data.h"
#include "exchange/asyst/asyst_import.h"
#include "ui/files/fname.h"

#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The copy takes 8 bytes per element, so the array must hold doubles; an array of rank 0 gives an
// empty vector.
std::vector<double> Values(const Arry &a) {
  std::vector<double> v(a.Rank() ? a.Count() : 0);
  if (!v.empty())
    std::memcpy(v.data(), a.Data(), v.size() * 8);
  return v;
}

void Fill(Arry &a, uint32_t n, double first, double last) {
  a = Arry(ArrDouble, n);
  a.FillLinear(first, last);
}

std::string Comment(AsystDataFile &f, int i) {
  std::string line;
  EXPECT_EQ(f.ReadComment(i, line), nullptr);
  return line;
}

} // namespace

TEST(AsystExport, WritesSetsAndAppendsToAnExistingFile) {
  TempDir dir;
  const std::string name = dir.File("export.dat");
  BrelixData curve, surface, onlyY;
  Fill(curve.X, 5, 0, 4);
  Fill(curve.Y, 5, 10, 14);
  Fill(surface.X, 3, 1, 3);
  Fill(surface.Y, 2, 5, 6);
  const uint32_t counts[2] = {3, 2};
  surface.Z = Arry(ArrDouble, 2, counts);
  surface.Z.FillLinear(-1, -6);
  Fill(onlyY.Y, 4, 1, 4);
  bool skipped = false;
  {
    AsystDataFile f;
    ASSERT_EQ(f.Create(name.c_str()), nullptr);
    // onlyY has no X and is passed over, which sets skipped. The other two give 2 + 3 = 5 fields.
    ASSERT_EQ(WriteAsystSets(f, true, "Messreihe Süd", {&curve, &onlyY, &surface}, skipped),
              nullptr);
    EXPECT_TRUE(skipped);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  EXPECT_EQ(ReadAll(name).size() % 128, 0u);
  {
    AsystDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), true), nullptr);
    EXPECT_EQ(f.FieldCount(), 5);
    EXPECT_EQ(Comment(f, 0), "Messreihe Süd");
    EXPECT_EQ(Comment(f, 1), "(Exportiert aus Brelix/Win)");
    ASSERT_EQ(WriteAsystSets(f, false, "Zweiter Export", {&curve}, skipped), nullptr);
    EXPECT_FALSE(skipped);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  EXPECT_EQ(ReadAll(name).size() % 128, 0u);
  AsystDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  ASSERT_EQ(f.FieldCount(), 7);
  EXPECT_EQ(f.CommentCount(), 2);
  EXPECT_EQ(Comment(f, 0), "Zweiter Export");
  EXPECT_EQ(Comment(f, 1), "(Exportiert aus Brelix/Win)");
  Arry a;
  // Fields 0 and 1 are the curve, 2 to 4 the surface, 5 and 6 the appended curve, so 4 is Z and 6
  // is Y.
  ASSERT_EQ(f.ReadField(4, a), nullptr);
  EXPECT_EQ(Values(a), Values(surface.Z));
  ASSERT_EQ(a.Rank(), 2);
  EXPECT_EQ(a.DimSize(0), 3u);
  ASSERT_EQ(f.ReadField(6, a), nullptr);
  EXPECT_EQ(Values(a), Values(curve.Y));
}

TEST(AsystExport, FileNameObjectCreatesAndAppendsAsystFiles) {
  TempDir dir;
  const std::string name = dir.File("fname.dat");
  FName fn;
  fn.SetFormat(FNameAsyst);
  fn.Set(name.c_str(), 0x01);
  // Create must come first: append then finds the two fields already written and brings the count
  // to 2 + 2 = 4.
  for (uint32_t mode : {SaveCreate, SaveAppend}) {
    fn.SetSaveFlags(mode | SaveOpenAtOnce);
    std::unique_ptr<DataFile> file;
    ASSERT_TRUE(fn.CreateDataFile(file)) << mode;
    auto *asyst = dynamic_cast<AsystDataFile *>(file.get());
    ASSERT_NE(asyst, nullptr);
    // A new file has no header yet; an existing one has its fields.
    EXPECT_EQ(asyst->HeaderValid(), mode == SaveAppend);
    BrelixData set;
    Fill(set.X, 2, 0, 1);
    Fill(set.Y, 2, 5, 6);
    bool skipped = false;
    ASSERT_EQ(WriteAsystSets(*asyst, !asyst->HeaderValid(), "Name", {&set}, skipped), nullptr);
    ASSERT_EQ(asyst->Close(true), nullptr);
  }
  AsystDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(f.FieldCount(), 4);
}
