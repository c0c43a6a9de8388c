// Copy and paste through the system clipboard (Qt's offscreen clipboard in tests).

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/curve_data.h"
#include "base/datafile/le_bytes.h"
#include "base/text/new_str.h"
#include "exchange/clipboard_objects.h"
#include "platform/dc_objects.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using platform::Clipboard;

namespace {

// Results are messages, with null for success. As strings they compare by content instead of by
// pointer, and a null can be printed.
std::string Text(const char *text) { return text ? text : "(null)"; }

const char kBusy[] = "Die Zwischenablage wird momentan von einer anderen Applikation blockiert!";
const char kNoFormat[] = "Die Zwischenablage enthält kein geeignetes Datenformat!";
const char kCannotCopy[] = "Die Daten können nicht in die Zwischenablage kopiert werden!";

Arry Ints(uint32_t rows, uint32_t cols) {
  const uint32_t counts[2] = {rows, cols};
  Arry a(ArrInt, 2, counts);
  // Counts up from 1, so a 3 x 4 array holds 1 to 12 and cells in the wrong order would show.
  a.FillLinear(1, rows * cols);
  return a;
}

Arry Doubles(uint32_t n, double first) {
  Arry a(ArrDouble, n);
  // Doubles(4, 10) holds 10, 11, 12, 13.
  a.FillLinear(first, first + n - 1);
  return a;
}

std::vector<double> Values(const Arry &a) {
  // Only double and int elements are read; another type would leave zeros, so comparisons through
  // this function make sense for those two alone.
  std::vector<double> v(a.Count());
  if (a.Type() == ArrDouble)
    std::memcpy(v.data(), a.Data(), 8 * v.size());
  else if (a.Type() == ArrInt)
    for (size_t i = 0; i < v.size(); ++i) {
      int32_t x;
      std::memcpy(&x, a.Data() + 4 * i, 4);
      v[i] = x;
    }
  return v;
}

// The raw block of a kind, read the way another program would.
std::optional<platform::Bytes> RawBlock(int kind) {
  // The clipboard is closed again before returning, as an open one would block the next call and
  // fail the check in TearDown.
  Clipboard &cb = Clipboard::Get();
  if (!cb.Open())
    return std::nullopt;
  auto data = cb.GetData(GetClipFormat(kind));
  cb.Close();
  return data;
}

// Replaces the contents with a handmade block and so goes around the normal copy functions.
// Emptying first removes formats left by an earlier step, which a later search could find instead.
void PutRaw(int kind, const std::vector<unsigned char> &bytes) {
  Clipboard &cb = Clipboard::Get();
  ASSERT_TRUE(cb.Open());
  cb.Empty();
  cb.SetData(GetClipFormat(kind), bytes);
  cb.Close();
}

std::optional<std::string> PlainText() {
  Clipboard &cb = Clipboard::Get();
  // A clipboard that cannot be opened gives the same result here as one without text.
  if (!cb.Open())
    return std::nullopt;
  auto text = cb.GetText();
  cb.Close();
  return text;
}

void EmptyClipboard() {
  Clipboard &cb = Clipboard::Get();
  ASSERT_TRUE(cb.Open());
  cb.Empty();
  cb.Close();
}

// Builds a block: a header of six 32-bit fields (kind, payload size, text size, three zeros), then
// payload and text. The two sizes are passed apart from the data so that a test can let them
// disagree with the real lengths.
std::vector<unsigned char> Block(uint32_t kind, const std::vector<unsigned char> &payload,
                                 const std::string &text, uint32_t payloadField,
                                 uint32_t textField) {
  Bytes b;
  b.u32(kind).u32(payloadField).u32(textField).u32(0).u32(0).u32(0);
  b.raw(payload.data(), payload.size()).str(text.c_str(), text.size());
  return b.b;
}

// A clipboard image with one array, as its bytes.
std::vector<unsigned char> ArrayImage(const Arry &a) {
  XtdClipbdFile f;
  EXPECT_EQ(f.WriteArray(a, false, 0), nullptr);
  EXPECT_EQ(f.Close(true), nullptr);
  // Image() points into f, so the bytes are copied out before f goes away.
  return {f.Image(), f.Image() + f.Size()};
}

// Runs each test against the system clipboard and checks that it is closed before and after. A
// test that left it open would make later copies fail with the busy message, far from the cause.
class ClipboardFile : public ::testing::Test {
protected:
  void SetUp() override {
    Clipboard::Get().UseInProcessStore(false);
    ASSERT_FALSE(Clipboard::Get().IsOpen());
  }
  void TearDown() override { EXPECT_FALSE(Clipboard::Get().IsOpen()) << "clipboard left open"; }
};

} // namespace

TEST_F(ClipboardFile, ArrayTravelsThroughTheSystemClipboardAndBack) {
  const Arry grid = Ints(3, 4);
  XtdClipbdFile out;
  ASSERT_EQ(out.WriteArray(grid, false, 0), nullptr);
  ASSERT_EQ(out.PutOnClipboard(nullptr, "Array 3 x 4", CLIP_ARRAY), nullptr);
  const std::vector<unsigned char> image(out.Image(), out.Image() + out.Size());
  // The last term is the 3 x 4 cells at 4 bytes each.
  EXPECT_EQ(image.size(), 1024u + 14 + 40 + 48);

  // The block another program sees: header, the image, the text with its zero.
  const auto block = RawBlock(CLIP_ARRAY);
  ASSERT_TRUE(block);
  // 24 bytes of header, the image, and 12 bytes of text: 11 characters and the closing zero.
  ASSERT_EQ(block->size(), 24 + image.size() + 12);
  EXPECT_EQ(U32At(*block, 0), 13u);
  EXPECT_EQ(U32At(*block, 4), image.size());
  EXPECT_EQ(U32At(*block, 8), 12u);
  EXPECT_EQ(Slice(*block, 24, image.size()), image);
  EXPECT_EQ(std::string(block->end() - 12, block->end()), std::string("Array 3 x 4", 12));
  EXPECT_EQ(PlainText(), "Array 3 x 4");
  EXPECT_EQ(FindClipFormat(), CLIP_ARRAY);

  Arry *arrays[3] = {};
  char name[80] = "alt";
  // Type -1 keeps the stored element type, here int. The array put into the slot belongs to the
  // caller, so a unique_ptr takes it.
  ASSERT_EQ(PasteDataSetArrays(nullptr, arrays, -1, name), nullptr);
  std::unique_ptr<Arry> pasted(arrays[0]);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(arrays[1], nullptr);
  EXPECT_EQ(pasted->Type(), ArrInt);
  ASSERT_EQ(pasted->Rank(), 2);
  EXPECT_EQ(pasted->DimSize(0), 3u);
  EXPECT_EQ(pasted->DimSize(1), 4u);
  EXPECT_EQ(Values(*pasted), Values(grid));

  // Asked for doubles, the values are converted.
  arrays[0] = nullptr;
  // The slot was cleared first because the earlier array now belongs to the unique_ptr, which
  // frees it at the reset below.
  ASSERT_EQ(PasteDataSetArrays(nullptr, arrays, ArrDouble, nullptr), nullptr);
  pasted.reset(arrays[0]);
  EXPECT_EQ(pasted->Type(), ArrDouble);
  EXPECT_EQ(Values(*pasted), Values(grid));

  // This object keeps the clipboard open until it is destroyed at the end of the test body, before
  // TearDown looks.
  XtdClipbdFile in(nullptr, CLIP_ARRAY);
  EXPECT_EQ(in.CheckOpen(), nullptr);
  NewStr text;
  EXPECT_TRUE(in.GetText(text));
  EXPECT_STREQ(text.text, "Array 3 x 4");
}

TEST_F(ClipboardFile, ReadingFileHoldsTheClipboardUntilReleased) {
  XtdClipbdFile out;
  ASSERT_EQ(out.WriteText("x", 0, XDF_STRING), nullptr);
  ASSERT_EQ(out.PutOnClipboard(nullptr, nullptr, CLIP_ARRAY), nullptr);
  EXPECT_FALSE(PlainText()) << "no text was given";
  {
    XtdClipbdFile in(nullptr, CLIP_ARRAY);
    ASSERT_EQ(in.CheckOpen(), nullptr);
    NewStr text;
    EXPECT_FALSE(in.GetText(text));
    // While the reading file has the clipboard open, every other access is turned away, reading as
    // well as writing.
    EXPECT_STREQ(PutClipboardText(nullptr, "neu", true), kBusy);
    EXPECT_STREQ(GetClipboardText(nullptr, text), kBusy);
    EXPECT_STREQ(PutClipboardBlock(nullptr, "ab", 2, nullptr, CLIP_ARRAY), kBusy);
    // Release gives the clipboard back early, so the copy after it succeeds although the object
    // still exists.
    in.Release();
    EXPECT_FALSE(in.Holds());
    EXPECT_EQ(PutClipboardText(nullptr, "neu", false), nullptr);
  }
  {
    XtdClipbdFile in(nullptr, CLIP_ARRAY);
    EXPECT_TRUE(in.Holds());
  } // the destructor lets it go
  EXPECT_EQ(PutClipboardText(nullptr, "wieder", true), nullptr);

  // A kind that is not there: nothing held, the clipboard is free again.
  XtdClipbdFile missing(nullptr, CLIP_CURVE);
  // A constructor cannot return a message, so CheckOpen is where its failure shows.
  EXPECT_STREQ(missing.CheckOpen(), kBusy);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(Clipboard::Get().IsOpen());
}

TEST_F(ClipboardFile, PasteChoosesByKindAndContentMask) {
  // The starting values 0, 10 and 20 make the arrays distinct, so a swapped slot would be seen.
  const Arry x = Doubles(4, 0), y = Doubles(4, 10), z = Doubles(4, 20);
  const Arry *three[3] = {&x, &y, &z};
  auto dataSet = [&](XtdClipbdFile &f) { return f.WriteDataSet(three, 3, false, "Messung", 0); };
  auto array = [&](XtdClipbdFile &f) { return f.WriteArray(y, false, 0); };
  auto legend = [](XtdClipbdFile &f) {
    NewStr list("Legende");
    return f.WriteStrings(list, 0);
  };
  // A data-set object: its 44-byte header (X and Y present, a name list follows), the name
  // list and the data set of its arrays.
  auto object = [&](XtdClipbdFile &f) {
    Bytes head;
    // 2 + 2 + 4 + 4 + 32 = 44 bytes. In the flag word, bits 0 and 1 stand for X and Y and bit 17
    // for the name list.
    head.u16(26191).u16(0).u32(77).u32(0x3 | 1u << 17).zeros(32);
    uint32_t entry = 0;
    if (const char *e = f.NewEntry(entry, 0))
      return e;
    // WriteRaw is given nothing but bytes, so the type and the 44 bytes of size are set on the
    // entry by the two calls after it.
    f.WriteRaw(head.b.data(), head.b.size());
    f.SetEntryType(entry, XDF_APP_DATASET);
    f.AddDataSize(head.b.size());
    NewStr list("Objekt");
    if (const char *e = f.WriteStrings(list, 0))
      return e;
    // The data set gets an empty name, so the expected name Objekt can only come from the list
    // before it.
    return f.WriteDataSet(three, 2, false, "", 0);
  };
  // One paste: what is put on the clipboard and under which kind, the element type asked for, and
  // the outcome. A null result means success; only then is the name compared. Slots beyond the
  // expected arrays must stay null.
  struct Case {
    const char *what;
    int kind;
    std::function<const char *(XtdClipbdFile &)> fill;
    int type;
    const char *result;
    std::vector<const Arry *> expect;
    const char *name;
  };
  // The same data set goes out as data set, curve and plot, and all three must yield its arrays. A
  // single array carries no name, so the buffer keeps vorher. A legend has no arrays at all, and a
  // data-set object is not converted to floats.
  const Case cases[] = {
      {"data set", CLIP_DATASET, dataSet, -1, nullptr, {&x, &y, &z}, "Messung"},
      {"curve: its first data set",
       CLIP_CURVE,
       dataSet,
       ArrDouble,
       nullptr,
       {&x, &y, &z},
       "Messung"},
      {"plot: its first data set", CLIP_PLOT, dataSet, -1, nullptr, {&x, &y, &z}, "Messung"},
      {"array into the first slot", CLIP_ARRAY, array, -1, nullptr, {&y}, "vorher"},
      {"legend",
       CLIP_LEGEND,
       legend,
       -1,
       "Das Objekt in der Zwischenablage enthält keine Datenfelder!",
       {},
       ""},
      {"data-set object", CLIP_DATASET_OBJECT, object, -1, nullptr, {&x, &y}, "Objekt"},
      {"data-set object as floats",
       CLIP_DATASET_OBJECT,
       object,
       ArrFloat,
       "Die Konvertierung eines Datensatzes in den gewünschten Typ ist noch nicht implementiert!",
       {},
       ""},
  };
  for (const Case &c : cases) {
    XtdClipbdFile out;
    ASSERT_EQ(c.fill(out), nullptr) << c.what;
    ASSERT_EQ(out.PutOnClipboard(nullptr, nullptr, c.kind), nullptr) << c.what;
    Arry *arrays[3] = {};
    char name[80] = "vorher";
    EXPECT_EQ(Text(PasteDataSetArrays(nullptr, arrays, c.type, name)), Text(c.result)) << c.what;
    for (size_t i = 0; i < 3; ++i) {
      // Takes every slot, including one filled by mistake, so nothing leaks when a check fails.
      std::unique_ptr<Arry> got(arrays[i]);
      if (i < c.expect.size()) {
        ASSERT_TRUE(got) << c.what << " slot " << i;
        EXPECT_EQ(Values(*got), Values(*c.expect[i])) << c.what << " slot " << i;
      } else {
        EXPECT_FALSE(got) << c.what << " slot " << i;
      }
    }
    if (!c.result) {
      EXPECT_STREQ(name, c.name) << c.what;
    }
  }

  // Curve data owns what it pasted.
  {
    XtdClipbdFile out;
    ASSERT_EQ(dataSet(out), nullptr);
    ASSERT_EQ(out.PutOnClipboard(nullptr, nullptr, CLIP_DATASET), nullptr);
  }
  CurveData curve;
  ASSERT_EQ(PasteCurveData(nullptr, curve, nullptr), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(curve.IsOwned(i)) << i;
    ASSERT_TRUE(curve.HasArray(i)) << i;
  }
  EXPECT_EQ(Values(*curve.arrays[2]), Values(z));
  // An empty array read is the curve's too (not dropped, not leaked).
  {
    XtdClipbdFile out;
    ASSERT_EQ(out.WriteArray(Arry(), false, 0), nullptr);
    ASSERT_EQ(out.PutOnClipboard(nullptr, nullptr, CLIP_ARRAY), nullptr);
  }
  // The curve still holds three arrays from the paste before. Pasting a single one must also clear
  // slot 1, or old Y values would stand beside the new X.
  ASSERT_EQ(PasteCurveData(nullptr, curve, nullptr), nullptr);
  // HasArray is false for an empty array, so ownership has to be asked for separately; otherwise
  // the empty object would be overlooked.
  EXPECT_TRUE(curve.IsOwned(0));
  EXPECT_FALSE(curve.HasArray(0));
  EXPECT_EQ(curve.arrays[1], nullptr);

  EmptyClipboard();
  Arry *none[3] = {};
  EXPECT_STREQ(PasteDataSetArrays(nullptr, none, -1, nullptr), kNoFormat);
}

TEST_F(ClipboardFile, BlocksFromOtherProgramsAreCheckedAgainstTheirSize) {
  const std::vector<unsigned char> image = ArrayImage(Doubles(5, 1));
  const auto n = static_cast<uint32_t>(image.size());
  // One handmade block, whether it must be accepted, and the text then expected.
  struct Case {
    const char *what;
    std::vector<unsigned char> block;
    bool good;
    const char *text = "";
  };
  // The sizes near 4 GB test for overflow: in 32 bits, 0xFFFFFFF0 + 24 wraps round to 8, which
  // would seem to fit into the block. A text without its zero is accepted, and bytes behind the
  // stated sizes are ignored: of ok, zero, pad only the first three bytes count.
  const Case cases[] = {
      {"shorter than its header", std::vector<unsigned char>(23, 0), false},
      {"payload beyond the block", Block(13, image, "", n + 1, 0), false},
      {"payload size near 4 GB", Block(13, image, "", 0xFFFFFFF0u, 0), false},
      {"text beyond the block", Block(13, image, std::string("abc", 4), n, 5), false},
      {"text size near 4 GB", Block(13, image, std::string("abc", 4), n, 0xFFFFFFFFu), false},
      {"text without its zero", Block(13, image, "abc", n, 3), true, "abc"},
      {"block larger than it says", Block(13, image, std::string("ok\0pad", 6), n, 3), true, "ok"},
  };
  for (const Case &c : cases) {
    PutRaw(CLIP_ARRAY, c.block);
    ClipBlockHeader header;
    // The header reader, the reading file and the block copy below must all reach the same verdict
    // on a block.
    EXPECT_EQ(ReadClipBlockHeader(c.block, header), c.good) << c.what;
    XtdClipbdFile in(nullptr, CLIP_ARRAY);
    EXPECT_EQ(in.Holds(), c.good) << c.what;
    NewStr text("vorher");
    EXPECT_EQ(in.GetText(text), c.good) << c.what;
    // Without this the block copy would find the clipboard still open and report busy instead of
    // its own result.
    in.Release();
    unsigned char buffer[8];
    EXPECT_EQ(
        Text(GetClipboardBlock(nullptr, buffer, sizeof buffer, &text, CLIP_ARRAY)),
        Text(c.good ? nullptr : "Der Zugriff auf die Daten der Zwischenablage ist fehlgeschlagen!"))
        << c.what;
    if (c.good) {
      // The buffer is smaller than the payload and receives just its first 8 bytes.
      EXPECT_EQ(std::memcmp(buffer, image.data(), 8), 0) << c.what;
      EXPECT_STREQ(text.text, c.text) << c.what;
    }
  }

  // A payload not a container: nothing to read from.
  PutRaw(CLIP_ARRAY, Block(13, {1, 2, 3, 4}, "", 4, 0));
  EXPECT_FALSE(XtdClipbdFile(nullptr, CLIP_ARRAY).Holds());
  Arry *arrays[3] = {};
  EXPECT_STREQ(PasteDataSetArrays(nullptr, arrays, -1, nullptr),
               "Die Zwischenablage enthält keine geeigneten Daten!");

  // The copy stops at the payload: the text behind it is not taken, the rest is zeros.
  PutRaw(CLIP_AXIS, Block(0, {1, 2, 3, 4}, std::string("TEXT", 5), 4, 5));
  unsigned char record[12];
  // Filling with 0xEE makes untouched bytes visible: the 8 bytes behind the payload must come back
  // as zeros.
  std::memset(record, 0xEE, sizeof record);
  ASSERT_EQ(GetClipboardBlock(nullptr, record, sizeof record, nullptr, CLIP_AXIS), nullptr);
  const unsigned char expect[12] = {1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(record, expect, sizeof record), 0);
  EXPECT_STREQ(GetClipboardBlock(nullptr, record, 4, nullptr, CLIP_CURVE), kNoFormat);
}

TEST_F(ClipboardFile, RawRecordsTextsAndTheTextOnlyFallback) {
  // A raw record with a text: the block carries both, the text also goes as plain text.
  const unsigned char axis[6] = {9, 8, 7, 6, 5, 4};
  ASSERT_EQ(PutClipboardBlock(nullptr, axis, sizeof axis, "Achse x", CLIP_AXIS), nullptr);
  unsigned char back[6] = {};
  NewStr text;
  ASSERT_EQ(GetClipboardBlock(nullptr, back, sizeof back, &text, CLIP_AXIS), nullptr);
  EXPECT_EQ(std::memcmp(back, axis, sizeof axis), 0);
  EXPECT_STREQ(text.text, "Achse x");
  EXPECT_EQ(PlainText(), "Achse x");
  EXPECT_EQ(FindClipFormat(), CLIP_AXIS);

  // No format for the kind: only the text arrives, and what was there is gone.
  EXPECT_EQ(PutClipboardBlock(nullptr, axis, sizeof axis, "nur Text", kClipKinds), nullptr);
  EXPECT_EQ(PlainText(), "nur Text");
  EXPECT_EQ(FindClipFormat(), -1);
  EXPECT_STREQ(PutClipboardBlock(nullptr, axis, sizeof axis, nullptr, -1), kCannotCopy);

  // Plain text: UTF-8 both ways; a Windows-1252 block text becomes UTF-8.
  ASSERT_EQ(PutClipboardText(nullptr, "Größe: 3 µm", true), nullptr);
  ASSERT_EQ(GetClipboardText(nullptr, text), nullptr);
  EXPECT_STREQ(text.text, "Größe: 3 µm");
  EXPECT_EQ(PutClipboardText(nullptr, nullptr, true), nullptr);
  // 0xF6 and 0xDF are ö and ß. The literal is split because the following e is a hex digit and
  // would join the escape. Five characters and the zero make the text size 6.
  PutRaw(CLIP_TITLE, Block(7, {},
                           std::string("Gr\xF6\xDF"
                                       "e",
                                       6),
                           0, 6));
  // A null buffer of size 0 fetches the text alone.
  ASSERT_EQ(GetClipboardBlock(nullptr, nullptr, 0, &text, CLIP_TITLE), nullptr);
  EXPECT_STREQ(text.text, "Größe");
  // The text inside a block is not plain text: the clipboard holds only the block, so a request
  // for plain text finds nothing.
  EXPECT_STREQ(GetClipboardText(nullptr, text), kNoFormat);

  // A table in the text becomes X and Y; a missing text is said as such.
  d2DSet set;
  EXPECT_STREQ(PasteTextDataSet(nullptr, set), kNoFormat);
  // Each line is a point, giving X = 1, 3 and Y = 2, 4.
  ASSERT_EQ(PutClipboardText(nullptr, "1 2\n3 4", true), nullptr);
  EXPECT_EQ(PasteTextDataSet(nullptr, set), nullptr);
  EXPECT_EQ(set.Y.Count(), 2u);
}

TEST_F(ClipboardFile, BitmapsGoAsPictures) {
  const std::uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  platform::Dib dib;
  dib.width = 2;
  // A negative height means that the rows run from top to bottom. The picture needs 2 x 2 pixels
  // of 4 bytes, the 16 bytes of the array.
  dib.height = -2;
  dib.bitCount = 32;
  dib.bits = {reinterpret_cast<const std::uint8_t *>(pixels), sizeof pixels};
  ASSERT_EQ(CopyBitmapToClipboard(nullptr, dib), nullptr);
  Clipboard &cb = Clipboard::Get();
  ASSERT_TRUE(cb.Open());
  const auto png = cb.GetData(platform::CF_DIB);
  cb.Close();
  ASSERT_TRUE(png);
  ASSERT_GT(png->size(), 8u);
  // The bytes under the bitmap format are a PNG file, whose 8-byte signature has the letters PNG
  // at positions 1 to 3.
  EXPECT_EQ(Slice(*png, 1, 3), (std::vector<unsigned char>{'P', 'N', 'G'}));

  platform::Dib broken = dib;
  // Leaves 4 of the 16 bytes the dimensions call for, and the copy must refuse that.
  broken.bits = broken.bits.first(4);
  EXPECT_STREQ(CopyBitmapToClipboard(nullptr, broken), kCannotCopy);
}

TEST_F(ClipboardFile, CopyFileObjectToClipboardByEntryType) {
  TempDir dir;
  const std::string name = dir.File("objekte.xdf");
  const Arry grid = Ints(2, 3);
  const Arry x = Doubles(3, 0), y = Doubles(3, 5);
  {
    // The order of writing fixes the indices used below: 0 text, 1 string list, 2 and 3 documents,
    // 4 the array, 5 the data set with its arrays at 6 and 7, then the four blobs at 8 to 11. The
    // inner scope ends the writer before the file is read.
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    ASSERT_EQ(f.WriteText("Hallo Welt", 0, XDF_STRING), nullptr);
    NewStr list("eins");
    list.AddEntry("zwei");
    ASSERT_EQ(f.WriteStrings(list, 0), nullptr);
    Bytes doc;
    // The second number is the offset of the text from the start of the blob: 2 + 2 bytes of
    // numbers and the two x make 6, where Dokument begins.
    doc.u16(14511).u16(6).str("xx", 2).str("Dokument", 8);
    ASSERT_EQ(f.WriteBlob(XDF_RTF, doc.b.data(), doc.b.size(), 0), nullptr);
    Bytes far;
    // An offset of 999 lies far beyond these 8 bytes; the expected outcome is an empty text, not
    // an error.
    far.u16(14511).u16(999).str("Rest", 4);
    ASSERT_EQ(f.WriteBlob(XDF_RTF, far.b.data(), far.b.size(), 0), nullptr);
    ASSERT_EQ(f.WriteArray(grid, false, 4), nullptr);
    const Arry *two[2] = {&x, &y};
    ASSERT_EQ(f.WriteDataSet(two, 2, false, "Kurve", 0), nullptr);
    // Four bytes are enough for types that are turned away by type alone, but too few for a
    // diagram record, which therefore ends in the message about the end of the file.
    const unsigned char blob[4] = {1, 2, 3, 4};
    for (uint16_t type : {XDF_GAUSS_PEAK, XDF_CURVE_FIT, XDF_DIAGRAM, XDF_APP_DATASET})
      ASSERT_EQ(f.WriteBlob(type, blob, sizeof blob, 0), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  const char *notCopyable = "Dieser Objekttyp kann nicht in die Zwischenablage kopiert werden!";
  // A null result does not mean that something was copied: for some entries the call does nothing
  // and reports no error. The text and kind columns tell the two apart.
  struct Case {
    const char *what;
    int32_t index;
    const char *result;
    const char *text; // plain text expected, or null
    int kind;         // block expected, or -1
  };
  const Case cases[] = {
      {"text", 0, nullptr, "Hallo Welt", -1},
      {"string list", 1, nullptr, "eins\nzwei", -1},
      {"document with leading bytes", 2, nullptr, "Dokument", -1},
      {"document whose skip count is beyond it", 3, nullptr, "", -1},
      {"array", 4, nullptr, nullptr, CLIP_ARRAY},
      {"data set (its arrays follow it)", 5, nullptr, nullptr, CLIP_DATASET},
      {"array of the data set", 7, nullptr, nullptr, CLIP_ARRAY},
      {"gauss peak: not copyable, nothing done", 8, nullptr, nullptr, -1},
      {"curve fit", 9, notCopyable, nullptr, -1},
      {"diagram record cut short", 10, "Unerwartet Dateiende erreicht", nullptr, -1},
      {"data-set object: nothing done", 11, nullptr, nullptr, -1},
      {"beyond the last entry", 40, nullptr, nullptr, -1},
      {"negative index", -1, nullptr, nullptr, -1},
  };
  for (const Case &c : cases) {
    // Emptied before each case, so whatever is found afterwards was put there by this call.
    EmptyClipboard();
    EXPECT_EQ(Text(CopyFileObjectToClipboard(nullptr, name.c_str(), c.index)), Text(c.result))
        << c.what;
    // An empty text and no text are different outcomes: entry 3 puts an empty one on the
    // clipboard, an array puts none.
    EXPECT_EQ(PlainText(), c.text ? std::optional<std::string>(c.text) : std::nullopt) << c.what;
    EXPECT_EQ(FindClipFormat(), c.kind) << c.what;
  }

  EmptyClipboard();
  ASSERT_EQ(CopyFileObjectToClipboard(nullptr, name.c_str(), 4), nullptr);
  Arry *arrays[3] = {};
  ASSERT_EQ(PasteDataSetArrays(nullptr, arrays, -1, nullptr), nullptr);
  std::unique_ptr<Arry> pasted(arrays[0]);
  EXPECT_EQ(pasted->Type(), ArrInt);
  EXPECT_EQ(Values(*pasted), Values(grid));
  ASSERT_EQ(CopyFileObjectToClipboard(nullptr, name.c_str(), 5), nullptr);
  char setName[80] = {};
  ASSERT_EQ(PasteDataSetArrays(nullptr, arrays, -1, setName), nullptr);
  // The set was written with two arrays, so the third slot stays null.
  std::unique_ptr<Arry> px(arrays[0]), py(arrays[1]), pz(arrays[2]);
  EXPECT_STREQ(setName, "Kurve");
  ASSERT_TRUE(px && py);
  EXPECT_FALSE(pz);
  EXPECT_EQ(Values(*py), Values(y));

  EXPECT_STREQ(CopyFileObjectToClipboard(nullptr, dir.File("fehlt.xdf").c_str(), 0),
               "Pfad/Datei nicht gefunden");
}
