/*
 * Writes arrays and data sets into XDF containers, compares the stored bytes with hand-built ones
 * and reads everything back. Most tests close the writing object by a scope, inspect the raw file
 * and then open it with a second object. The offsets used throughout are a directory at byte 120
 * with 8-byte slots (type, aux, offset) and entry bodies from byte 1024. Several tests depend on
 * the process-wide compression level and threshold, which Settings fixes for their duration.
 * Arrays returned through a pointer belong to the test, which deletes them.
 */
#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/array/dset_views.h"
#include "base/datafile/curve_data.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"
#include "support/child_limits.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {
std::string Text(const char *text) { return text ? text : "(null)"; }

// With cols 0 the array has one dimension. Values run from 1 upwards, the last index fastest: in
// Ramp(ArrDouble, 4, 5), row 2, column 3 holds 2 * 5 + 3 + 1 = 14.
Arry Ramp(ArryType type, uint32_t rows, uint32_t cols) {
  const uint32_t counts[2] = {rows, cols};
  Arry a(type, cols ? 2 : 1, counts);
  a.FillLinear(1, rows * (cols ? cols : 1));
  return a;
}

// Element i of a 1-D double view.
double ViewAt(const Arry &a, uint32_t i) {
  // The step counts bytes and comes from the view, so gaps between selected elements are skipped
  // correctly.
  int64_t step = 0;
  const char *p = a.FirstElementPtr(&step);
  double v;
  std::memcpy(&v, p + step * i, 8);
  return v;
}

// Reads from the start of the block without regard to any view, so it suits contiguous arrays.
// Types other than double yield 0.
double At(const Arry &a, uint32_t i) {
  double v = 0;
  if (a.Type() == ArrDouble)
    std::memcpy(&v, a.Data() + 8 * i, 8);
  return v;
}

// The setters return the former values, which the members keep and the destructor puts back, so a
// changed level does not leak into other tests. An object has to exist before the first array is
// written.
struct Settings {
  int level = SetCompressionLevel(1);
  uint32_t threshold = SetCompressionThreshold(1024);
  ~Settings() {
    SetCompressionLevel(level);
    SetCompressionThreshold(threshold);
  }
};
} // namespace

TEST(XdfArray, RawArrayFullDescriptorsByteExact) {
  Settings settings;
  TempDir dir;
  const std::string name = dir.File("a.xdf");
  Arry a(ArrInt, 25); // 100 bytes: below the threshold, stored raw
  a.FillLinear(0, 24);
  {
    // The scope ends the writer before the file is read back as bytes.
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteArray(a, false, 3), nullptr);
  }
  Bytes expected;
  // An array entry starts with 14 bytes: tag, rank, element type, flags, size of the dimension
  // block and size of the data. A full descriptor adds 20 bytes per dimension, so this entry takes
  // 14 + 20 + 100 = 134 bytes.
  expected.u16(29292).u16(1).u16(ArrInt).u16(0x01).u16(20).u32(100);
  expected.u32(25).u32(0).u32(25).u32(1).u32(0).raw(a.Data(), 100);
  const auto bytes = ReadAll(name);
  EXPECT_EQ(Slice(bytes, 1024, bytes.size() - 1024), expected.b);
  EXPECT_EQ(U32At(bytes, 16), 1024u + 134);
  // Slot 0 of the directory: the type for arrays, then the aux value passed to WriteArray.
  EXPECT_EQ(U16At(bytes, 120), 13u);
  EXPECT_EQ(U16At(bytes, 122), 3u);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  // ReadArray allocates the result and the caller deletes it. The -1 asks for no particular
  // element type.
  Arry *back = nullptr;
  ASSERT_EQ(f.ReadArray(0, back, false, -1), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Type(), ArrInt);
  EXPECT_EQ(std::memcmp(back->Data(), a.Data(), 100), 0);
  delete back;
  ArryShape shape(0);
  int type = -1;
  ASSERT_EQ(f.ReadArrayShape(0, shape, type), nullptr);
  EXPECT_EQ(shape.Size(), 1);
  EXPECT_EQ(shape[0], 25u);
  EXPECT_EQ(type, ArrInt);
}

TEST(XdfArray, CompactViewAndFixedDimensions) {
  TempDir dir;
  const std::string name = dir.File("v.xdf");
  Arry a = Ramp(ArrDouble, 4, 5); // 1..20
  Arry view(a, ArrDouble, Arry::CopyShare);
  // The arguments are start, count, step and dimension.
  view.SetRangeDim(1, 2, 2, 1); // columns 1 and 3
  Arry slice(a, ArrDouble, Arry::CopyShare);
  slice.FixIndex(2, 0); // row 2
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteArray(view, true, 0), nullptr);
    ASSERT_EQ(f.WriteArray(slice, false, 0), nullptr);
  }
  const auto bytes = ReadAll(name);
  Bytes compact;
  // Compact storage copies only the selected elements: 4 rows * 2 columns * 8 bytes = 64. Each
  // dimension then needs just its 4-byte count, and flag 0x01 for full descriptors is absent.
  compact.u16(29292).u16(2).u16(ArrDouble).u16(0).u16(8).u32(64).u32(4).u32(2);
  EXPECT_EQ(Slice(bytes, 1024, compact.b.size()), compact.b);
  const double second = 4; // row 0, column 3
  double stored;
  // Skips the 22 bytes of header and counts, then one double, to reach the second stored element.
  std::memcpy(&stored, &bytes[1024 + compact.b.size() + 8], 8);
  EXPECT_EQ(stored, second);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  Arry *back = nullptr;
  ASSERT_EQ(f.ReadArray(1, back, false, -1), nullptr);
  ASSERT_EQ(back->Rank(), 1);
  EXPECT_EQ(back->DimSize(0), 5u);
  // The slice was stored with full descriptors, so it comes back as a view into a larger block and
  // has to be read with its step.
  EXPECT_EQ(ViewAt(*back, 3), 14); // row 2, column 3
  delete back;
}

TEST(XdfArray, SharedBlockWrittenOnce) {
  TempDir dir;
  const std::string name = dir.File("s.xdf");
  Arry a = Ramp(ArrDouble, 10, 0); // 80 bytes
  // The copy uses the same block as a, which is what lets the second write refer to the first
  // instead of storing the data again.
  Arry b(a, ArrDouble, Arry::CopyShare);
  b.SetRangeDim(2, 3, 1, 0);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteArray(a, false, 0), nullptr);
    ASSERT_EQ(f.WriteArray(b, false, 0), nullptr);
  }
  const auto bytes = ReadAll(name);
  Bytes second;
  // The data size is 0 because the values live in the entry before. The descriptor says 10
  // elements in the source, start 2, count 3, step 1.
  second.u16(29292).u16(1).u16(ArrDouble).u16(0x05).u16(20).u32(0);
  second.u32(10).u32(2).u32(3).u32(1).u32(0);
  EXPECT_EQ(U16At(bytes, 1024 + 6), 0x09u);
  // Two entries of 14 + 20 = 34 bytes, with the 80 data bytes present once.
  EXPECT_EQ(bytes.size(), 1024u + 34 + 80 + 34);
  EXPECT_EQ(Slice(bytes, 1024 + 34 + 80, 34), second.b);

  // Read in order: one block again.
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  Arry *first = nullptr, *view = nullptr;
  ASSERT_EQ(f.ReadArray(0, first, false, -1), nullptr);
  ASSERT_EQ(f.ReadArray(1, view, false, -1), nullptr);
  // Data() gives the start of the block, not the first selected element, so both pointers agree
  // although the view starts at element 2.
  EXPECT_EQ(first->Data(), view->Data());
  EXPECT_EQ(view->DimSize(0), 3u);
  delete first;
  delete view;
  // The shared array alone still reads the source's values.
  XtdDataFile g;
  // A new file object has read nothing yet, so entry 1 has to fetch its source, entry 0, by
  // itself. Element 2 of 1..10 is 3.
  ASSERT_EQ(g.Open(name.c_str(), false), nullptr);
  ASSERT_EQ(g.ReadArray(1, view, false, -1), nullptr);
  EXPECT_EQ(ViewAt(*view, 0), 3);
  delete view;
}

namespace {

// A container of a compressed source array and `sharers` arrays over its block, with the
// source's "shareable" flag cleared: the share table then never holds it, and each sharer has
// to find the source by itself. `damaged` makes the source claim 8 bytes more than its stream
// holds, so that reading it fails after the whole stream.
void WriteSharersOfPlainSource(const std::string &name, const Arry &source, int sharers,
                               bool damaged) {
  // Source and view must be written through one file object while both share a block; otherwise
  // the view would carry its own data. The source becomes entry 0, the sharers entries 1 to
  // sharers.
  Arry view(source, source.Type(), Arry::CopyShare);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteArray(source, false, 0), nullptr);
    for (int k = 0; k < sharers; ++k)
      ASSERT_EQ(f.WriteArray(view, false, 0), nullptr);
  }
  auto bytes = ReadAll(name);
  // The byte edits below rely on a source that is compressed and marked shareable, so callers must
  // have compression on and pass an array above the threshold.
  ASSERT_EQ(U16At(bytes, 1024 + 6), 0x19u);
  // 0x19 without the shareable bit 0x08 is 0x11.
  bytes[1024 + 6] = 0x11;
  if (damaged)
    bytes[1024 + 10] += 8;
  // Only the low byte of the size was raised. For 20000 doubles the size is 160000 = 0x27100,
  // whose low byte is 0, so adding 8 needs no carry.
  WriteAll(name, bytes);
}

// Counts the bytes the container reads from its file.
class CountingFile : public XtdDataFile {
public:
  uint64_t bytesRead = 0;
  // Counts the bytes asked for before the read runs, so failed reads are included.
  DataFileError ReadCode(void *data, uint64_t n) override {
    bytesRead += n;
    return XtdDataFile::ReadCode(data, n);
  }
};

} // namespace

TEST(XdfArray, SharersReadTheirSourceOnce) {
  Settings settings;
  TempDir dir;
  const Arry source = Ramp(ArrDouble, 20000, 0);
  constexpr int kSharers = 50;
  struct Case {
    const char *what;
    bool update, damaged;
  } cases[] = {{"read-only", false, false},
               {"for update", true, false},
               {"damaged source", false, true},
               {"damaged source, for update", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir.File("share.xdf");
    // All cases use the same name, so the previous container is removed first.
    std::remove(name.c_str());
    WriteSharersOfPlainSource(name, source, kSharers, c.damaged);
    const uint64_t fileSize = ReadAll(name).size();
    CountingFile f;
    ASSERT_EQ(f.Open(name.c_str(), c.update), nullptr);
    // Keeps every array alive to the end. If the first were freed, a later block could land at the
    // same address and the pointer comparison would prove nothing.
    std::vector<std::unique_ptr<Arry>> read;
    for (int k = 1; k <= kSharers; ++k) {
      Arry *a = nullptr;
      const char *text = f.ReadArray(k, a, false, -1);
      read.emplace_back(a);
      // Every sharer must report the failure, yet the byte limit below still applies: a source
      // that failed once must not be unpacked again for the next sharer.
      if (c.damaged) {
        EXPECT_EQ(Text(text), Text(DataFile::ErrorText(DFE_UNPACK_FAILED)));
        continue;
      }
      ASSERT_EQ(text, nullptr);
      // One block for all, holding the source's values.
      EXPECT_EQ(a->Data(), read.front()->Data());
      // Checks the last of 20000 elements, which shows that the block was filled to its end.
      EXPECT_EQ(At(*a, 19999), 20000);
    }
    // Reading the source once per sharer would read the file many times over.
    EXPECT_LT(f.bytesRead, fileSize);
  }
}

TEST(XdfArray, SharersOfALargeSourceStayWithinMemory) {
  Settings settings;
  // 100 sharers of a source of 16 MB of zeros: once 1.6 GB, now one block.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [] {
    // mkstemp only supplies a unique name here; the file itself is removed so that the container
    // can be created afresh.
    std::string name = (std::filesystem::temp_directory_path() / "orv_share_XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0)
      return false;
    close(fd);
    std::remove(name.c_str());
    // 2 << 20 doubles of 8 bytes are 16 MB.
    Arry zeros(ArrDouble, 2u << 20);
    std::memset(zeros.Data(), 0, 16u << 20);
    WriteSharersOfPlainSource(name.c_str(), zeros, 100, false);
    XtdDataFile f;
    const bool opened = f.Open(name.c_str(), false) == nullptr;
    // On POSIX an open file stays readable after its name is gone, so the early return in the loop
    // leaves nothing behind.
    std::remove(name.c_str());
    std::vector<std::unique_ptr<Arry>> read;
    for (int k = 1; opened && k <= 100; ++k) {
      Arry *a = nullptr;
      if (f.ReadArray(k, a, false, -1))
        return false;
      read.emplace_back(a);
    }
    // The check of opened comes first because the vector is empty if the file could not be opened.
    return opened && read.back()->Data() == read.front()->Data();
  });
}

TEST(XdfArray, CompressedInChunks) {
  Settings settings;
  TempDir dir;
  const std::string name = dir.File("z.xdf");
  Arry a = Ramp(ArrDouble, 100, 100);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteArray(a, false, 0), nullptr);
    // The array header records the unpacked size only. This second entry shows where the packed
    // stream stops, through the offset in its directory slot.
    ASSERT_EQ(f.WriteText("nach", 0, XDF_STRING), nullptr);
  }
  const auto bytes = ReadAll(name);
  // Flag 0x10 marks compressed data; 100 * 100 * 8 = 80000 bytes lie well above the threshold of
  // 1024.
  EXPECT_EQ(U16At(bytes, 1024 + 6), 0x11u);
  EXPECT_EQ(U32At(bytes, 1024 + 10), 80000u);
  // The stream runs from behind the dimension block to the next entry; it is the zlib stream
  // of the data at level 1.
  const uint32_t start = 1024 + 14 + 40, end = U32At(bytes, 120 + 8 + 4);
  // The stream starts behind the 14-byte header and two descriptors of 20 bytes. compress2 takes
  // the capacity in packedSize and returns the real length there.
  std::vector<unsigned char> packed(compressBound(80000));
  uLongf packedSize = packed.size();
  ASSERT_EQ(
      compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(a.Data()), 80000, 1),
      Z_OK);
  packed.resize(packedSize);
  EXPECT_EQ(Slice(bytes, start, end - start), packed);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  Arry *back = nullptr;
  ASSERT_EQ(f.ReadArray(0, back, false, -1), nullptr);
  EXPECT_EQ(std::memcmp(back->Data(), a.Data(), 80000), 0);
  delete back;
  NewStr s;
  ASSERT_EQ(f.ReadString(0, s), nullptr);
  EXPECT_STREQ(s.text, "nach");

  // Level 0 switches compression off.
  SetCompressionLevel(0);
  // The level set here lasts until settings is destroyed at the end of the test, which restores
  // the earlier one.
  XtdDataFile g;
  const std::string raw = dir.File("r.xdf");
  ASSERT_EQ(g.Create(raw.c_str(), 0, ""), nullptr);
  ASSERT_EQ(g.WriteArray(a, false, 0), nullptr);
  // g is still in scope, so it has to be closed explicitly before the file is read as bytes.
  g.Close(true);
  EXPECT_EQ(U16At(ReadAll(raw), 1024 + 6), 0x01u);
}

TEST(XdfArray, FloatsRankZeroShapeOnlyAndConversions) {
  TempDir dir;
  const std::string name = dir.File("f.xdf");
  Arry floats(ArrFloat, 3);
  floats.FillLinear(0.5, 2.5);
  Arry empty(Arry(), ArrInt, 0);
  Arry complex(ArrComplex, 2);
  complex.FillLinear(1, 2);
  Arry doubles = Ramp(ArrDouble, 2, 0);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteArray(floats, false, 0), nullptr);
    ASSERT_EQ(f.WriteArray(empty, false, 0), nullptr);
    ASSERT_EQ(f.WriteArray(complex, false, 0), nullptr);
    ASSERT_EQ(f.WriteArray(doubles, false, 0), nullptr);
    // A shape-only array as other writers may store it.
    const unsigned char shape[] = {0x6C, 0x72, 1, 0, 4, 0, 2, 0, 4, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    // The bytes above spell tag 29292, rank 1, element type 4, flags 2, a 4-byte dimension block,
    // data size 0 and the count 7. An entry written by hand needs all of the following steps: a
    // slot, the body, the type and the added size.
    uint32_t entry = 0;
    ASSERT_EQ(f.NewEntry(entry, 0), nullptr);
    ASSERT_EQ(f.WriteMsg(shape, sizeof shape), nullptr);
    f.SetEntryType(entry, XDF_ARRAY);
    f.AddDataSize(sizeof shape);
  }
  const auto bytes = ReadAll(name);
  EXPECT_EQ(U16At(bytes, 1024 + 4), 3u);   // element type float
  EXPECT_EQ(U32At(bytes, 1024 + 10), 12u); // 4-byte elements
  const uint32_t rank0 = U32At(bytes, 120 + 8 + 4);
  Bytes header;
  header.u16(29292).u16(0).u16(ArrInt).u16(0).u16(0).u32(0);
  EXPECT_EQ(Slice(bytes, rank0, 14), header.b);
  // The next entry follows after 14 bytes: rank 0 stores neither dimensions nor data.
  EXPECT_EQ(U32At(bytes, 120 + 16 + 4), rank0 + 14);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  Arry *back = nullptr;
  ASSERT_EQ(f.ReadArray(0, back, false, -1), nullptr);
  // Floats are stored with 4 bytes each but come back as doubles.
  EXPECT_EQ(back->Type(), ArrDouble);
  EXPECT_EQ(At(*back, 0), 0.5);
  EXPECT_EQ(At(*back, 2), 2.5);
  delete back;
  ASSERT_EQ(f.ReadArray(1, back, false, -1), nullptr);
  EXPECT_EQ(back->Type(), ArrInt);
  EXPECT_EQ(back->Dims(), nullptr);
  delete back;
  EXPECT_EQ(Text(f.ReadArray(2, back, false, ArrDouble)),
            "Konvertierung komplex nach reell nicht möglich");
  // Before the call, back still held the address of the deleted array, so the failing read must
  // have set it to null. A caller can then test or delete it without harm.
  EXPECT_EQ(back, nullptr);
  ASSERT_EQ(f.ReadArray(3, back, false, ArrComplex), nullptr);
  EXPECT_EQ(back->Type(), ArrComplex);
  delete back;
  EXPECT_EQ(Text(f.ReadArray(4, back, false, -1)), "Das Array besitzt keine Daten");
  // With true, an array without data is accepted: the shape is filled in and Data() stays null.
  // With false the same entry is an error.
  ASSERT_EQ(f.ReadArray(4, back, true, -1), nullptr);
  EXPECT_EQ(back->DimSize(0), 7u);
  EXPECT_EQ(back->Data(), nullptr);
  delete back;
}

TEST(XdfArray, DataSetsAndObjects) {
  TempDir dir;
  const std::string name = dir.File("d.xdf");
  d2DSet surface;
  surface.X = Ramp(ArrDouble, 3, 0);
  surface.Y = Ramp(ArrDouble, 2, 0);
  surface.Z = Ramp(ArrDouble, 3, 2);
  d2DSet curve;
  curve.X = Ramp(ArrDouble, 4, 0);
  curve.Y = Ramp(ArrDouble, 4, 0);
  curve.noZ = 1;
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteDataSetObject(curve, -1, false, "Kurve", 0), nullptr);
    ASSERT_EQ(f.WriteDataSetObject(surface, 0, false, "Fläche", 5), nullptr);
    // A data-set object with only Z: header (tag, id, flags bit 2), then its data set.
    Bytes app;
    // 2 + 2 + 4 + 4 + 32 = 44 bytes, the length passed to WriteMsg.
    app.u16(26191).u16(0).u32(77).u32(4).zeros(32);
    uint32_t entry = 0;
    ASSERT_EQ(f.NewEntry(entry, 0), nullptr);
    ASSERT_EQ(f.WriteMsg(app.b.data(), 44), nullptr);
    f.SetEntryType(entry, XDF_APP_DATASET);
    f.AddDataSize(44);
    // Y with its two elements serves as Z here, hence the size 2 expected when it is read back.
    const Arry *z[1] = {&surface.Y};
    ASSERT_EQ(f.WriteDataSet(z, 1, false, "", 0), nullptr);
  }
  const auto bytes = ReadAll(name);
  Bytes set;
  // The body is two 16-bit numbers, the second being the array count, and an 80-byte title field:
  // 5 letters and 75 zeros.
  set.u16(0).u16(2).str("Kurve", 5).zeros(75);
  EXPECT_EQ(Slice(bytes, 1024, 84), set.b);
  EXPECT_EQ(U16At(bytes, 120 + 2), 2u);             // aux: two arrays
  // The curve takes slots 0 to 2, one for the set and one each for X and Y, so the surface begins
  // at slot 3.
  EXPECT_EQ(U16At(bytes, 120 + 8 * 3 + 2), 30000u); // surface
  EXPECT_EQ(U16At(bytes, U32At(bytes, 120 + 8 * 3 + 4) + 2), 3u);

  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  // Curve, surface and the set behind the application object make three. With 30000 only the
  // surface is counted.
  EXPECT_EQ(f.CountDataSets(0), 3u);
  EXPECT_EQ(f.CountDataSets(30000), 1u);
  d2DSet back;
  char title[80];
  uint16_t arrayAux = 0;
  ASSERT_EQ(f.ReadDataSetObject(0, back, 30000, title, &arrayAux), nullptr);
  EXPECT_STREQ(title, "Fläche");
  // The last argument of the write call ends up with the arrays, not with the data set.
  EXPECT_EQ(arrayAux, 5);
  EXPECT_TRUE(back.HasZ());
  EXPECT_EQ(back.Z.DimSize(1), 2u);
  Arry *arrays[3] = {};
  // -30000 leads to the curve where 30000 led to the surface. The absent Z leaves its pointer
  // null.
  ASSERT_EQ(f.ReadDataSetArrays(0, arrays, -30000, -1, title, nullptr), nullptr);
  EXPECT_STREQ(title, "Kurve");
  ASSERT_NE(arrays[1], nullptr);
  EXPECT_EQ(arrays[2], nullptr);
  delete arrays[0];
  delete arrays[1];
  d2DSet app;
  uint32_t id = 0;
  ASSERT_EQ(f.ReadAppDataSet(0, app, title, &id), nullptr);
  EXPECT_EQ(id, 77u);
  // Flag bit 2 assigned the only stored array to Z, so X and Y stay without dimensions.
  EXPECT_EQ(app.X.Dims(), nullptr);
  EXPECT_EQ(app.Y.Dims(), nullptr);
  EXPECT_EQ(app.Z.DimSize(0), 2u);
  d2DSet found;
  EXPECT_EQ(f.FindAppDataSet(77, found), nullptr);
  EXPECT_EQ(found.Z.DimSize(0), 2u);
  EXPECT_EQ(Text(f.FindAppDataSet(78, found)), Text(DataFile::ErrorText(DFE_UNKNOWN_OBJECT)));
}

// Curve data writes the same entries as a data-set object with the same arrays; it may lack
// arrays altogether.
TEST(XdfArray, CurveDataWritesLikeADataSetObject) {
  TempDir dir;
  const std::string viaSet = dir.File("set.xdf"), viaCurve = dir.File("curve.xdf");
  d2DSet set;
  set.X = Ramp(ArrDouble, 4, 0);
  set.Y = Ramp(ArrDouble, 4, 0);
  set.noZ = 1;
  CurveData curve;
  // Both containers are written from the very same arrays, so any difference in the bytes comes
  // from the way of writing. The curve is declared after set and is therefore destroyed before it.
  curve.SetArrays(&set.X, &set.Y, nullptr, d3DPtrSet::TakeBorrow);
  curve.noZ = 1;
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(viaSet.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteDataSetObject(set, -1, false, "Kurve", 0), nullptr);
  }
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(viaCurve.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteCurveData(curve, -1, false, "Kurve", 0), nullptr);
    // A curve without arrays still produces a data set, which the final count of 2 confirms.
    CurveData none;
    ASSERT_EQ(f.WriteCurveData(none, 2, false, "leer", 0), nullptr);
  }
  const auto setBytes = ReadAll(viaSet);
  const auto curveBytes = ReadAll(viaCurve);
  // Also keeps the slice below within curveBytes, which is longer by the empty curve's set.
  ASSERT_GT(curveBytes.size(), setBytes.size());
  // The first object's entries and data are byte for byte the same (the header's counts differ).
  EXPECT_EQ(Slice(curveBytes, 1024, setBytes.size() - 1024),
            Slice(setBytes, 1024, setBytes.size() - 1024));
  EXPECT_EQ(U16At(curveBytes, 120 + 2), 2u);

  XtdDataFile f;
  ASSERT_EQ(f.Open(viaCurve.c_str(), false), nullptr);
  EXPECT_EQ(f.CountDataSets(0), 2u);
}
