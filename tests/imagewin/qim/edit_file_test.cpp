/*
 * Round-trip and damage tests for image edits stored as records in a container file. Most tests
 * fill a BitmapView, write it with WriteEdit into an XtdDataFile, then read it into a fresh view
 * with ReadEdit or ChooseEdit, or inspect the raw bytes. An edit is one fixed-size record of type
 * XDF_IMAGE_EDIT followed by the objects it refers to, and the record finds arrays, texts and
 * lists by their running number within their kind. The write must be closed before a path is
 * reopened or patched, so the helpers return paths rather than open files.
 */
#include "align/geometry/distortion_template.h"
#include "base/array/arry.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "image/decode/decode_settings.h"
#include "image/files/image_writers.h"
#include "image/geometry/poly_transform.h"
#include "image/pixels/drgb16.h"
#include "imagewin/qim/edit_state_record.h"
#include "imagewin/view/bitmap_view.h"
#include "image/calib/temperature_scaling.h"

#include "base/datafile/support/temp_dir.h"
#include "support/child_limits.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using platform::IDNO;
using platform::IDYES;

// Builds a w x h image whose values tell where a pixel came from: channel 0 is base + x, channel 1
// is base + 100 * y, channel 2 is base. With base 1000, pixel (2, 1) holds 1002, 1100, 1000, so a
// read-back value shows both the source image and the column.
Arry Pixels(int w, int h, uint16_t base) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      dRGB16 p;
      p.w[0] = static_cast<uint16_t>(base + x);
      p.w[1] = static_cast<uint16_t>(base + 100 * y);
      p.w[2] = base;
      p.w[3] = dRGB16PlainTag;
      p.Store(it.Seek(x, y));
    }
  return a;
}

// Channel 0 depends on x alone, so this value identifies the image and column but not the row. The
// cast only satisfies the iterator, which takes a non-const pointer; nothing is written.
uint16_t Red(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(const_cast<Arry *>(&a));
  return dRGB16::Load(it.Seek(x, y)).w[0];
}

// Makes an array of doubles with the given dimension sizes and fills it in steps of one: {4, 2}
// from 1 gives 1 to 8. The end value is start + Count() - 1 because FillLinear takes both ends
// inclusively.
Arry Doubles(std::initializer_list<uint32_t> counts, double start) {
  std::vector<uint32_t> c(counts);
  Arry a(ArrDouble, static_cast<int>(c.size()), c.data());
  a.FillLinear(start, start + a.Count() - 1);
  return a;
}

// A template as extraction and pasting make it: 2 x 6 terms, the marker first.
Arry Template() {
  // The values run from 0.5 to 11.5; the next line replaces the first with the marker.
  Arry a = Doubles({2, 6}, 0.5);
  *reinterpret_cast<double *>(a.Data()) = PolyTransform::kDistortionMarker;
  return a;
}

// A string object without text compares equal to an empty one here, so these tests do not tell the
// two apart.
std::string Str(const NewStr &s) { return s.text ? s.text : ""; }
// Calls in this file return a null message on success. Mapping null to "(null)" lets a comparison
// with "(null)" mean success, and a failure prints the message itself.
std::string Str(const char *s) { return s ? s : "(null)"; }

// A window with every object of an edit: own image, dark pixels, a flat kept in a file of its
// own, bias pixels (never stored), bad-pixel data, region list, template, list, names.
struct FullWindow {
  // Expects flatFile to exist already, as made by FlatFile: a master marked Stored is left in its
  // file only while that file can be found, and otherwise its pixels go into the container.
  explicit FullWindow(const std::string &flatFile) {
    Arry local = Pixels(3, 2, 1000);
    v.UseLocalImage(local, false);
    CalibMaster &dark = v.Master(MasterDark);
    // The dark gets no file name, so its pixels have to be stored in the container.
    dark.image = Pixels(3, 2, 50);
    dark.description.Assign("Dunkel 5 min");
    dark.weight = 12;
    dark.flags = 0x2C; // bits 2, 3, 5
    CalibMaster &flat = v.Master(MasterFlat);
    flat.image = Pixels(3, 2, 30000);
    flat.fileName.Assign(flatFile.c_str());
    flat.description.Assign("Flat R");
    flat.weight = 7;
    // Gives 0x11: bit 0 says the pixels live in the named file, and bit 4 is an extra bit that
    // must survive the packed flags word.
    flat.flags = CalibMaster::Stored | 0x10;
    CalibMaster &bias = v.Master(MasterBias);
    bias.image = Pixels(3, 2, 10);
    bias.weight = 33;
    bias.fileName.Assign("/gone/bias.fit");
    bias.description.Assign("Bias");
    // Only bit 3 is set here; the record is expected to hold 0x10008, the added bit telling that
    // the bias had pixels when it was written.
    bias.flags = 0x8;
    CalibMaster &bad = v.Master(MasterBadpixel);
    bad.image = Doubles({5}, 0);
    bad.fileName.Assign("/x/bad.txt");
    bad.description.Assign("Pixel");
    v.RegionList() = Doubles({4, 2}, 1);
    v.DistortionTemplate() = Template();
    v.List()->AppendEntry("/data/l1.fit");
    v.List()->AppendEntry("/data/l2.fit");
    v.Description().Assign("Mein Bild");
    SubField s3;
    // Start 4 and count 10 in x, start 2 and count 8 in y. The numbers differ so that a swapped
    // axis or field shows up in the record.
    s3.axis[0] = {4, 10, 1};
    s3.axis[1] = {2, 8, 1};
    *v.GetSubField(2) = s3;
    // The index counts from 0, so 2 selects sub-field 3. The record stores it plus 2, which leaves
    // 1 for no selection.
    v.SetCurrentSubField(2);
    v.ApplyZoom(512);
    v.OwnSettings().gamma = 1.7;
  }
  BitmapView v;
};

// The container, positioned at entry 0.
struct Container {
  explicit Container(const std::string &name) {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is reported and the test carries on.
    EXPECT_EQ(Str(f.Open(name.c_str(), false)), "(null)");
  }
  // Readers close with false, while the functions that write a container close with true.
  ~Container() { f.Close(false); }
  XtdDataFile f;
};

// Writes edits into a new container; before: objects that are there already.
std::string WriteFile(TempDir &dir, const char *name, const std::vector<BitmapView *> &views,
                      bool before = false) {
  const std::string path = dir.File(name);
  XtdDataFile f;
  EXPECT_EQ(Str(f.Create(path.c_str(), 0, "Bildbearbeitung")), "(null)");
  // With objects already present, the running numbers in the record no longer start at 0, which
  // shows that they count through the whole container and not just the edit.
  if (before) {
    EXPECT_EQ(f.WriteArray(Doubles({3}, 1), true, 0), nullptr);
    EXPECT_EQ(f.WriteText("vorher", 0, XDF_STRING), nullptr);
  }
  for (BitmapView *v : views)
    EXPECT_EQ(Str(v->WriteEdit(f, false)), "(null)");
  EXPECT_EQ(Str(f.Close(true)), "(null)");
  // Optionally keeps a copy of each written container in the directory named by the variable. The
  // temporary directory's name is put before the file name to keep runs apart, and errors land in
  // ec so that a failed copy does not fail a test.
  if (const char *seeds = std::getenv("ORV_QIM_SEED_DIR")) {
    std::error_code ec;
    std::filesystem::copy_file(
        path, std::filesystem::path(seeds) / (dir.path.filename().string() + name), ec);
  }
  return path;
}

// Byte offset of the n-th entry of a type.
uint32_t EntryOffset(const std::string &path, uint16_t type, int n = 0) {
  // Opens the container only for the lookup and closes it on return, so the caller may rewrite the
  // file afterwards. A result of 0 means there is no such entry, which works as a marker because
  // the directory comes before the data.
  Container c(path);
  const int32_t i = c.f.FindEntry(n, type);
  return i < 0 ? 0 : c.f.Entry(uint32_t(i)).offset;
}

std::string FlatFile(TempDir &dir) {
  const std::string flat = dir.File("flat.png");
  // Same size and base as the flat in FullWindow, so pixels read back from this file can be
  // checked against known values, such as 30001 at x = 1.
  EXPECT_EQ(WritePng(flat.c_str(), Pixels(3, 2, 30000), true, false, false), nullptr);
  return flat;
}

TEST(EditFile, RecordBytesAndObjectRun) {
  TempDir dir;
  FullWindow w(FlatFile(dir));
  // The flag true puts one array and one text ahead of the edit. The arrays are then numbered 1
  // for the local image, 2 for the dark, 3 for the bad-pixel data, 4 for the region list and 5 for
  // the template, which is stored as 6.
  const std::string path = WriteFile(dir, "a.qim", {&w.v}, true);
  const std::vector<unsigned char> bytes = ReadAll(path);
  const uint32_t at = EntryOffset(path, XDF_IMAGE_EDIT);
  ASSERT_GT(at, 0u);
  const unsigned char *r = bytes.data() + at;

  struct Field {
    const char *what;
    uint32_t offset;
    int width;
    uint32_t value;
  };
  // One array and one text were in the container before the edit.
  const Field fields[] = {
      {"size", 0, 2, 336},
      {"local image: arrays before", 2, 2, 1},
      {"dark: next array", 4, 2, 2},
      {"list: lists before", 6, 2, 0},
      {"settings", 8, 2, 0},
      {"flat kept in its file", 10, 2, 0xFFFF},
      {"description: texts before", 12, 2, 1},
      {"names", 14, 2, 0},
      {"bad-pixel data", 16, 2, 3},
      {"region list", 18, 2, 4},
      {"zoom", 20, 2, 512},
      {"data set", 24, 4, 0xFFFFFFFF},
      {"sub-field 3 x start", 28, 4, 4},
      {"sub-field 3 width", 32, 4, 10},
      {"sub-field 3 y start", 40, 4, 2},
      {"alignment size", 212, 2, 44},
      {"alignment flags", 234, 2, 0x8000},
      {"dark weight", 256, 4, 12},
      {"flat weight", 260, 4, 7},
      // dark 0x2C: bits 0-1 = 0, bits 2-5 = 0b1011 -> 0xB << 6; flat 0x11: 1 << 4, 0b100 << 10
      {"packed flags", 264, 2, 0xB << 6 | 1 << 4 | 0x4 << 10},
      {"current sub-field + 2", 266, 1, 4},
      {"constant 1", 267, 1, 1},
      {"bias weight", 268, 4, 33},
      {"dark flags", 272, 4, 0x2C},
      {"flat flags", 276, 4, 0x11},
      {"bias flags with pixels", 280, 4, 0x10008},
      {"template: running count + 1", 284, 2, 6},
  };
  // Reads each field in its stated width. GetU16 and GetU32 assemble little-endian bytes, so
  // neither the alignment of r nor the machine's byte order matters.
  for (const Field &f : fields) {
    const uint32_t got = f.width == 1   ? r[f.offset]
                         : f.width == 2 ? GetU16(r + f.offset)
                                        : GetU32(r + f.offset);
    EXPECT_EQ(got, f.value) << f.what;
  }
  // Offset 52 starts an 80-byte text field, so the next one begins at 132. The comparison stops at
  // the terminator and does not check the rest of the field.
  EXPECT_STREQ(reinterpret_cast<const char *>(r + 52), "Flat R");
  EXPECT_STREQ(reinterpret_cast<const char *>(r + 132), "Dunkel 5 min");
  // The last used word is the template number at 284 and 285; from 286 to the record's end at 336
  // the bytes must be zero.
  for (int k = 286; k < 336; ++k)
    EXPECT_EQ(r[k], 0) << k;

  // The objects follow in their order; the bias pixels and the flat's are not stored.
  Container c(path);
  const int32_t rec = c.f.FindEntry(0, XDF_IMAGE_EDIT);
  const std::pair<uint16_t, uint16_t> run[] = {
      {XDF_ARRAY, 11201}, {XDF_ARRAY, 11201}, {XDF_ARRAY, 11201},       {XDF_STRING, 0},
      {XDF_STRING, 0},    {XDF_STRING, 0},    {XDF_IMAGE_FILE_LIST, 0}, {XDF_COLOR_SETTINGS, 0},
      {XDF_STRINGS, 0},   {XDF_ARRAY, 11202}, {XDF_ARRAY, 11203}};
  // Object k sits in directory slot rec + 1 + k, directly behind the record.
  for (size_t k = 0; k < std::size(run); ++k) {
    const XdfEntry e = c.f.Entry(uint32_t(rec) + 1 + uint32_t(k));
    EXPECT_EQ(e.type, run[k].first) << k;
    EXPECT_EQ(e.aux, run[k].second) << k;
  }
  // One record and eleven objects fill slots rec to rec + 11, so slot rec + 12 must be free; an
  // extra object, such as the bias pixels, would take it.
  EXPECT_EQ(c.f.EntryType(uint32_t(rec) + 12), XDF_FREE);
}

TEST(EditFile, EveryObjectRoundTrips) {
  TempDir dir;
  const std::string flatFile = FlatFile(dir);
  FullWindow w(flatFile);
  // A generated description is written when the window has none (aux 1).
  const std::string path = WriteFile(dir, "r.qim", {&w.v});

  BitmapView v;
  // A value other than the stored 33, so the check below proves that the weight was read and not
  // just left alone.
  v.Master(MasterBias).weight = 99;
  Container c(path);
  ASSERT_EQ(Str(v.ReadEdit(c.f, 0, 2, path.c_str())), "(null)");
  ASSERT_TRUE(v.HasLocalImage());
  // Mode 2 leaves the source alone; the local image is what was stored.
  const CalibMaster &dark = v.Master(MasterDark);
  EXPECT_EQ(Red(dark.image, 2, 1), 52);
  EXPECT_EQ(Str(dark.description), "Dunkel 5 min");
  EXPECT_EQ(dark.weight, 12);
  EXPECT_EQ(dark.flags, 0x2Cu);
  const CalibMaster &flat = v.Master(MasterFlat);
  EXPECT_FALSE(flat.HasImage()); // mode 2 reads no master files
  EXPECT_EQ(Str(flat.fileName), flatFile);
  EXPECT_EQ(Str(flat.description), "Flat R");
  EXPECT_EQ(flat.weight, 7);
  const CalibMaster &bias = v.Master(MasterBias);
  EXPECT_FALSE(bias.HasImage());
  EXPECT_EQ(bias.weight, 33); // restored from offset 268
  // The upper bit comes back even though no bias pixels do; it records what the window had when it
  // was written.
  EXPECT_EQ(bias.flags, 0x10008u);
  EXPECT_EQ(Str(bias.fileName), "/gone/bias.fit");
  EXPECT_EQ(Str(bias.description), "Bias");
  const CalibMaster &bad = v.Master(MasterBadpixel);
  EXPECT_EQ(bad.image.Count(), 5u);
  EXPECT_EQ(Str(bad.fileName), "/x/bad.txt");
  EXPECT_EQ(Str(bad.description), "Pixel");
  EXPECT_EQ(bad.flags, 0u);
  EXPECT_EQ(v.RegionList().DimSize(1), 2u);
  EXPECT_TRUE(IsDistortionTemplate(v.DistortionTemplate()));
  EXPECT_EQ(v.List()->Size(), 2);
  EXPECT_EQ(std::string(v.List()->Name(1)), "/data/l2.fit");
  EXPECT_DOUBLE_EQ(v.OwnSettings().gamma, 1.7);
  EXPECT_EQ(Str(v.Description()), "Mein Bild");
  EXPECT_EQ(v.GetSubField(2)->axis[0].start, 4);
  EXPECT_EQ(v.GetSubField(2)->axis[1].count, 8u);
  EXPECT_EQ(v.Zoom(), 512);
  // Compares the whole 44-byte alignment block, which occupies record offsets 212 to 255.
  EXPECT_EQ(std::memcmp(v.AlignBlock(), w.v.AlignBlock(), 44), 0);

  // Loading (mode 0) reads the flat again from its own file and works on the own image.
  BitmapView u;
  Container c2(path);
  ASSERT_EQ(Str(u.ReadEdit(c2.f, 0, 0, path.c_str())), "(null)");
  EXPECT_TRUE(u.Master(MasterFlat).HasImage());
  EXPECT_EQ(Red(u.Master(MasterFlat).image, 1, 0), 30001);
  ASSERT_NE(u.CurrentImage(), nullptr);
  EXPECT_EQ(Red(*u.CurrentImage(), 2, 1), 1002);
  EXPECT_EQ(u.ActiveSubFieldIndex(), 2);
}

TEST(EditFile, EmptyNamesKeepTheirPlacesInTheNamesList) {
  TempDir dir;
  BitmapView w;
  // Only two texts are set, with empty ones before and between them. If the writer left out empty
  // names, "nur Flat" and "Pixel" would move forward and be read into the wrong fields.
  w.Master(MasterFlat).description.Assign("nur Flat");
  w.Master(MasterBadpixel).description.Assign("Pixel");
  const std::string path = WriteFile(dir, "n.qim", {&w});
  BitmapView v;
  Container c(path);
  ASSERT_EQ(Str(v.ReadEdit(c.f, 0, 2, path.c_str())), "(null)");
  EXPECT_EQ(Str(v.Master(MasterBias).fileName), "");
  EXPECT_EQ(Str(v.Master(MasterDark).description), "");
  EXPECT_EQ(Str(v.Master(MasterFlat).description), "nur Flat");
  EXPECT_EQ(Str(v.Master(MasterBadpixel).fileName), "");
  EXPECT_EQ(Str(v.Master(MasterBadpixel).description), "Pixel");
}

TEST(EditFile, StoredMastersFollowTheirFiles) {
  TempDir dir;
  const std::string flatFile = FlatFile(dir);
  FullWindow w(flatFile);
  // A master whose own file vanished is stored with its pixels and loses bit 0.
  w.v.Master(MasterDark).fileName.Assign(dir.File("weg.png").c_str());
  // Bit 0 claims that the pixels are in the named file, but weg.png was never created, so the
  // writer has to check the disk and not rely on the flag.
  w.v.Master(MasterDark).flags = CalibMaster::Stored;
  // The directory must exist before WriteFile creates alt/m.qim in it.
  std::filesystem::create_directory(dir.path / "alt");
  const std::string path = WriteFile(dir, "alt/m.qim", {&w.v});
  // Writing changes the source window too: the flag is cleared in w itself, not only in the
  // record.
  EXPECT_EQ(w.v.Master(MasterDark).flags, 0u);
  // Offset 4 holds the dark's array number, and 0xFFFF there would mean that no pixels were
  // stored.
  EXPECT_NE(GetU16(ReadAll(path).data() + EntryOffset(path, XDF_IMAGE_EDIT) + 4), 0xFFFF);

  // The flat's file moves beside the edit file: loading finds it there.
  const std::string moved = (dir.path / "alt" / "flat.png").string();
  // The path in the record now leads nowhere. The reader can only find the flat through the
  // directory of the path given to ReadEdit, and it then updates fileName to the new place.
  std::filesystem::rename(flatFile, moved);
  BitmapView v;
  Container c(path);
  // Mode 0 is needed here, since mode 2 does not open master files.
  ASSERT_EQ(Str(v.ReadEdit(c.f, 0, 0, path.c_str())), "(null)");
  EXPECT_TRUE(v.Master(MasterFlat).HasImage());
  EXPECT_EQ(Str(v.Master(MasterFlat).fileName), moved);
  EXPECT_TRUE(v.Master(MasterDark).HasImage());
}

// Patches bytes of the first edit record of a file.
void Patch(const std::string &path, uint32_t offset, std::vector<unsigned char> bytes) {
  std::vector<unsigned char> all = ReadAll(path);
  const uint32_t at = EntryOffset(path, XDF_IMAGE_EDIT);
  // Overwrites in place, so the file keeps its length and the directory's offsets stay valid. The
  // file must contain an edit, and offset plus the patch length must stay inside the record.
  std::copy(bytes.begin(), bytes.end(), all.begin() + at + offset);
  WriteAll(path, all);
}

TEST(EditFile, RecordValuesTheReaderDoesNotTrust) {
  TempDir dir;
  // One scenario: setup changes the full window before it is written, damage alters the closed
  // file, and check looks at the window that read it. ReadEdit must succeed in each scenario,
  // because a bad value is replaced or ignored and not reported as an error.
  struct Case {
    const char *what;
    std::function<void(BitmapView &)> setup;
    std::function<void(const std::string &)> damage;
    std::function<void(BitmapView &)> check;
  };
  const std::vector<Case> cases = {
      {"current sub-field byte outside 1..4 means none", [](BitmapView &) {},
       [](const std::string &p) { Patch(p, 266, {9}); },
       [](BitmapView &v) { EXPECT_EQ(v.ActiveSubFieldIndex(), -1); }},
      {"sub-field 1 without a list is none; sub-field 3 stays",
       [](BitmapView &v) {
         // Sub-field 1 needs a list, so with the list emptied the stored selection must come back
         // as -1, while the data of sub-field 3 is still restored.
         v.List()->Clear();
         v.GetSubField(0)->axis[0] = {1, 2, 1};
         v.SetCurrentSubField(0);
       },
       [](const std::string &) {},
       [](BitmapView &v) {
         EXPECT_EQ(v.ActiveSubFieldIndex(), -1);
         EXPECT_EQ(v.GetSubField(2)->axis[0].count, 10u);
       }},
      {"a region list that is not 4 x N stays unused",
       [](BitmapView &v) {
         v.RegionList() = Doubles({3, 2}, 1);
       },
       [](const std::string &) {}, [](BitmapView &v) { EXPECT_EQ(v.RegionList().Count(), 0u); }},
      {"a template not shaped as pasting takes one stays unused",
       [](BitmapView &v) { v.DistortionTemplate() = Doubles({6, 2}, 0.5); },
       [](const std::string &) {},
       [](BitmapView &v) { EXPECT_NE(v.DistortionTemplate().Rank(), 2); }},
      {"a template without a region list is read", [](BitmapView &v) { v.RegionList().Clear(); },
       [](const std::string &) {},
       [](BitmapView &v) { EXPECT_TRUE(IsDistortionTemplate(v.DistortionTemplate())); }},
      {"short record: start values beyond its size, window's alignment kept", [](BitmapView &) {},
       [](const std::string &p) {
         // Sets the record's size word to 30, low byte first. The zoom at 20 and the data set at
         // 24 to 27 still count, but the weights from 256 on, the alignment at 212 and the
         // selection at 266 do not, although their bytes are still in the file.
         Patch(p, 0, {30, 0});
       },
       [](BitmapView &v) {
         EXPECT_EQ(v.Master(MasterDark).weight, 0);
         EXPECT_EQ(v.Master(MasterBias).weight, 99); // not stored: the window's stays
         EXPECT_EQ(GetU16(v.AlignBlock() + 2), 0x1234);
         EXPECT_EQ(v.Zoom(), 512); // inside the 30 bytes
         EXPECT_EQ(v.DataSetNumber(), -1);
         EXPECT_EQ(v.ActiveSubFieldIndex(), -1);
       }},
  };
  int k = 0;
  for (const Case &c : cases) {
    FullWindow w(FlatFile(dir));
    c.setup(w.v);
    // A counter in the name gives each case its own container: d0.qim, d1.qim and so on.
    const std::string path = WriteFile(dir, ("d" + std::to_string(k++) + ".qim").c_str(), {&w.v});
    c.damage(path);
    BitmapView v;
    // This and the alignment word below are markers in the reading window; the short-record case
    // checks that both survive when the record does not cover them.
    v.Master(MasterBias).weight = 99;
    PutU16(v.AlignBlock() + 2, 0x1234);
    Container f(path);
    EXPECT_EQ(Str(v.ReadEdit(f.f, 0, 0, path.c_str())), "(null)") << c.what;
    SCOPED_TRACE(c.what);
    c.check(v);
  }
}

// An edit as older writers made it: the record, then only the objects it names.
std::string WriteRawEdit(TempDir &dir, const char *name, const EditStateRecord &r,
                         const std::function<void(xdfile &)> &objects,
                         const std::function<void(unsigned char *)> &tweak = {}) {
  // Writes the container by hand, since WriteEdit produces only the current form. The record must
  // come first and be finished with its type and size before objects adds further entries, and
  // tweak can change the raw bytes after r has been turned into them.
  const std::string path = dir.File(name);
  XtdDataFile f;
  EXPECT_EQ(f.Create(path.c_str(), 0, ""), nullptr);
  unsigned char bytes[EditStateRecord::kSize];
  r.Write(bytes);
  if (tweak)
    tweak(bytes);
  uint32_t entry = 0;
  EXPECT_EQ(f.NewEntry(entry, 0), nullptr);
  EXPECT_EQ(f.WriteCode(bytes, sizeof bytes), 0);
  f.SetEntryType(entry, XDF_IMAGE_EDIT);
  f.AddDataSize(sizeof bytes);
  objects(f);
  EXPECT_EQ(f.Close(true), nullptr);
  return path;
}

TEST(EditFile, OlderRecordsWithoutTexts) {
  TempDir dir;
  EditStateRecord r;
  r.settings = 0;
  r.zoom = 256;
  SubField s3;
  s3.axis[0] = {3, 5, 1};
  s3.Store(r.subField3);
  // Stored as index + 2, so 2 means index 0.
  r.currentSubField = 2; // sub-field 1 belongs to a list, and there is none
  r.regions = 0;
  // The template number is stored plus one: the region list is array 0 and the template array 1,
  // hence 2.
  r.distortion = 2;
  const std::string path = WriteRawEdit(
      dir, "old.qim", r,
      [](xdfile &f) {
        DecodeSettings s;
        EXPECT_EQ(s.Write(f), nullptr);
        EXPECT_EQ(f.WriteArray(Doubles({4, 1}, 1), true, 11202), nullptr);
        // A template that is not 2-D stays unused.
        EXPECT_EQ(f.WriteArray(Doubles({6}, 1), true, 11203), nullptr);
      },
      // The flat description fills its field without a terminator.
      [](unsigned char *bytes) { std::memset(bytes + 52, 'x', 80); });
  BitmapView v;
  v.Description().Assign("vorher");
  Container c(path);
  ASSERT_EQ(Str(v.ReadEdit(c.f, 0, 0, path.c_str())), "(null)");
  // The edit has no description object, so the text from the flat field becomes the window's
  // description and replaces "vorher".
  EXPECT_EQ(Str(v.Description()), std::string(80, 'x'));
  EXPECT_EQ(v.ActiveSubFieldIndex(), -1);
  EXPECT_EQ(v.GetSubField(2)->axis[0].count, 5u);
  EXPECT_FALSE(v.HasLocalImage());
  EXPECT_EQ(v.RegionList().DimSize(0), 4u);
  EXPECT_EQ(v.DistortionTemplate().Count(), 0u);
}

TEST(EditFile, DamagedObjectsKeepWhatWasRead) {
  TempDir dir;
  FullWindow w(FlatFile(dir));
  const std::string path = WriteFile(dir, "b.qim", {&w.v});
  // The list object (after the description and names) becomes an unknown entry type.
  std::vector<unsigned char> all = ReadAll(path);
  {
    // The inner block closes the container before the file is rewritten below.
    Container c(path);
    const int32_t list = c.f.FindEntry(0, XDF_IMAGE_FILE_LIST);
    ASSERT_GT(list, 0);
    // Directory slots sit at 120 + 8 x index: the type word first.
    all[120 + 8 * uint32_t(list)] = 44;
  }
  WriteAll(path, all);
  BitmapView v;
  // An entry from before the read, so that an empty list afterwards shows it was cleared although
  // the new list could not be read.
  v.List()->AppendEntry("/alt.fit");
  Container c(path);
  const std::string error = Str(v.ReadEdit(c.f, 0, 0, path.c_str()));
  EXPECT_NE(error, "(null)");
  // Read before the damage: own image, dark, description; the list is emptied.
  EXPECT_TRUE(v.HasLocalImage());
  EXPECT_TRUE(v.Master(MasterDark).HasImage());
  EXPECT_EQ(Str(v.Description()), "Mein Bild");
  EXPECT_EQ(v.List()->Size(), 0);
  // The region list comes after the damaged entry in the file, and reading stopped before it.
  EXPECT_EQ(v.RegionList().Count(), 0u);

  // No edit at all, and an index beyond the edits.
  TempDir other;
  const std::string empty = other.File("e.xdf");
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(empty.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteText("nichts", 0, XDF_STRING), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  Container e(empty);
  EXPECT_EQ(Str(v.ChooseEdit(e.f, 0, nullptr)), "Die Datei enthält keine Bildbearbeitungsobjekte!");
  Container c2(path);
  // The file holds a single edit, so index 3 is out of range and must give an error message.
  EXPECT_EQ(Str(v.ReadEdit(c2.f, 3, 0, path.c_str())), "Ungültiger Objektindex!");
}

TEST(EditFile, AlignmentBlockUpgrade) {
  // Flags and two words before and after the upgrade. The words are named by their offset in the
  // record; the block starts at 212, so 246 and 248 are block offsets 34 and 36, and the flags at
  // 22 are record offset 234.
  struct Case {
    uint16_t flags, word246, word248;
    uint16_t wantFlags, want246, want248;
  };
  const Case cases[] = {
      {0x8000, 5, 6, 0x8000, 5, 6},   // current layout: untouched
      {0x8100, 5, 6, 0x8000, 1, 6},   // bit 8: word 246 becomes 1
      {0x0004, 5, 6, 0x8040, 5, 999}, // old: 2 and 6 inverted, bit 0 clear -> 999
      {0x0041, 5, 6, 0x8004, 5, 6},   // old with bit 0: cleared, 248 kept
      {0x0100, 5, 6, 0x8044, 1, 999}, // both
  };
  for (const Case &c : cases) {
    unsigned char block[44] = {};
    PutU16(block + 22, c.flags);
    PutU16(block + 34, c.word246);
    PutU16(block + 36, c.word248);
    // Bit 15 marks the current layout. For 0x0041, without it, inverting bits 2 and 6 gives
    // 0x0005, clearing bit 0 gives 0x0004, and setting bit 15 gives 0x8004; word 248 keeps its 6
    // because bit 0 was set.
    UpgradeAlignBlock(block);
    EXPECT_EQ(GetU16(block + 22), c.wantFlags) << std::hex << c.flags;
    EXPECT_EQ(GetU16(block + 34), c.want246) << std::hex << c.flags;
    EXPECT_EQ(GetU16(block + 36), c.want248) << std::hex << c.flags;
  }
}

TEST(EditFile, ChoosingAmongEdits) {
  TempDir dir;
  BitmapView a, b, c;
  a.Description().Assign("eins");
  b.Description().Assign("zwei");
  c.Description().Assign("drei");
  const std::string three = WriteFile(dir, "three.qim", {&a, &b, &c});
  const std::string one = WriteFile(dir, "one.qim", {&b});

  BitmapView v;
  {
    Container f(three);
    // Index -2 takes the last edit in the file, here the third.
    EXPECT_EQ(Str(v.ChooseEdit(f.f, -2, nullptr)), "(null)");
    EXPECT_EQ(Str(v.Description()), "drei");
  }
  {
    Container f(one);
    // With a single edit in the file, -1 resolves to that one.
    EXPECT_EQ(Str(v.ChooseEdit(f.f, -1, nullptr)), "(null)");
    EXPECT_EQ(Str(v.Description()), "zwei");
    EXPECT_TRUE(v.EditBound());
  }
}

TEST(EditFile, FailedAppendLeavesTheFileAsItWas) {
  TempDir dir;
  BitmapView a;
  a.Description().Assign("alt");
  const std::string path = WriteFile(dir, "keep.qim", {&a});
  const std::vector<unsigned char> before = ReadAll(path);
  FullWindow big(FlatFile(dir));
  // 200 x 200 pixels of four 16-bit words are 320,000 bytes, far more than the 4096 bytes of
  // headroom allowed below, so the append breaks off partway.
  Arry large = Pixels(200, 200, 5);
  big.v.UseLocalImage(large, false);
  uitest::Prompts prompts;
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(before.size() + 4096), [&] {
    big.v.EditFileName().Set(path.c_str(), 0x01);
    big.v.SetEditBound(true);
    // Mode 2 appends to the existing file without asking; the error box is scripted away.
    platform::ScriptedPrompter answers;
    answers.SetFailureHandler([](const std::string &) {});
    answers.AnswerMessageBox(platform::IDOK);
    // The child reports success when SaveEdit fails, hence the negation.
    return !big.v.SaveEdit(false, 2, false);
  });
  // Compares every byte, so a leftover tail or a changed directory would be noticed as well as a
  // damaged first edit.
  EXPECT_EQ(ReadAll(path), before);

  // Appending within the limits adds a second edit and keeps the first.
  big.v.EditFileName().Set(path.c_str(), 0x01);
  big.v.SetEditBound(true);
  ASSERT_TRUE(big.v.SaveEdit(false, 2, false));
  Container c(path);
  EXPECT_EQ(c.f.CountEntries(XDF_IMAGE_EDIT), 2u);
}

} // namespace
