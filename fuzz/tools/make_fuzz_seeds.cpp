// Writes the seed files of the fuzz targets whose formats the program (or its test writers)
// produces: containers, records, saved variables, video files and lossless JPEG streams, FITS
// and TIFF files. Usage: make_fuzz_seeds <corpus folder>; each seed goes to <folder>/<target>/.
// Run once by fuzz/tools/make_seeds.sh; the small files are committed.

#include "app/project/project_records.h"
#include "app/tools/user_tool_list.h"
#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/asyst_file.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/text/block_chain.h"
#include "base/text/new_str.h"
#include "fit/files/fit_model_part.h"
#include "fit/files/fit_record.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "image/files/fits_writer.h"
#include "image/files/tiff_writer.h"
#include "image/pixels/drgb16.h"
#include "script/saved_variables.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/symbol_table.h"
#include "stack/imagelist/image_list.h"
#include "ui/files/dropped_files.h"

#include "diagram/curve_layout.h"
#include "diagram/support/full_diagram.h"
#include "diagram/support/plot_file.h"
#include "image/files/support/fits_cards.h"
#include "image/files/support/hcompress_tiles.h"
#include "image/video/support/ljpeg_encoder.h"
#include "image/video/support/mlv_writer.h"
#include "platform/avi_test_writer.h"

#include <fitsio.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path g_root;
const std::string g_scratch = "/tmp/make_fuzz_seeds_" + std::to_string(getpid());

void Put(const std::string &target, const std::string &name, const Bytes &bytes) {
  fs::create_directories(g_root / target);
  std::ofstream(g_root / target / name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Cat(uint8_t first, const Bytes &rest) {
  Bytes b{first};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

std::string Scratch(const char *name) { return g_scratch + "_" + name; }

// Create refuses an existing file.
void CreateFresh(XtdDataFile &f, const std::string &path, const char *title) {
  std::remove(path.c_str());
  f.Create(path.c_str(), 0, title);
}

// The data of the first entry of a container: from its offset to the next entry's or the end.
Bytes FirstEntryData(const std::string &path) {
  const Bytes file = ReadAll(path);
  XtdDataFile f;
  if (f.Open(path.c_str(), false))
    return {};
  const uint32_t start = f.Entry(0).offset;
  uint32_t end = f.EndOfData();
  for (uint32_t i = 1; i <= f.LastEntry(); ++i)
    if (f.Entry(i).type != XDF_FREE && f.Entry(i).offset > start)
      end = std::min(end, f.Entry(i).offset);
  end = std::min<uint32_t>(end, uint32_t(file.size()));
  return Bytes(file.begin() + start, file.begin() + end);
}

std::vector<uint16_t> Samples(int w, int h, int nc, int bits, int k) {
  std::vector<uint16_t> s(size_t(w) * h * nc);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = uint16_t((i * 37 + size_t(k) * 1009 + (i / size_t(w)) * 101) % (1u << bits));
  return s;
}

// ---- xdf container ----
void Containers() {
  const std::string path = Scratch("all.xdf");
  {
    XtdDataFile f;
    CreateFresh(f, path, "Alle Arten");
    f.WriteText("Hallo Welt", 0, XDF_STRING);
    NewStr list("eins\ttwo\tdrei");
    f.WriteStrings(list, 0);
    f.WriteFileNameEntry("/home/a/bild.fits", true);
    const unsigned char blob[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    f.WriteBlob(XDF_INT32, blob, sizeof blob, 3);
    BlockChain chain;
    std::memcpy(chain.AppendBlock(10), "{\\rtf1 x}", 10);
    f.WriteBlockChain(XDF_RTF, chain, 0);
    Arry ints(ArrInt, 5u);
    ints.FillLinear(0, 4);
    f.WriteArray(ints, false, 0);
    const uint32_t counts[2] = {4, 3};
    Arry grid(ArrDouble, 2, counts);
    grid.FillLinear(1, 12);
    f.WriteArray(grid, true, 0);
    Arry view(grid, ArrDouble, Arry::CopyShare);
    view.SetRangeDim(1, 2, 1, 0);
    f.WriteArray(view, false, 0);
    Arry complex(ArrComplex, 2u);
    complex.FillLinear(1, 2);
    f.WriteArray(complex, false, 0);
    d2DSet curve;
    curve.X = Arry(ArrDouble, 4u);
    curve.X.FillLinear(0, 3);
    curve.Y = Arry(ArrDouble, 4u);
    curve.Y.FillLinear(5, 8);
    curve.noZ = 1;
    f.WriteDataSetObject(curve, -1, false, "Kurve", 0);
    const Arry *three[3] = {&curve.X, &curve.Y, &ints};
    f.WriteDataSet(three, 3, true, "Messung", 0);
    f.Close(true);
  }
  Put("xdf_reader_fuzz", "all_kinds.xdf", ReadAll(path));

  // A compressed array and a container whose directory continues beyond the header block.
  const int level = SetCompressionLevel(1);
  const uint32_t threshold = SetCompressionThreshold(256);
  {
    XtdDataFile f;
    CreateFresh(f, path, "");
    Arry a(ArrDouble, 600u);
    a.FillLinear(0, 1);
    f.WriteArray(a, false, 0);
    f.WriteText("nach", 0, XDF_STRING);
    f.Close(true);
  }
  Put("xdf_reader_fuzz", "compressed.xdf", ReadAll(path));
  SetCompressionLevel(level);
  SetCompressionThreshold(threshold);
  {
    XtdDataFile f;
    CreateFresh(f, path, "viele");
    for (int i = 0; i < 120; ++i)
      f.WriteText(i & 1 ? "a" : "bb", uint16_t(i), XDF_STRING);
    f.Close(true);
  }
  Put("xdf_reader_fuzz", "continued_directory.xdf", ReadAll(path));
}

// ---- file-list records ----
// A list of a given header size whose entries keep their header bytes.
class SeedList : public DroppedFiles {
public:
  explicit SeedList(uint32_t headerSize) : DroppedFiles(headerSize) {}
};

Bytes ListRecord(const DroppedFiles &list) {
  const std::string path = Scratch("list.xdf");
  {
    XtdDataFile f;
    CreateFresh(f, path, "");
    unsigned char header[kFileListHeaderSize];
    list.InitHeader(header);
    list.WriteXdf(f, header, XDF_IMAGE_FILE_LIST, 0);
    f.Close(true);
  }
  return FirstEntryData(path);
}

// A record laid out by hand with 1- or 2-byte length fields.
Bytes NarrowRecord(int width, uint32_t headerSize, const std::vector<std::string> &names) {
  Bytes b(kFileListHeaderSize, 0);
  PutU16(b.data(), kFileListHeaderSize);
  b[2] = uint8_t(width);
  PutU32(b.data() + 4, headerSize);
  PutU32(b.data() + 8, uint32_t(names.size()));
  for (const std::string &n : names) {
    const uint32_t length = headerSize + uint32_t(n.size());
    for (int k = 0; k < width; ++k)
      b.push_back(uint8_t(length >> (8 * k)));
    b.insert(b.end(), headerSize, 0x11);
    b.insert(b.end(), n.begin(), n.end());
  }
  return b;
}

void FileLists() {
  const std::vector<std::string> names = {"/home/a/bild 1.fits", "/home/a/b\xc3\xa4r.png",
                                          "C:\\alt\\caf\xe9.jpg", ""};
  SeedList plain(0);
  plain.AddNames(names);
  Put("dropped_files_fuzz", "plain.rec", Cat(0x00, ListRecord(plain)));
  SeedList small(4);
  small.AddNames(names);
  Put("dropped_files_fuzz", "header4.rec", Cat(0x01, ListRecord(small)));
  // Stored with 4 bytes, read with 17: the upgrade fills the rest.
  Put("dropped_files_fuzz", "upgrade4to17.rec", Cat(0x02 | 0x08, ListRecord(small)));
  SeedList big(280);
  big.AddNames({"/x/a.tif", "/x/b.tif"});
  Put("dropped_files_fuzz", "header280.rec", Cat(0x03 | 0x04, ListRecord(big)));
  Put("dropped_files_fuzz", "width1.rec", Cat(0x00, NarrowRecord(1, 0, names)));
  Put("dropped_files_fuzz", "width2.rec", Cat(0x01, NarrowRecord(2, 4, names)));

  // Image lists: the current layout, and records of the older, shorter entry headers.
  ImageList list;
  ImageListEntry &a = list.AppendEntry("/d/plain.png");
  a.frame = 2;
  ImageListEntry &b = list.AppendEntry("/d/mit, Komma.fits");
  b.alignment.dx = -384;
  b.alignment.scale = 1.25f;
  b.alignment.transform.order = 2;
  b.alignment.transform.N_match = 9;
  b.flags = 0x8001;
  b.mismatch = 640;
  b.starCount = 55;
  list.AppendEntry("/d/caf\xc3\xa9.tif");
  list.master = 1;
  list.StackOptions = 0x2804;
  list.MixWeight = 0.25;
  list.RangeFirst = 1;
  list.RangeLast = 2;
  const std::string path = Scratch("images.xdf");
  {
    XtdDataFile f;
    CreateFresh(f, path, "");
    list.Save(f, 2);
    f.Close(true);
  }
  const Bytes record = FirstEntryData(path);
  Put("image_list_fuzz", "record.bin", Cat(0x01, record));
  Put("image_list_fuzz", "record_trailer.bin", Cat(0x03, record));
  for (uint32_t shorter : {16u, 20u, 80u}) {
    SeedList old(ImageListEntry::kHeaderSize - shorter);
    old.AddNames({"/alt/a.png", "/alt/b.png"});
    Put("image_list_fuzz", "record_old" + std::to_string(shorter) + ".bin",
        Cat(0x01, ListRecord(old)));
  }
}

// ---- clipboard blocks ----
// A block: the kind selector byte of the target, the 24-byte header, the payload, the text.
Bytes ClipBlock(uint8_t selector, uint32_t kind, const Bytes &payload, const std::string &text) {
  const uint32_t textSize = text.empty() ? 0 : uint32_t(text.size() + 1);
  Bytes b(1 + kClipBlockHeaderSize, 0);
  b[0] = selector;
  PutU32(&b[1], kind);
  PutU32(&b[5], uint32_t(payload.size()));
  PutU32(&b[9], textSize);
  b.insert(b.end(), payload.begin(), payload.end());
  if (textSize)
    b.insert(b.end(), text.c_str(), text.c_str() + textSize);
  return b;
}

template <class Fill> Bytes ClipImage(Fill fill) {
  XtdClipbdFile f;
  fill(f);
  f.Close(true);
  return Bytes(f.Image(), f.Image() + f.Size());
}

void ClipboardBlocks() {
  const std::string t = "clipboard_block_fuzz";
  constexpr uint8_t kKeepType = 7 << 5; // the selector's element type bits: keep the stored one
  const uint32_t counts[2] = {3, 4};
  Arry grid(ArrDouble, 2, counts);
  grid.FillLinear(1, 12);
  Put(t, "array.blk",
      ClipBlock(kKeepType | CLIP_ARRAY, CLIP_ARRAY,
                ClipImage([&](XtdClipbdFile &f) { f.WriteArray(grid, false, 0); }), "Array 3 x 4"));
  Put(t, "array_as_int.blk",
      ClipBlock((1 << 5) | CLIP_ARRAY, CLIP_ARRAY,
                ClipImage([&](XtdClipbdFile &f) { f.WriteArray(grid, false, 0); }), ""));
  const int level = SetCompressionLevel(1);
  const uint32_t threshold = SetCompressionThreshold(64);
  Put(t, "array_compressed.blk",
      ClipBlock(kKeepType | CLIP_ARRAY, CLIP_ARRAY,
                ClipImage([&](XtdClipbdFile &f) { f.WriteArray(grid, false, 0); }), ""));
  SetCompressionLevel(level);
  SetCompressionThreshold(threshold);

  Arry x(ArrDouble, 4u), y(ArrDouble, 4u), z(ArrDouble, 4u);
  x.FillLinear(0, 3);
  y.FillLinear(5, 8);
  z.FillLinear(-1, 2);
  const Arry *three[3] = {&x, &y, &z};
  auto dataSet = [&](XtdClipbdFile &f) { f.WriteDataSet(three, 3, false, "Messung", 0); };
  Put(t, "dataset.blk", ClipBlock((4 << 5) | CLIP_DATASET, CLIP_DATASET, ClipImage(dataSet), ""));
  Put(t, "curve.blk", ClipBlock(kKeepType | CLIP_CURVE, CLIP_CURVE, ClipImage(dataSet), "Kurve"));
  // A data-set object: its header (X and Y present, a name list follows), names, arrays.
  Put(t, "dataset_object.blk",
      ClipBlock(kKeepType | CLIP_DATASET_OBJECT, CLIP_DATASET_OBJECT,
                ClipImage([&](XtdClipbdFile &f) {
                  unsigned char head[44] = {};
                  PutU16(head, 26191);
                  PutU32(head + 4, 77);
                  PutU32(head + 8, 0x3 | 1u << 17);
                  uint32_t entry = 0;
                  f.NewEntry(entry, 0);
                  f.WriteRaw(head, sizeof head);
                  f.SetEntryType(entry, XDF_APP_DATASET);
                  f.AddDataSize(sizeof head);
                  f.WriteStrings(NewStr("Objekt"), 0);
                  f.WriteDataSet(three, 2, false, "", 0);
                }),
                ""));
  Put(t, "legend.blk",
      ClipBlock(kKeepType | CLIP_LEGEND, CLIP_LEGEND,
                ClipImage([&](XtdClipbdFile &f) { f.WriteStrings(NewStr("Legende"), 0); }),
                "Legende"));
  Put(t, "axis_record.blk", ClipBlock(CLIP_AXIS, CLIP_AXIS, Bytes(548, 0x21), "Achse"));
}

// ---- saved variables ----
// Recent lists as projects carry them: one text of names, the first text of a string list,
// a text of the Windows program (CR LF, Windows-1252), and more names than a list holds.
void RecentLists() {
  const std::string path = Scratch("recent.xdf");
  auto put = [&](const char *name, uint8_t options, const auto &write) {
    {
      XtdDataFile f;
      CreateFresh(f, path, "");
      write(f);
      f.Close(true);
    }
    Put("recent_profile_fuzz", name, Cat(options, FirstEntryData(path)));
  };
  put("names.bin", 0x49,
      [](xdfile &f) { f.WriteText("/d/a.xdf\n/d/B.xdf\n/d/b.XDF\n/e/c.qgm\n", 0, XDF_STRINGS); });
  put("list.bin", 0x29, [](xdfile &f) {
    NewStr list("/d/a.xdf\n/d/b.xdf\n");
    list.AddEntry("/nicht/gelesen.xdf");
    f.WriteStrings(list, 0);
  });
  put("windows.bin", 0x6F, [](xdfile &f) {
    f.WriteText("C:\\Daten\\M\xe4rz.xdf\r\nC:\\Daten\\\r\n\r\nD:\\x.qcm\r\n", 0, XDF_STRINGS);
  });
  put("many.bin", 0x18, [](xdfile &f) {
    std::string text;
    for (int k = 0; k < 40; ++k)
      text += "/viele/" + std::to_string(k) + ".xdf\n";
    f.WriteText(text.c_str(), 0, XDF_STRINGS);
  });
}

void Variables() {
  SymbolTable::ClearAll();
  RunScriptLine("VAR NUM = 2.5, TXT = \"Hallo\", ARR, LEER = \"\", M", nullptr, nullptr, nullptr,
                false);
  RunScriptLine("ASSIGN(ARR, 1, 2, 3)", nullptr, nullptr, nullptr, false);
  RunScriptLine("M = ZEROS(3, 2)", nullptr, nullptr, nullptr, false);
  RunScriptLine("HANDLE HW", nullptr, nullptr, nullptr, false);
  RunScriptLine("V3 = 7", nullptr, nullptr, nullptr, false);
  const int32_t hw = SymbolTable::Find("HW", symtab::kUis, symtab::kUie);
  if (hw > 0)
    SvMakeHandle(SymbolTable::At(hw).value, 20400, HandlePlot);
  const std::string path = Scratch("vars.xdf");
  {
    XtdDataFile f;
    CreateFresh(f, path, "");
    f.WriteText("davor", 0, XDF_STRING);
    NewStr warning;
    SaveVariables(f, 0, warning);
    f.Close(true);
  }
  Put("saved_variables_fuzz", "saved.xdf", ReadAll(path));
  SymbolTable::ClearAll();

  // References by hand: an array, a view of it (kind 17 naming item 0), a data-set column
  // (kind 4, set 1, column 1) and a number. Three arrays follow the block.
  Bytes block(20 + 26 * 4, 0);
  PutU16(block.data() + 2, 20);
  PutU32(block.data() + 4, 3);
  PutU32(block.data() + 12, 4);
  const struct {
    const char *name;
    uint16_t kind;
    uint32_t a;
    uint16_t b;
  } items[] = {{"QUELLE", SvArrayVar, 0, 0},
               {"SICHT", SvMissing, 0, 0},
               {"SPALTE", SvForeignArray, 1, 1},
               {"ZAHL", SvNumber, 0, 0}};
  for (int k = 0; k < 4; ++k) {
    unsigned char *item = block.data() + 20 + 26 * k;
    std::strncpy(reinterpret_cast<char *>(item), items[k].name, 16);
    PutU16(item + 16, items[k].kind);
    PutU32(item + 18, items[k].a);
    PutU16(item + 22, items[k].b);
  }
  const double number = 4.5;
  std::memcpy(block.data() + 20 + 26 * 3 + 18, &number, 8);
  {
    XtdDataFile f;
    CreateFresh(f, path, "");
    f.WriteBlob(XDF_CMD_VARIABLE, block.data(), block.size(), 0);
    Arry source(ArrDouble, 6u), view(ArrDouble, 4u), column(ArrDouble, 8u);
    source.FillLinear(1, 6);
    view.FillLinear(1, 4);
    column.FillLinear(0, 7);
    f.WriteArray(source, false, 0);
    f.WriteArray(view, false, 0);
    f.WriteArray(column, false, 0);
    f.Close(true);
  }
  Bytes references = ReadAll(path);
  Put("saved_variables_fuzz", "references.xdf", references);
}

// ---- video ----
Bytes JpegFrame(int w, int h, int k) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  jpeg_start_compress(&c, TRUE);
  Bytes row(size_t(w) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) {
      row[size_t(x) * 3] = uint8_t(x * 16 + k);
      row[size_t(x) * 3 + 1] = uint8_t(c.next_scanline * 16);
      row[size_t(x) * 3 + 2] = uint8_t(128 + k);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

void Videos() {
  using namespace avi_test;
  auto frames = [](int n, size_t bytes) {
    std::vector<Frame> f;
    for (int k = 0; k < n; ++k)
      f.push_back({Bytes(bytes, uint8_t(40 + k)), k % 3 == 0});
    return f;
  };
  Video rgb;
  rgb.width = 5;
  rgb.height = 3;
  rgb.frames = frames(4, 5 * 3 * 3 + 3);
  Put("avi_reader_fuzz", "rgb24_idx1.avi", Build(rgb));
  Video dml = rgb;
  dml.frames = frames(6, 48);
  dml.index = Index::OpenDml;
  dml.framesPerRiff = 2;
  Put("avi_reader_fuzz", "rgb24_opendml.avi", Build(dml));
  Video none = rgb;
  none.index = Index::None;
  none.audioFirst = true;
  none.rectInHeader = false;
  Put("avi_reader_fuzz", "audio_first_no_index.avi", Build(none));
  Video pal;
  pal.width = 4;
  pal.height = 2;
  pal.bitCount = 8;
  for (int i = 0; i < 16; ++i)
    pal.palette.insert(pal.palette.end(), {uint8_t(i * 16), uint8_t(i * 8), uint8_t(i), 0});
  pal.frames = {{Bytes{0, 1, 2, 3, 4, 5, 6, 7}, true}};
  Put("avi_reader_fuzz", "pal8.avi", Build(pal));
  const struct {
    const char *file;
    uint16_t bits;
    const char *code;
    int height;
    size_t bytes;
  } formats[] = {{"y800_topdown.avi", 8, "Y800", -2, 8},
                 {"yuy2.avi", 16, "YUY2", 2, 16},
                 {"uyvy.avi", 16, "UYVY", 2, 16},
                 {"rgb555.avi", 16, nullptr, 2, 16},
                 {"rgb32_topdown.avi", 32, nullptr, -2, 32}};
  for (const auto &c : formats) {
    Video v;
    v.width = 4;
    v.height = c.height;
    v.bitCount = c.bits;
    v.compression = c.code ? Code(c.code) : 0;
    v.frames = {{Bytes(c.bytes, 0x5A), true}, {Bytes(c.bytes, 0x10), false}};
    Put("avi_reader_fuzz", c.file, Build(v));
  }
  Video mjpg;
  mjpg.width = 16;
  mjpg.height = 8;
  mjpg.compression = Code("MJPG");
  mjpg.frames = {{JpegFrame(16, 8, 0), true}, {JpegFrame(16, 8, 9), false}};
  Put("avi_reader_fuzz", "mjpg.avi", Build(mjpg));

  // Lossless JPEG: two bytes of output size (in units of 4 samples), then the stream.
  const struct {
    int w, h, nc, precision, predictor;
    bool comment;
  } streams[] = {{8, 4, 1, 8, 1, false},  {6, 3, 2, 12, 2, true},  {4, 4, 3, 14, 3, false},
                 {5, 2, 1, 16, 4, false}, {8, 2, 2, 14, 5, false}, {3, 3, 1, 10, 6, false},
                 {4, 2, 4, 15, 7, false}};
  for (const auto &s : streams) {
    LjEncodeOptions o;
    o.precision = s.precision;
    o.predictor = s.predictor;
    o.withComment = s.comment;
    const size_t count = size_t(s.w) * s.h * s.nc;
    const uint16_t units = uint16_t((count + 3) / 4);
    Bytes b{uint8_t(units), uint8_t(units >> 8)};
    const Bytes stream =
        EncodeLosslessJpeg(Samples(s.w, s.h, s.nc, s.precision, s.predictor), s.w, s.h, s.nc, o);
    b.insert(b.end(), stream.begin(), stream.end());
    Put("ljpeg_decoder_fuzz",
        "p" + std::to_string(s.predictor) + "_c" + std::to_string(s.nc) + "_b" +
            std::to_string(s.precision) + ".ljpg",
        b);
  }

  // MLV: uncompressed at the three packed depths, and lossless JPEG frames.
  const int w = 16, h = 4;
  for (int bits : {10, 12, 14}) {
    MlvWriter m;
    m.StandardHeaders(w, h, bits, false);
    m.Vidf(40000, PackMlvSamples(Samples(w, h, 1, bits, 1), bits), 8);
    m.Null();
    m.Vidf(0, PackMlvSamples(Samples(w, h, 1, bits, 0), bits));
    m.Expo(60000, 1600, 5000);
    Put("mlv_reader_fuzz", "raw" + std::to_string(bits) + ".mlv", m.Bytes());
  }
  MlvWriter m;
  m.StandardHeaders(w, h, 14, true);
  for (int k = 0; k < 2; ++k) {
    LjEncodeOptions o;
    o.predictor = k == 0 ? 1 : 6;
    Bytes stream = EncodeLosslessJpeg(Samples(w / 2, h, 2, 14, k), w / 2, h, 2, o);
    stream.insert(stream.begin(), {0x00, 0x12});
    m.Vidf(uint64_t(k) * 40000, stream, 4);
  }
  Put("mlv_reader_fuzz", "ljpeg14.mlv", m.Bytes());
}

// ---- FITS and TIFF ----
void FitsImage(const std::string &name, int bitpix, const std::vector<long> &axes,
               const char *extra, bool second, const char *compression) {
  const std::string path = Scratch(name.c_str());
  std::remove(path.c_str());
  fitsfile *f = nullptr;
  int status = 0;
  fits_create_file(&f, path.c_str(), &status);
  if (compression) {
    fits_create_img(f, 8, 0, nullptr, &status); // the tiles go to an extension
    fits_set_compression_type(f, std::strcmp(compression, "rice") ? GZIP_1 : RICE_1, &status);
  }
  fits_create_img(f, bitpix, int(axes.size()), const_cast<long *>(axes.data()), &status);
  long n = 1;
  for (long a : axes)
    n *= a;
  std::vector<double> values(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i)
    values[size_t(i)] = double((i * 37) % 200) - (bitpix < 0 ? 50.5 : 0);
  if (bitpix == 16 && !compression) {
    double zero = 32768;
    fits_update_key(f, TDOUBLE, "BZERO", &zero, nullptr, &status);
    fits_set_bscale(f, 1, 32768, &status);
  }
  if (extra) {
    char card[FLEN_CARD];
    for (const char *p = extra; *p;) {
      const char *end = std::strchr(p, '\n');
      const size_t len = end ? size_t(end - p) : std::strlen(p);
      std::snprintf(card, sizeof card, "%.*s", int(len), p);
      fits_write_record(f, card, &status);
      p += len + (end ? 1 : 0);
    }
  }
  if (compression && bitpix == 16) { // compressed images take their own pixel type only
    std::vector<short> whole(values.begin(), values.end());
    fits_write_img(f, TSHORT, 1, n, whole.data(), &status);
  } else {
    fits_write_img(f, TDOUBLE, 1, n, values.data(), &status);
  }
  if (second) {
    long two[2] = {3, 2};
    fits_create_img(f, 8, 2, two, &status);
    unsigned char b[6] = {1, 2, 3, 4, 5, 6};
    fits_write_img(f, TBYTE, 1, 6, b, &status);
  }
  fits_close_file(f, &status);
  if (status)
    std::fprintf(stderr, "FITS seed %s: status %d\n", name.c_str(), status);
  else
    Put("fits_reader_fuzz", name, ReadAll(path));
}

// The bytes as one gzip stream.
Bytes Gzip(const Bytes &bytes) {
  z_stream z{};
  Bytes out(compressBound(static_cast<uLong>(bytes.size())) + 64);
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<Bytef *>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A tile-compressed file with `pairs` more ZNAME1/ZVAL1 cards before the END of its image header.
Bytes WithTileCards(const Bytes &file, int pairs) {
  const std::string bytes =
      imagefiles_test::WithTileCards(std::string(file.begin(), file.end()), pairs);
  return Bytes(bytes.begin(), bytes.end());
}

void FitsAndTiff() {
  FitsImage("u8.fits", 8, {6, 4}, "BAYERPAT= 'RGGB'\nXBAYROFF= 1\nEXPTIME = 30.0", false, nullptr);
  FitsImage("i16_bzero.fits", 16, {5, 3}, "DATE-OBS= '2021-06-14T22:30:05'", false, nullptr);
  FitsImage("i32_cube.fits", 32, {4, 3, 3}, nullptr, false, nullptr);
  FitsImage("i64.fits", 64, {3, 3}, nullptr, false, nullptr);
  FitsImage("f32_two_hdus.fits", -32, {4, 4}, "CTYPE3  = 'RGB'", true, nullptr);
  FitsImage("f64_frames.fits", -64, {3, 2, 4}, nullptr, false, nullptr);
  FitsImage("rice.fits", 16, {32, 8}, nullptr, false, "rice");
  FitsImage("gzip.fits", -32, {8, 8}, nullptr, false, "gzip");
  FitsImage("rice_float.fits", -32, {32, 8}, nullptr, false, "rice"); // quantised tiles

  // Headers the library will not write: more axes than it holds, in the primary and in an
  // extension (lengths of the bytes it would take as a pointer), the most axes read, and a
  // header of a few thousand cards.
  using namespace imagefiles_test;
  auto put = [](const char *name, const std::string &bytes) {
    Put("fits_reader_fuzz", name, Bytes(bytes.begin(), bytes.end()));
  };
  put("naxis104_primary.fits", FitsImageHeader(false, FitsAxes(104, 0x41414141)));
  put("naxis104_extension.fits",
      FitsImageHeader(false, {}) + FitsImageHeader(true, FitsAxes(104, 0x41414141)));
  put("naxis99.fits", FitsImageHeader(false, FitsAxes(99, 3)) + FitsData(9));
  std::vector<std::string> header = {"SIMPLE  =                    T", FitsCard("BITPIX", 8),
                                     FitsCard("NAXIS", 2), FitsCard("NAXIS1", 4),
                                     FitsCard("NAXIS2", 2)};
  char card[81];
  for (int k = 0; k < 3000; ++k) {
    std::snprintf(card, sizeof card, "HISTORY %071d", k);
    header.push_back(card);
  }
  header.push_back("BAYERPAT= 'RGGB'");
  put("many_cards.fits", FitsHeader(header) + FitsData(8));

  Arry image;
  CreateRGB16Image(image, 7, 5);
  Arr2DIter it;
  it.Init(&image);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      dRGB16::Make(uint16_t(x * 9000), uint16_t(y * 12000), 20000, dRGB16PlainTag)
          .Store(it.Seek(x, y));
  const std::string fits = Scratch("rgb.fits");
  std::remove(fits.c_str());
  if (!WriteFitsRGB16(fits.c_str(), image, false, 0, "Aufnahme 1\nZeile 2")) {
    Put("fits_reader_fuzz", "rgb16_written.fits", ReadAll(fits));
    // The same file compressed whole with gzip, as archives hand such files out.
    Put("fits_reader_fuzz", "rgb16_whole_gzip.fits", Gzip(ReadAll(fits)));
  }

  // Cards the library reads other than by columns: values after an '=' elsewhere than in column
  // 9, the type of the extension among them; and a compressed image repeating its tile cards.
  const std::string primary = FitsImageHeader(false, {});
  put("xtension_col10.fits",
      primary +
          FitsHeader({"XTENSION ='IMAGE   '", "BITPIX =                    8", "NAXIS=    2",
                      FitsCard("NAXIS1", 4), FitsCard("NAXIS2", 2), "PCOUNT  =0", "GCOUNT=   1"}) +
          FitsData(8));
  put("bintable_col10.fits",
      primary +
          FitsHeader({"XTENSION ='BINTABLE'", FitsCard("BITPIX", 8), FitsCard("NAXIS", 2),
                      FitsCard("NAXIS1", 4), FitsCard("NAXIS2", 1), FitsCard("PCOUNT", 0),
                      FitsCard("GCOUNT", 1), "TFIELDS  =            100000000"}) +
          FitsData(4));
  const std::string rice = Scratch("rice_pairs.fits");
  std::remove(rice.c_str());
  FitsWriteOptions compressed;
  compressed.compression = 3; // RICE_1
  if (!WriteFitsRGB16(rice.c_str(), image, false, FitsModeGrey, nullptr, &compressed))
    Put("fits_reader_fuzz", "rice_zname_pairs.fits", WithTileCards(ReadAll(rice), 40));

  const char *cards = "Titelzeile\nSIMPLE  =                    T\nBAYERPAT= 'GBRG'\n"
                      "EXPTIME =                 12.5\nEND";
  const std::string tif = Scratch("t.tif");
  if (!WriteTiffRGB16(tif.c_str(), image, true, false, false, cards))
    Put("tiff_reader_fuzz", "rgb16_cards.tif", ReadAll(tif));
  if (!WriteTiffRGB16(tif.c_str(), image, false, true, false, "nur Text"))
    Put("tiff_reader_fuzz", "rgba8.tif", ReadAll(tif));
  if (!WriteTiffRGB16(tif.c_str(), image, true, false, true, cards))
    Put("tiff_reader_fuzz", "grey16_cards.tif", ReadAll(tif));
}

// Tile-compressed images of every compression type, quantising method and tile shape the reader
// takes, for both FITS targets: a new road through the library's decompression is fuzzed from
// its first seed on. Names say type, BITPIX, method and tiles.
struct CompressedSeed {
  int type; // RICE_1, GZIP_1, GZIP_2, HCOMPRESS_1, PLIO_1
  int bitpix;
  int method;        // float data: NO_DITHER, SUBTRACTIVE_DITHER_1 or _2; 0 kept whole (NONE)
  const char *tiles; // "rows", "blocks", "band" (of four rows), "column" or "whole"
  long layers = 1;
  bool unit = false;      // float values in 0..1 (a few at 1, some just below 0)
  int hcompressScale = 0; // lossy HCOMPRESS above 1
  bool smooth = false;    // HCOMPRESS smoothed when read
};

void CompressedFitsSeed(const CompressedSeed &c) {
  constexpr long w = 24, h = 16;
  const char *type = c.type == RICE_1        ? "rice"
                     : c.type == GZIP_1      ? "gzip1"
                     : c.type == GZIP_2      ? "gzip2"
                     : c.type == HCOMPRESS_1 ? "hcompress"
                                             : "plio";
  const char *method = c.bitpix > 0                       ? ""
                       : c.method == NO_DITHER            ? "_nodither"
                       : c.method == SUBTRACTIVE_DITHER_1 ? "_dither1"
                       : c.method == SUBTRACTIVE_DITHER_2 ? "_dither2"
                                                          : "_none";
  const std::string name =
      std::string("z_") + type + "_" +
      (c.bitpix < 0 ? "f" + std::to_string(-c.bitpix) : "i" + std::to_string(c.bitpix)) + method +
      "_" + c.tiles + (c.layers > 1 ? "_rgb" : "") + (c.unit ? "_unit" : "") +
      (c.hcompressScale ? "_s" + std::to_string(c.hcompressScale) : "") +
      (c.smooth ? "_smooth" : "") + ".fits";
  const std::string path = Scratch(name.c_str());
  std::remove(path.c_str());
  fitsfile *f = nullptr;
  int status = 0;
  fits_create_file(&f, path.c_str(), &status);
  fits_set_compression_type(f, c.type, &status);
  const std::string tiles = c.tiles;
  long tile[3] = {w, 1, 1};
  if (tiles == "blocks")
    tile[0] = 8, tile[1] = 4;
  else if (tiles == "column")
    tile[0] = 1, tile[1] = h;
  else if (tiles == "whole")
    tile[1] = h;
  else if (tiles == "band")
    tile[1] = 4;
  fits_set_tile_dim(f, 3, tile, &status);
  if (c.hcompressScale)
    fits_set_hcomp_scale(f, static_cast<float>(c.hcompressScale), &status);
  if (c.smooth)
    fits_set_hcomp_smooth(f, 1, &status);
  if (c.bitpix < 0) {
    if (c.method)
      fits_set_quantize_method(f, c.method, &status);
    else
      fits_set_quantize_level(f, 0.0f, &status);
    fits_set_dither_seed(f, 4321, &status); // not the clock: the same bytes every time
  }
  long axes[3] = {w, h, c.layers};
  fits_create_img(f, c.bitpix, c.layers > 1 ? 3 : 2, axes, &status);
  const long n = w * h * c.layers;
  // Noise on a slope, a flat stretch (quantising keeps such tiles whole), and for float data
  // an undefined value and values below 0 and above 65535.
  std::vector<double> values(static_cast<size_t>(n));
  for (long k = 0; k < n; ++k) {
    const long x = k % w, y = k / w % h;
    values[size_t(k)] = y >= 8 && y < 12 ? 700 : 100 + x * 37 + y * 11 + (k * 7919 % 23);
  }
  if (c.bitpix < 0) {
    values[5] = std::nan("");
    values[30] = -250.25;
    values[61] = 70000.5;
    for (long k = 100; k < 110; ++k)
      values[size_t(k)] = 0.001 * double(k);
    if (c.unit)
      for (double &v : values)
        v = v == v ? std::min(v / 2000, 1.0) : v;
  }
  // Compressed images take their own pixel type only.
  auto write = [&](auto zero, int code) {
    std::vector<decltype(zero)> data(values.size());
    for (size_t k = 0; k < data.size(); ++k)
      data[k] =
          static_cast<decltype(zero)>(c.bitpix == 8 ? std::fmod(values[k], 250.0) : values[k]);
    decltype(zero) flag = c.bitpix < 0 ? decltype(zero)(-9.11912e-36) : decltype(zero)(0);
    for (auto &v : data)
      if (v != v)
        v = flag;
    fits_write_imgnull(f, code, 1, n, data.data(), c.bitpix < 0 ? &flag : nullptr, &status);
  };
  switch (c.bitpix) {
  case BYTE_IMG:
    write((unsigned char)0, TBYTE);
    break;
  case SHORT_IMG:
    write(short(0), TSHORT);
    break;
  case LONG_IMG:
    write(int(0), TINT);
    break;
  case FLOAT_IMG:
    write(0.0f, TFLOAT);
    break;
  default:
    write(0.0, TDOUBLE);
  }
  fits_close_file(f, &status);
  if (status) {
    std::fprintf(stderr, "FITS seed %s: status %d\n", name.c_str(), status);
    return;
  }
  Put("fits_reader_fuzz", name, ReadAll(path));
  Put("fits_gzip_fuzz", name, ReadAll(path));
  if (c.unit && tiles == "column") { // the last byte (padding) asks for small runs: strips
    Bytes bytes = ReadAll(path);
    bytes.back() = 0x10;
    Put("fits_reader_fuzz", name.substr(0, name.size() - 5) + "_strips.fits", bytes);
  }
}

void CompressedFitsSeeds() {
  const char *shapes[] = {"rows", "blocks", "column", "whole"};
  for (const char *tiles : shapes) {
    for (int method : {NO_DITHER, SUBTRACTIVE_DITHER_1, SUBTRACTIVE_DITHER_2})
      CompressedFitsSeed({RICE_1, FLOAT_IMG, method, tiles});
    for (int type : {GZIP_1, GZIP_2}) {
      CompressedFitsSeed({type, FLOAT_IMG, 0, tiles});
      CompressedFitsSeed({type, FLOAT_IMG, SUBTRACTIVE_DITHER_2, tiles});
    }
    CompressedFitsSeed({RICE_1, SHORT_IMG, 0, tiles});
    CompressedFitsSeed({GZIP_2, SHORT_IMG, 0, tiles});
  }
  // The library's Hcompress takes tiles of at least four rows and columns.
  for (const char *tiles : {"blocks", "whole"}) {
    CompressedFitsSeed({HCOMPRESS_1, FLOAT_IMG, SUBTRACTIVE_DITHER_1, tiles});
    CompressedFitsSeed({HCOMPRESS_1, SHORT_IMG, 0, tiles});
    CompressedFitsSeed({HCOMPRESS_1, LONG_IMG, 0, tiles});
  }
  // Its bit planes coded as quadtrees or directly, lossless and lossy, smoothed when read.
  CompressedFitsSeed({HCOMPRESS_1, SHORT_IMG, 0, "band"});
  CompressedFitsSeed({HCOMPRESS_1, BYTE_IMG, 0, "whole"});
  CompressedFitsSeed({.type = HCOMPRESS_1,
                      .bitpix = SHORT_IMG,
                      .method = 0,
                      .tiles = "band",
                      .hcompressScale = 4,
                      .smooth = true});
  CompressedFitsSeed({.type = HCOMPRESS_1,
                      .bitpix = FLOAT_IMG,
                      .method = SUBTRACTIVE_DITHER_1,
                      .tiles = "blocks",
                      .hcompressScale = 2,
                      .smooth = true});
  CompressedFitsSeed({PLIO_1, SHORT_IMG, 0, "rows"});
  CompressedFitsSeed({PLIO_1, BYTE_IMG, 0, "blocks"});
  CompressedFitsSeed({RICE_1, BYTE_IMG, 0, "rows"});
  CompressedFitsSeed({GZIP_1, BYTE_IMG, 0, "column"});
  CompressedFitsSeed({RICE_1, LONG_IMG, 0, "blocks"});
  CompressedFitsSeed({RICE_1, LONG_IMG, 0, "rows"});
  CompressedFitsSeed({RICE_1, BYTE_IMG, 0, "whole"});
  CompressedFitsSeed({RICE_1, DOUBLE_IMG, SUBTRACTIVE_DITHER_1, "rows"});
  CompressedFitsSeed({GZIP_2, DOUBLE_IMG, 0, "blocks"});
  CompressedFitsSeed({GZIP_1, DOUBLE_IMG, NO_DITHER, "rows"});
  // Frames in 0..1, judged by all their values before they are read; tall tiles narrower than
  // the image are read in strips of whole tiles (the fuzzers make the strips small).
  for (const char *tiles : {"column", "rows"}) {
    CompressedFitsSeed({RICE_1, FLOAT_IMG, SUBTRACTIVE_DITHER_1, tiles, 1, true});
    CompressedFitsSeed({GZIP_1, FLOAT_IMG, 0, tiles, 1, true});
  }
  CompressedFitsSeed({GZIP_2, FLOAT_IMG, SUBTRACTIVE_DITHER_2, "whole", 1, true});
  CompressedFitsSeed({RICE_1, FLOAT_IMG, SUBTRACTIVE_DITHER_1, "column", 3, true});
  CompressedFitsSeed({GZIP_1, DOUBLE_IMG, 0, "column", 1, true});
  // Plain frames whose BSCALE and BZERO make their values 0..1, and a quantised one with BSCALE.
  for (const auto &[name, scale, zero, type] :
       {std::tuple{"unit_bscale_minus1.fits", -1.0, 0.0, 0},
        std::tuple{"unit_bzero_minus_half.fits", 1.0, -0.5, 0},
        std::tuple{"unit_bscale_1000.fits", 1000.0, 0.0, 0},
        std::tuple{"unit_bscale_half_rice.fits", 0.5, 0.0, RICE_1}}) {
    const std::string path = Scratch(name);
    std::remove(path.c_str());
    fitsfile *f = nullptr;
    int status = 0;
    fits_create_file(&f, path.c_str(), &status);
    if (type) {
      fits_set_compression_type(f, type, &status);
      fits_set_dither_seed(f, 4321, &status);
    }
    long axes[2] = {12, 8};
    fits_create_img(f, FLOAT_IMG, 2, axes, &status);
    std::vector<float> stored(96);
    for (size_t k = 0; k < stored.size(); ++k)
      stored[k] = static_cast<float>((std::min(double(k % 13) / 12, 1.0) - zero) / scale);
    fits_write_img(f, TFLOAT, 1, 96, stored.data(), &status);
    // The keys after the values, which are written as stored.
    fits_update_key(f, TDOUBLE, "BSCALE", const_cast<double *>(&scale), nullptr, &status);
    fits_update_key(f, TDOUBLE, "BZERO", const_cast<double *>(&zero), nullptr, &status);
    fits_close_file(f, &status);
    if (status)
      std::fprintf(stderr, "FITS seed %s: status %d\n", name, status);
    else
      Put("fits_reader_fuzz", name, ReadAll(path));
  }
  CompressedFitsSeed({RICE_1, SHORT_IMG, 0, "rows", 3});
  CompressedFitsSeed({RICE_1, FLOAT_IMG, SUBTRACTIVE_DITHER_2, "blocks", 3});
}

// The table of a file's tile-compressed HDU (the second): where its data start, its rows and
// their width, and the heap's length; a width of 0 when the header is not found.
struct CompressedTable {
  size_t data = 0, pcountCard = 0;
  long long rowBytes = 0, rows = 0, pcount = 0;
};

CompressedTable TableOf(const Bytes &b) {
  CompressedTable t;
  size_t at = 0;
  for (int header = 0; header < 2; ++header) {
    for (; at + 80 <= b.size() && std::memcmp(&b[at], "END     ", 8) != 0; at += 80) {
      const auto value = [&] { return std::atoll(reinterpret_cast<const char *>(&b[at + 10])); };
      if (header == 1 && std::memcmp(&b[at], "NAXIS1  ", 8) == 0)
        t.rowBytes = value();
      else if (header == 1 && std::memcmp(&b[at], "NAXIS2  ", 8) == 0)
        t.rows = value();
      else if (header == 1 && std::memcmp(&b[at], "PCOUNT  ", 8) == 0)
        t.pcount = value(), t.pcountCard = at;
    }
    at = (at + 80 + 2879) / 2880 * 2880;
  }
  t.data = at;
  if (at > b.size() || !t.pcountCard)
    t.rowBytes = 0;
  return t;
}

// Sets the descriptor (length, offset) of `row` (from 1) of the table's first column.
void SetCell(Bytes &b, const CompressedTable &t, long long row, uint32_t length, uint32_t offset) {
  uint8_t *d = &b[t.data + static_cast<size_t>((row - 1) * t.rowBytes)];
  for (int k = 0; k < 4; ++k) {
    d[k] = static_cast<uint8_t>(length >> (24 - 8 * k));
    d[4 + k] = static_cast<uint8_t>(offset >> (24 - 8 * k));
  }
}

uint32_t CellWord(const Bytes &b, const CompressedTable &t, long long row, int word) {
  const uint8_t *d = &b[t.data + static_cast<size_t>((row - 1) * t.rowBytes) + 4 * word];
  return uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 | d[3];
}

void PutBothFits(const std::string &name, const Bytes &bytes) {
  Put("fits_reader_fuzz", name, bytes);
  Put("fits_gzip_fuzz", name, bytes);
}

// The shapes of hostile tile tables and streams, made from the seeds above: cells that all name
// one tile's bytes, a cell longer than its tile can need, one claiming a gigabyte, a gzip tile
// inflating far beyond its tile while its trailer claims the tile's size, and a scale column of
// text in a quantised image.
void HostileTileSeeds() {
  const Bytes rows = ReadAll(Scratch("z_rice_i16_rows.fits"));
  const CompressedTable t = TableOf(rows);
  if (t.rowBytes < 8 || t.rows < 2) {
    std::fprintf(stderr, "hostile tile seeds: no table\n");
    return;
  }
  Bytes b = rows;
  for (long long row = 2; row <= t.rows; ++row)
    SetCell(b, t, row, CellWord(rows, t, 1, 0), CellWord(rows, t, 1, 1));
  PutBothFits("rice_cells_shared.fits", b);
  b = rows;
  SetCell(b, t, 2, static_cast<uint32_t>(t.pcount), 0);
  PutBothFits("rice_cell_longer_than_tile.fits", b);
  b = rows;
  SetCell(b, t, 1, 1u << 30, 0);
  PutBothFits("rice_cell_of_a_gigabyte.fits", b);

  // One GZIP_2 tile of 24 x 16 16-bit values (768 bytes) whose stream inflates to 64 KiB more,
  // its trailer saying 768; appended to the heap.
  const Bytes whole = ReadAll(Scratch("z_gzip2_i16_whole.fits"));
  const CompressedTable g = TableOf(whole);
  if (g.rowBytes >= 8 && g.rows == 1) {
    Bytes stream = Gzip(Bytes(768 + 65536, 0));
    for (int k = 0; k < 4; ++k)
      stream[stream.size() - 4 + static_cast<size_t>(k)] = static_cast<uint8_t>(768 >> (8 * k));
    b.assign(whole.begin(), whole.begin() + static_cast<long>(g.data + g.rowBytes + g.pcount));
    b.insert(b.end(), stream.begin(), stream.end());
    b.resize((b.size() + 2879) / 2880 * 2880, 0);
    const std::string card =
        imagefiles_test::FitsCard("PCOUNT", g.pcount + static_cast<long long>(stream.size()));
    std::fill_n(b.begin() + static_cast<long>(g.pcountCard), 80, ' ');
    std::copy(card.begin(), card.end(), b.begin() + static_cast<long>(g.pcountCard));
    SetCell(b, g, 1, static_cast<uint32_t>(stream.size()), static_cast<uint32_t>(g.pcount));
    PutBothFits("gzip2_tile_inflating_beyond_it.fits", b);
  }

  // The quantised float image with its ZSCALE column declared as text of 8 characters.
  b = ReadAll(Scratch("z_rice_f32_dither1_rows.fits"));
  const std::string type = "'ZSCALE";
  const auto name = std::search(b.begin(), b.end(), type.begin(), type.end());
  if (name != b.end()) {
    const auto card = b.begin() + (name - b.begin()) / 80 * 80 + 80;
    const std::string form = "'8A      '";
    if (std::equal(card, card + 5, "TFORM")) {
      std::copy(form.begin(), form.end(), card + 10);
      PutBothFits("rice_zscale_text.fits", b);
    }
  }
}

// HCOMPRESS tiles a pixel high or wide, which the library's writer never makes: one whose empty
// quadrants carry a bit plane (the decoder writes past its scratch buffer there), one whose do
// not, and a stream cut inside its header. Streams whose bits end before the decoder's reads do
// (planes claimed and no bits, cut inside a quadtree code, the sign bits cut off), one ending with
// its last read, and the writer's streams cut a byte short, in half and after the header.
void ThinHcompressSeeds() {
  using imagefiles_test::HcompressStream;
  struct Seed {
    const char *name;
    long width, height, tileWidth, tileHeight;
    Bytes stream;
  };
  Bytes cut = HcompressStream(4, 64, {0, 0, 0}, {});
  cut.resize(24);
  const Seed seeds[] = {
      {"hcompress_row_tiles_planes_in_empty_quadrant.fits", 400, 2, 400, 1,
       HcompressStream(1, 400, {0, 0, 1}, {0xFF, 0x80, 0x00})},
      {"hcompress_column_tiles_planes_in_empty_quadrant.fits", 2, 400, 1, 400,
       HcompressStream(400, 1, {0, 1, 0}, {0xFF, 0xBF, 0xE0, 0x00})},
      {"hcompress_row_tiles_no_planes_in_empty_quadrants.fits", 400, 2, 400, 1,
       HcompressStream(1, 400, {0, 0, 0}, {0x00, 0x00})},
      {"hcompress_stream_cut_in_header.fits", 64, 8, 64, 4, cut},
      // A tile of 4 x 4: 1111 (a quadtree), 011 (the code of 8), 0000 (the end), the sign bit.
      {"hcompress_stream_ending_with_last_read.fits", 16, 8, 4, 4,
       HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00, 0x00})},
      {"hcompress_stream_without_sign_bits.fits", 16, 8, 4, 4,
       HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00})},
      {"hcompress_stream_cut_in_quadtree_code.fits", 16, 8, 4, 4,
       HcompressStream(4, 4, {1, 0, 0}, {0xFF})},
      {"hcompress_planes_claimed_without_bits.fits", 64, 64, 64, 64,
       HcompressStream(64, 64, {255, 255, 255}, {})},
  };
  for (const Seed &s : seeds) {
    const std::string path = Scratch(s.name);
    if (imagefiles_test::WriteHcompressTiles(path, s.width, s.height, s.tileWidth, s.tileHeight,
                                             s.stream))
      PutBothFits(s.name, ReadAll(path));
    else
      std::fprintf(stderr, "FITS seed %s: not written\n", s.name);
    std::remove(path.c_str());
  }
  const Bytes band = ReadAll(Scratch("z_hcompress_i16_band.fits"));
  const CompressedTable t = TableOf(band);
  if (t.rowBytes < 8 || t.rows < 1) {
    std::fprintf(stderr, "cut HCOMPRESS seeds: no table\n");
    return;
  }
  const uint32_t length = CellWord(band, t, 1, 0), offset = CellWord(band, t, 1, 1);
  const struct {
    const char *name;
    uint32_t length;
  } cuts[] = {{"hcompress_cell_a_byte_short.fits", length - 1},
              {"hcompress_cell_cut_in_half.fits", length / 2},
              {"hcompress_cell_cut_after_header.fits", 25}};
  for (const auto &c : cuts) {
    Bytes b = band;
    SetCell(b, t, 1, c.length, offset);
    PutBothFits(c.name, b);
  }
}

// The compressed seeds above with each column and keyword the library's tile reader reads besides
// the compressed cells: a tile kept in the column UNCOMPRESSED_DATA, its compressed cell empty
// (every compression type, quantising method and tile shape); a ZBLANK column in the integer
// images; the scale and zero as keywords in place of columns in the quantised ones; and a
// NULL_PIXEL_MASK column, which the library passes over.
void TileColumnSeeds() {
  std::vector<std::string> bases;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/tmp", ec)) {
    const std::string path = e.path().string(), prefix = Scratch("z_");
    if (path.rfind(prefix, 0) == 0 && path.find("_strips") == std::string::npos)
      bases.push_back(path.substr(g_scratch.size() + 1));
  }
  std::sort(bases.begin(), bases.end());
  // The seed `base` changed by `change` on its compressed HDU, put as `name`.
  const auto variant = [&](const std::string &base, const std::string &name, auto change) {
    const std::string path = Scratch(("col_" + name).c_str());
    fs::copy_file(Scratch(base.c_str()), path, fs::copy_options::overwrite_existing, ec);
    fitsfile *f = nullptr;
    int status = 0, type = 0;
    fits_open_file(&f, path.c_str(), READWRITE, &status);
    fits_movabs_hdu(f, 2, &type, &status);
    const bool changed = !status && change(f, status);
    fits_close_file(f, &status);
    if (changed && !status)
      PutBothFits(name, ReadAll(path));
    else if (changed)
      std::fprintf(stderr, "FITS seed %s: status %d\n", name.c_str(), status);
    std::remove(path.c_str());
  };
  const auto stem = [](const std::string &base) { return base.substr(2, base.size() - 7); };
  for (const std::string &base : bases) {
    variant(base, "uncompressed_" + stem(base) + ".fits", [](fitsfile *f, int &status) {
      // The second tile (the first when there is one) kept in that column, as are the tiles the
      // writer kept whole in its gzip column: the library then reads them from there.
      const FITSfile &h = *f->Fptr;
      long tiles = 1;
      for (int d = 0; d < h.zndim && d < 3; ++d)
        tiles *= (h.znaxis[d] + h.tilesize[d] - 1) / h.tilesize[d];
      const auto tileValues = [&](long index) {
        long first[3] = {1, 1, 1}, last[3] = {1, 1, 1}, step[3] = {1, 1, 1};
        for (int d = 0; d < h.zndim && d < 3; ++d) {
          const long along = (h.znaxis[d] + h.tilesize[d] - 1) / h.tilesize[d];
          first[d] = index % along * h.tilesize[d] + 1;
          last[d] = std::min(first[d] - 1 + h.tilesize[d], h.znaxis[d]);
          index /= along;
        }
        std::vector<double> values(
            size_t((last[0] - first[0] + 1) * (last[1] - first[1] + 1) * (last[2] - first[2] + 1)));
        int anyNull = 0;
        fits_read_subset(f, TDOUBLE, first, last, step, nullptr, values.data(), &anyNull, &status);
        return values;
      };
      int columns = 0, compressed = 0;
      fits_get_num_cols(f, &columns, &status);
      char name[] = "UNCOMPRESSED_DATA", compressedName[] = "COMPRESSED_DATA";
      fits_get_colnum(f, CASEINSEN, compressedName, &compressed, &status);
      const long chosen = tiles > 1 ? 2 : 1;
      std::vector<std::pair<long, std::vector<double>>> kept;
      for (long row = 1; row <= tiles && !status; ++row) {
        long length = 0, offset = 0;
        fits_read_descript(f, compressed, row, &length, &offset, &status);
        if (row == chosen || length == 0)
          kept.emplace_back(row, tileValues(row - 1));
      }
      const int bitpix = h.zbitpix;
      const char *form = bitpix == 8     ? "1PB"
                         : bitpix == 16  ? "1PI"
                         : bitpix == 32  ? "1PJ"
                         : bitpix == -32 ? "1PE"
                                         : "1PD";
      fits_insert_col(f, columns + 1, name, const_cast<char *>(form), &status);
      for (auto &[row, values] : kept)
        fits_write_col(f, TDOUBLE, columns + 1, row, 1, long(values.size()), values.data(),
                       &status);
      fits_write_descript(f, compressed, chosen, 0, 0, &status);
      return true;
    });
    const bool integer = base.find("_i") != std::string::npos;
    if (integer)
      variant(base, "zblank_column_" + stem(base) + ".fits", [](fitsfile *f, int &status) {
        int columns = 0;
        LONGLONG rows = 0;
        fits_get_num_cols(f, &columns, &status);
        fits_get_num_rowsll(f, &rows, &status);
        char name[] = "ZBLANK", form[] = "1J";
        fits_insert_col(f, columns + 1, name, form, &status);
        for (LONGLONG row = 1; row <= rows; ++row) {
          int blank = row % 2 ? 700 : -2147483647; // a value of the flat stretch, or none
          fits_write_col(f, TINT, columns + 1, row, 1, 1, &blank, &status);
        }
        return true;
      });
    else if (base.find("_none_") == std::string::npos)
      variant(base, "zscale_keys_" + stem(base) + ".fits", [](fitsfile *f, int &status) {
        int scaleColumn = 0, zeroColumn = 0, anyNull = 0;
        double scale = 0, zero = 0;
        char scaleName[] = "ZSCALE", zeroName[] = "ZZERO";
        if (fits_get_colnum(f, CASEINSEN, scaleName, &scaleColumn, &status) ||
            fits_get_colnum(f, CASEINSEN, zeroName, &zeroColumn, &status))
          return false;
        fits_read_col(f, TDOUBLE, scaleColumn, 1, 1, 1, nullptr, &scale, &anyNull, &status);
        fits_read_col(f, TDOUBLE, zeroColumn, 1, 1, 1, nullptr, &zero, &anyNull, &status);
        fits_delete_col(f, std::max(scaleColumn, zeroColumn), &status);
        fits_delete_col(f, std::min(scaleColumn, zeroColumn), &status);
        fits_update_key(f, TDOUBLE, "ZSCALE", &scale, nullptr, &status);
        fits_update_key(f, TDOUBLE, "ZZERO", &zero, nullptr, &status);
        return true;
      });
  }
  for (const char *base : {"z_rice_f32_dither1_rows.fits", "z_gzip2_i16_blocks.fits"})
    variant(base, std::string("null_mask_") + stem(base) + ".fits", [](fitsfile *f, int &status) {
      int columns = 0;
      fits_get_num_cols(f, &columns, &status);
      char name[] = "NULL_PIXEL_MASK", form[] = "1PB";
      fits_insert_col(f, columns + 1, name, form, &status);
      unsigned char mask[4] = {0, 1, 0, 1};
      fits_write_col(f, TBYTE, columns + 1, 1, 1, 4, mask, &status);
      return true;
    });
}

} // namespace

// The library's Rice coders, exported though declared in its internal header only.
extern "C" {
int fits_rcomp(int a[], int nx, unsigned char *c, int clen, int nblock);
int fits_rcomp_short(short a[], int nx, unsigned char *c, int clen, int nblock);
int fits_rcomp_byte(signed char a[], int nx, unsigned char *c, int clen, int nblock);
}

namespace {

// Rice tiles as the library's coder writes them, each code kind of each value size: zero
// blocks (flat), short and long Rice codes (noise), differences stored raw (extremes). The first
// four bytes choose the value size, block size and pixel count as the fuzzer reads them.
void RiceTileSeeds() {
  const char *kinds[] = {"flat", "noise", "wide", "extremes"};
  for (int bytePix : {1, 2, 4})
    for (int kind = 0; kind < 4; ++kind) {
      const int n = 300, block = kind == 2 ? 16 : 32;
      std::vector<int> values(n);
      for (int i = 0; i < n; ++i) {
        const int top = bytePix == 1 ? 127 : bytePix == 2 ? 32767 : 2000000000;
        values[static_cast<size_t>(i)] = kind == 0   ? 17
                                         : kind == 1 ? 100 + (i * 7919) % 9
                                         : kind == 2 ? (i * 7919) % 5000 * 3 % top
                                                     : (i % 2 ? top : -top);
      }
      Bytes stream(static_cast<size_t>(n) * 8 + 64);
      const int clen = static_cast<int>(stream.size());
      int length = 0;
      if (bytePix == 1) {
        std::vector<signed char> a(values.begin(), values.end());
        length = fits_rcomp_byte(a.data(), n, stream.data(), clen, block);
      } else if (bytePix == 2) {
        std::vector<short> a(values.begin(), values.end());
        length = fits_rcomp_short(a.data(), n, stream.data(), clen, block);
      } else {
        length = fits_rcomp(values.data(), n, stream.data(), clen, block);
      }
      if (length <= 0)
        continue;
      Bytes seed{static_cast<uint8_t>(bytePix == 1   ? 0
                                      : bytePix == 2 ? 1
                                                     : 2),
                 static_cast<uint8_t>(block - 1), static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n & 255)};
      seed.insert(seed.end(), stream.begin(), stream.begin() + length);
      Put("rice_tile_fuzz", std::to_string(bytePix) + "_" + kinds[kind] + ".bin", seed);
    }
}

// Hcompress tiles as the library's coder writes them: 16-bit noise (planes written directly),
// stars on a flat sky (quadtree planes), lossy ones smoothed, 32-bit ones for the 64-bit decoder,
// odd sizes. The first byte asks for smoothing (1), the 64-bit decoder (2) and the tile's size
// from the stream's header (4).
void HcompressTileSeeds() {
  struct Seed {
    const char *name;
    int rows, columns, scale;
    bool smooth, wide, stars;
  };
  const Seed seeds[] = {{"16_noise", 32, 48, 0, false, false, false},
                        {"16_stars", 64, 64, 0, false, false, true},
                        {"16_scaled_smoothed", 40, 40, 4, true, false, false},
                        {"16_odd", 23, 37, 0, false, false, false},
                        {"32_wide", 32, 32, 0, false, true, false},
                        {"32_wide_scaled_smoothed", 33, 20, 16, true, true, true}};
  for (const Seed &s : seeds) {
    const size_t n = static_cast<size_t>(s.rows) * static_cast<size_t>(s.columns);
    std::vector<LONGLONG> values(n);
    for (size_t i = 0; i < n; ++i) {
      const LONGLONG noise = static_cast<LONGLONG>(i * 2654435761u >> 20) % 61;
      values[i] = s.stars ? (i % 97 == 5 ? 30000 : 0) : 1000 + noise;
      if (s.wide)
        values[i] = values[i] * 40000 - 300000000;
    }
    Bytes stream(n * 16 + 1024);
    long length = static_cast<long>(stream.size());
    int st = 0;
    char *to = reinterpret_cast<char *>(stream.data());
    if (s.wide) {
      fits_hcompress64(values.data(), s.rows, s.columns, s.scale, to, &length, &st);
    } else {
      std::vector<int> narrow(values.begin(), values.end());
      fits_hcompress(narrow.data(), s.rows, s.columns, s.scale, to, &length, &st);
    }
    if (st)
      continue;
    Bytes seed{static_cast<uint8_t>(4 | (s.smooth ? 1 : 0) | (s.wide ? 2 : 0)), 0, 0, 0};
    seed.insert(seed.end(), stream.begin(), stream.begin() + length);
    Put("hcompress_tile_fuzz", std::string(s.name) + ".bin", seed);
  }
}

// ---- file names stored in containers ----
void FileNames() {
  const std::string path = Scratch("names.xdf");
  {
    XtdDataFile f;
    CreateFresh(f, path, "Dateinamen");
    const std::string longName = "/lang/" + std::string(900, 'n') + ".fits";
    const char *names[] = {"/data/night/M31_001.fits",
                           "C:\\Bilder\\Nacht\\a.xdf",
                           "x*.xdf",
                           "",
                           "Bild \xc3\xa4.fit",
                           "\xe4\xf6.fit",
                           "f.bak",
                           "rel/../f.jpeg2",
                           longName.c_str()};
    bool flag = false;
    for (const char *name : names) {
      f.WriteFileNameEntry(name, flag);
      flag = !flag;
    }
    f.WriteText("kein Dateiname", 0, XDF_STRING);
    f.Close(true);
  }
  Put("fname_read_fuzz", "names.xdf", ReadAll(path));
  {
    XtdDataFile f;
    CreateFresh(f, path, "");
    f.WriteFileNameEntry("/a/b.xdf", true);
    f.Close(true);
  }
  Put("fname_read_fuzz", "one.xdf", ReadAll(path));
}

// ---- diagram records ----
void DiagramRecords() {
  Put("diagram_records_fuzz", "plot.xdf", plotfile::MakePlot());
  PlotSettings settings;
  XtdMemFile f;
  f.CreateImage(0, "Vorlage");
  f.WritePlotSettings(settings, 1, kPlotFileKind);
  f.WriteDiagram(*plotfile::MakeDiagram2D(), DiagKindTemplate, "Vorlage");
  f.Close(true);
  Put("diagram_records_fuzz", "template.xdf", Bytes(f.Image(), f.Image() + f.Size()));
}

// The files of the plot window's tests: a whole plot with a full 2-D diagram, a template and a
// 3-D contour diagram; three plots in one file; single objects of every kind a plot takes.
void PlotFiles() {
  XtdMemFile whole;
  whole.CreateImage(0, "Plot");
  std::unique_ptr<Diagram> full = plotfile::FullDiagram();
  full->SetCurveTemplate(Curve::CopyBlock(*full->GetCurve(0)).release());
  PlotSettings settings;
  std::strcpy(settings.comment, "Nacht vom 3. März");
  whole.WritePlotSettings(settings, 3, kPlotFileKind);
  whole.WriteDiagram(*full, DiagKindPlot, "Alles");
  whole.WriteDiagram(*plotfile::MakeDiagram2D(), DiagKindPlot, "Quadrate");
  whole.WriteDiagram(*plotfile::MakeDiagram3D(), DiagKindPlot, "Fläche");
  whole.Close(true);
  Put("plot_file_fuzz", "plot.qgm", Bytes(whole.Image(), whole.Image() + whole.Size()));

  XtdMemFile three;
  three.CreateImage(0, "Drei");
  for (int i = 0; i < 3; ++i) {
    three.WritePlotSettings(settings, 1, kPlotFileKind);
    three.WriteDiagram(*plotfile::MakeDiagram2D(), DiagKindPlot, "");
  }
  three.Close(true);
  Put("plot_file_fuzz", "three.qgm", Bytes(three.Image(), three.Image() + three.Size()));

  XtdMemFile objects;
  objects.CreateImage(0, "Objekte");
  std::unique_ptr<Diagram> source = plotfile::MakeDiagram2D();
  std::unique_ptr<Arry> x(plotfile::Values({1, 2, 3})), y(plotfile::Values({4, 5, 6}));
  const Arry *xy[2] = {x.get(), y.get()};
  objects.WriteDataSet(xy, 2, false, "Messreihe", 0);
  std::unique_ptr<Arry> gx(plotfile::Values({0, 1})), gy(plotfile::Values({0, 1, 2}));
  std::unique_ptr<Arry> gz(plotfile::Grid(2, 3));
  const Arry *xyz[3] = {gx.get(), gy.get(), gz.get()};
  objects.WriteDataSet(xyz, kXdfThreeArrays, false, "Fläche", 0);
  objects.WriteCurve(*source->GetCurve(1), 0, "Kurve", false);
  objects.WriteCurve(*source->curveTemplate, 0, "Vorlage", true);
  objects.WriteAxis(*source->GetAxis(1, 0), static_cast<uint16_t>(Diag2D * 4096 + 1));
  objects.WriteDiagram(*source, DiagKindTemplate, "Vorlage");
  objects.WriteText("nur Text", 0, XDF_STRING);
  objects.Close(true);
  Put("plot_file_fuzz", "objects.xdf", Bytes(objects.Image(), objects.Image() + objects.Size()));
}

// ---- Asyst data files, curve files and binary runs ----
void AsystCurvesBinary() {
  const std::string path = Scratch("asyst.dat");
  std::remove(path.c_str());
  AsystDataFile f;
  f.Create(path.c_str());
  f.InitHeader(2);
  f.WriteComment(0, "Messreihe");
  f.WriteComment(1, "(Exportiert aus Brelix/Win)");
  Arry x(ArrDouble, 20), y(ArrInt, 20), z(ArrComplex, 3);
  x.FillLinear(0, 19);
  y.FillLinear(5, 24);
  z.FillLinear(1, 3);
  const Arry *arrays[] = {&x, &y, &z};
  f.WriteFields(3, arrays);
  f.Close(true);
  Put("asyst_reader_fuzz", "three.dat", ReadAll(path));
  std::remove(path.c_str());

  auto putF32 = [](Bytes &b, size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  Bytes module(2220, ' ');
  std::memcpy(&module[12], "SM-55  ", 7);
  module[61] = 4;
  module[63] = 9;
  for (size_t at : {65u, 69u, 99u, 103u, 119u})
    putF32(module, at, 10.0f);
  for (int i = 0; i < 256; ++i)
    putF32(module, 172 + 8 * i, 0.1f * i);
  Put("curve_file_fuzz", "module.dat", module);
  for (int variant : {1, 2}) {
    const size_t base = variant == 1 ? 174 : 908, yAt = variant == 1 ? 3276 : 4010;
    Bytes t(yAt + 16, ' ');
    std::memcpy(&t[0], "DATA          \xFF\xFF\xFF\xFF", 18);
    std::memcpy(&t[variant == 1 ? 82 : 816], "12:34:56", 8);
    putF32(t, base, 17.5f);
    t[base + 8] = 5;
    t[base + 9] = 0;
    Put("curve_file_fuzz", variant == 1 ? "tester1.dat" : "tester2.dat", t);
  }

  for (uint8_t type = 0; type < 9; ++type) {
    Bytes run = {2, 0, 0, 0, static_cast<uint8_t>(type % 3), 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, type};
    for (int i = 0; i < 64; ++i)
      run.push_back(static_cast<uint8_t>(i * 37));
    Put("binary_import_fuzz", "type" + std::to_string(type) + ".bin", run);
  }
}

// ---- projects ----
// A raw record entry (no size prefix), as the project writer makes its header and records.
void RawEntry(XtdDataFile &f, uint16_t type, uint16_t aux, const Bytes &bytes) {
  uint32_t entry = 0;
  if (f.NewEntry(entry, aux) || f.WriteCode(bytes.data(), bytes.size()))
    return;
  f.SetEntryType(entry, type);
  f.AddDataSize(bytes.size());
}

void Projects() {
  const std::string path = Scratch("project.qpr");
  XtdDataFile f;
  CreateFresh(f, path, "");
  f.SetContentStamp(kProjectStamp);
  ProjectHeader h;
  h.flags = ProjectHeader::HasDescription | ProjectHeader::HasVariables | (1u << 8);
  h.dataSetCount = 1;
  h.lastDataSet = 1;
  h.counters[5] = 1;
  h.windowCounts[2] = 1; // the command window
  h.windowCounts[5] = 1; // a fit window: its kind is not rebuilt here
  h.toolButtons = 1;
  h.layerNamesMark = kLayerNamesMark;
  Bytes head(ProjectHeader::kSize);
  h.Write(head.data());
  RawEntry(f, XDF_APP_PROJECT, 0, head);

  const std::string rtf = "{\\rtf1 Beschreibung}";
  BlockChain description;
  EditorTextRecord record;
  record.rich = 1;
  unsigned char *block = description.AppendBlock(36 + rtf.size());
  record.Store(block);
  std::memcpy(block + 36, rtf.data(), rtf.size());
  f.WriteBlockChain(XDF_RTF, description, 0);

  DataSetEntryHeader set;
  set.index = 1;
  set.flags = uint32_t{DataSetEntryHeader::HasName} | XyzHasY | XyzY1D;
  Bytes group(DataSetEntryHeader::kSize + CurveLayout::kSize);
  set.Write(group.data());
  CurveLayout().Write(group.data() + DataSetEntryHeader::kSize);
  RawEntry(f, XDF_APP_DATASET, 1, group);
  f.WriteText("Messung", 0, XDF_STRINGS);
  Arry y(ArrDouble, 5u);
  y.FillLinear(1, 5);
  const Arry *arrays[1] = {&y};
  f.WriteDataSet(arrays, 1, true, "Messung", 0);

  const struct { uint16_t kind, offset; } windows[] = {{6, 0}, {5, 1}};
  for (const auto &w : windows) {
    ProjectWindowRecord r;
    r.kind = w.kind;
    r.idOffset = w.offset;
    r.x = 10;
    r.y = 20;
    r.width = 300;
    r.height = 200;
    r.style = 0x56CF0000;
    r.saveVersion = 1;
    r.layerWord = 1;
    Bytes bytes(ProjectWindowRecord::kSize);
    r.Write(bytes.data());
    RawEntry(f, XDF_APP_VIEW, w.kind, bytes);
    const std::string text = "PRINT(6*7)\r\n42\r\n>";
    BlockChain chain;
    EditorTextRecord plain;
    plain.selStart = plain.selEnd = 3;
    unsigned char *p = chain.AppendBlock(36 + text.size() + 1);
    plain.Store(p);
    std::memcpy(p + 36, text.c_str(), text.size() + 1);
    f.WriteBlockChain(XDF_RTF, chain, 0);
  }

  SymbolTable::ClearAll();
  RunScriptLine("VAR ZAHL = 2.5, TEXT = \"Hallo\"", nullptr, nullptr, nullptr, false);
  NewStr warning;
  SaveVariables(f, 0, warning);
  SymbolTable::ClearAll();
  f.WriteText("/daten/a.xdf\n", 17700, XDF_STRINGS);
  f.WriteText("/daten\n", 17701, XDF_STRINGS);
  UserToolList tools;
  tools.Define(0, "Knopf", "PRINT(1)", 1);
  tools.SaveTo(f);
  Bytes names(288, 0);
  std::memcpy(names.data(), "Rohdaten", 8);
  f.WriteBlob(XDF_LAYER_NAMES, names.data(), names.size(), 0);
  f.Close(true);
  Put("project_reader_fuzz", "scene.qpr", ReadAll(path));
  std::remove(path.c_str());
}

// ---- fit groups ----

// Fit records with their models: a catalogue model with an order, the diode, a user-defined
// function with its text, no model; one file with all of them.
void FitGroups() {
  FitModel peaks(FitModelCatalogue::Find(4));
  peaks.LoadDefaults();
  peaks.SetOrder(2);
  peaks.LoadDefaults();
  FitModel diode(FitModelCatalogue::Find(kDiodeFitModelId));
  diode.LoadDefaults();
  FitModel user("Var a=1, b_=2;\r\ny = a*exp(-x*x) + b_;");
  FitModel *models[] = {&peaks, &diode, &user, nullptr};
  const std::string all = Scratch("fits.fmo");
  XtdDataFile every;
  CreateFresh(every, all, "Fits");
  int n = 0;
  for (FitModel *m : models) {
    FitRecord r;
    ExportFitModel(m, -1, r);
    const std::string one = Scratch("fit.fmo");
    XtdDataFile f;
    CreateFresh(f, one, "Fit");
    for (xdfile *out : {static_cast<xdfile *>(&f), static_cast<xdfile *>(&every)}) {
      WriteFitRecord(*out, r);
      if (r.userFunction)
        WriteFitFunctionText(*out, *m);
    }
    f.Close(true);
    Put("fit_model_file_fuzz", "fit" + std::to_string(n++) + ".fmo", ReadAll(one));
    std::remove(one.c_str());
  }
  every.Close(true);
  Put("fit_model_file_fuzz", "fits.fmo", ReadAll(all));
  std::remove(all.c_str());

  // As the fit window saves with its data: record, data set, three curve styles, diagram, then
  // the function text.
  FitRecord r;
  ExportFitModel(&user, 0, r);
  r.dataSet = 1;
  r.curves = 3;
  r.diagram = 1;
  const std::string saved = Scratch("saved.fmo");
  XtdDataFile f;
  CreateFresh(f, saved, "Fit");
  WriteFitRecord(f, r);
  Arry x(ArrDouble, 5u), y(ArrDouble, 5u);
  x.FillLinear(-1, 1);
  y.FillLinear(0, 2);
  const Arry *xy[2] = {&x, &y};
  f.WriteDataSet(xy, 2, false, "Messreihe", 0);
  const auto diagram = plotfile::MakeDiagram2D();
  for (int k = 0; k < 3; ++k)
    f.WriteCurve(*diagram->GetCurve(0), 0, nullptr, false);
  f.WriteDiagram(*diagram, DiagKindView, nullptr);
  WriteFitFunctionText(f, user);
  f.Close(true);
  Put("fit_model_file_fuzz", "saved.fmo", ReadAll(saved));
  std::remove(saved.c_str());
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  Containers();
  FileLists();
  ClipboardBlocks();
  RecentLists();
  Variables();
  Videos();
  FitsAndTiff();
  CompressedFitsSeeds();
  HostileTileSeeds();
  ThinHcompressSeeds();
  TileColumnSeeds();
  RiceTileSeeds();
  HcompressTileSeeds();
  FileNames();
  DiagramRecords();
  PlotFiles();
  AsystCurvesBinary();
  Projects();
  FitGroups();
  for (const char *name :
       {"all.xdf", "list.xdf", "images.xdf", "vars.xdf", "recent.xdf", "names.xdf"})
    std::remove(Scratch(name).c_str());
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/tmp", ec))
    if (e.path().string().rfind(g_scratch, 0) == 0)
      fs::remove(e.path(), ec);
  return 0;
}
