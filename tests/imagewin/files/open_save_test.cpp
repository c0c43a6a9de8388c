// Opening files written by ImageMagick through the window's open dialog, the pixels checked
// against ImageMagick's own reading; picture saves checked by identify, fitsverify and compare;
// the save chooser's enable rules; reloading; the row decoder's set-up from the settings.
// The picture check of the chooser writes ORV_SAVE_CHOOSER_PNG (default save_chooser.png): run
// with --gtest_also_run_disabled_tests under xvfb-run.

#include "imagewin/files/save_chooser.h"

#include "base/datafile/xdf_file.h"
#include "image/decode/row_decoder.h"
#include "image/files/image_save.h"
#include "image/pixels/drgb16.h"
#include "imagewin/view/image_window_fixture.h"
#include "platform/controls/button.h"
#include "support/key_input.h"
#include "ui/dialog/res/input_resources.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace imagewintest;

// The shell built-in "command -v" exits with 0 only when it finds the tool, so tests can skip or
// shorten themselves where a tool is not installed.
bool Have(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// True only for exit status 0. The redirection is appended to the end of the string, so in a
// command made of several parts it covers the last one only.
bool Shell(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Returns standard output alone and ignores the exit status: a command that fails gives an empty
// or partial string, which the caller has to notice by comparing. To read standard error as well,
// the caller puts 2>&1 into the command.
std::string Output(const std::string &cmd) {
  std::string out;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    // Appending by count keeps zero bytes, which Reference needs for its binary samples.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Owns a fresh temporary directory and deletes it with all its contents at the end of the scope,
// so paths from File() are good only while the object lives.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    // mkdtemp writes the final name over the XXXXXX in place, which is why the template is a
    // modifiable string and not a literal.
    std::string t = (std::filesystem::temp_directory_path() / "orv_imagefiles_XXXXXX").string();
    dir = mkdtemp(t.data());
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string File(const std::string &n) const { return (dir / n).string(); }
};

// ImageMagick's reading of a file: 16-bit samples, red, green, blue, rows from the top.
std::vector<uint16_t> Reference(const std::string &file) {
  // Two bytes per sample and three samples per pixel, for grey files too: a 7 x 5 picture gives
  // 210 bytes and 105 samples. When convert fails the vector is empty and LargestDifference
  // answers -1.
  const std::string bytes = Output("convert '" + file + "' -depth 16 -endian MSB rgb:-");
  std::vector<uint16_t> v(bytes.size() / 2);
  // High byte first: 0x12 0x34 becomes 0x1234. Without the casts to unsigned char, a byte from
  // 0x80 up could be negative where char is signed and would spoil the high byte.
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<uint16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]));
  return v;
}

// The largest difference between the window's image and ImageMagick's samples (in 8 bits when
// asked); -1 when the sizes differ.
int LargestDifference(const BitmapView &v, const std::vector<uint16_t> &ref, bool eightBit) {
  // A window without an image gives -1 as well, so callers must test for a result of at least 0
  // before they compare it with a tolerance.
  const Arry *image = v.CurrentImageConst();
  if (!image)
    return -1;
  const int w = static_cast<int>(image->DimSize(0)), h = static_cast<int>(image->DimSize(1));
  if (ref.size() != static_cast<size_t>(w) * h * 3)
    return -1;
  Arr2DIter it;
  it.Init(image);
  int worst = 0;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const dRGB16 p = dRGB16::Load(it.Seek(x, y));
      // The window's image counts its rows from the bottom, the reference from the top. In a 7 x 5
      // picture the pixel x = 2, y = 0 lies in the last reference row, at (4 * 7 + 2) * 3 = 90.
      const size_t at = (static_cast<size_t>(h - 1 - y) * w + x) * 3;
      // In 8 bits only the high bytes count: a sample of 200 is 51200 in the window and 51400 in
      // the reference, and both give 200 after the shift.
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, eightBit ? std::abs(int(p.w[c] >> 8) - int(ref[at + c] >> 8))
                                         : std::abs(int(p.w[c]) - int(ref[at + c])));
    }
  return worst;
}

// Splits at the last slash, "/tmp/x/a.png" into the folder "/tmp/x" and the name "a.png", so the
// path must contain one. The type index keeps its default; a test that needs a certain type sets
// it afterwards.
FileDialogResult Chosen(const std::string &path) {
  FileDialogResult r;
  const size_t slash = path.rfind('/');
  r.folder = path.substr(0, slash);
  r.names = {path.substr(slash + 1)};
  return r;
}

// The points are the four corners of a 7 x 5 picture, each in its own colour, so that a picture
// read upside down, mirrored or with exchanged channels does not match.
constexpr const char *kColours = "-sparse-color Bilinear '0,0 #FF2000 6,0 #00FF40 0,4 #1040FF 6,4 "
                                 "#FFFFF0'";

// The mode word is put together from the value scale in its low bits, the Bayer flag and the
// pattern number at its shift. Starting from pattern 2 with phases 0, 1, an odd first row changes
// only phaseY (0, 0) and a crop by one column only phaseX (1, 1).
TEST(RowDecoderInit, PhaseFollowsPatternOddRowAndCrop) {
  struct Case {
    int pattern;
    bool odd;
    int cropX, cropY;
    int phaseX, phaseY;
  } cases[] = {
      {2, false, 0, 0, 0, 1}, // RGGB: red in even columns of even rows
      {2, true, 0, 0, 0, 0},  // an odd first row turns the rows of the cell
      {2, false, 1, 0, 1, 1}, // a crop by one column turns the columns
      {1, false, 1, 1, 0, 1},
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    s.decodeMode = static_cast<uint16_t>(1 | DsModeBayer | (c.pattern << DsModePatternShift));
    RowDecoder d;
    d.Init(&s, c.cropX, c.cropY, c.odd);
    EXPECT_EQ(d.phaseX, c.phaseX) << c.pattern << c.odd << c.cropX;
    EXPECT_EQ(d.phaseY, c.phaseY) << c.pattern << c.odd << c.cropX;
    EXPECT_FALSE(d.mode & RdPlainRGB);
  }
  DecodeSettings s;
  // Value scale 2 together with the interpolation option: neither bit 0 nor RdRawDisabled may be
  // set.
  s.decodeMode = static_cast<uint16_t>(2 | DsModeBayer);
  s.options = static_cast<uint16_t>(s.options | DsOptModeFlag20);
  RowDecoder d;
  d.Init(&s, 0, 0, false);
  EXPECT_EQ(d.mode & 1, 0) << "16-bit input only for value scale 1";
  EXPECT_FALSE(d.mode & RdRawDisabled) << "interpolation option on";
  // The same settings and decoder again with both inputs reversed, option off and value scale 1,
  // so both bits have to come out set.
  s.options = static_cast<uint16_t>(s.options & ~DsOptModeFlag20);
  s.decodeMode = static_cast<uint16_t>(1 | DsModeBayer);
  d.Init(&s, 0, 0, false);
  EXPECT_EQ(d.mode & 1, 1);
  EXPECT_TRUE(d.mode & RdRawDisabled) << "without interpolation: simple mode";

  // Without settings there is no Bayer cell. The phase is then 255, outside the 0 and 1 of real
  // phases, and RdPlainRGB is set, which the Bayer cases above must not show.
  RowDecoder plain;
  plain.Init(nullptr, 0, 0, false);
  EXPECT_EQ(plain.phaseX, 255);
  EXPECT_TRUE(plain.mode & RdPlainRGB);
}

// The masks have one bit per control. The first two radio buttons are offered in each case here,
// which is the 3 in the radio masks; the arguments only add the others.
TEST(SaveChooserRules, EnableMasksAndFallbackSelection) {
  EXPECT_EQ(ChooserRadioMask(false, false, false), 3u);
  EXPECT_EQ(ChooserRadioMask(true, true, false), 3u | 4u | 8u);
  EXPECT_EQ(ChooserRadioMask(false, false, true), 3u | 16u);
  // Without the first argument no check box is offered, even with the second and third set.
  EXPECT_EQ(ChooserCheckMask(false, true, true, false), 0u);
  EXPECT_EQ(ChooserCheckMask(true, false, false, false),
            SaveCheckRaw | SaveCheckBayer | SaveCheckReload);
  EXPECT_EQ(ChooserCheckMask(true, true, true, false), 0x1Fu);
  // The fourth argument takes away the weights box alone and leaves the other four of 0x1F.
  EXPECT_EQ(ChooserCheckMask(true, true, true, true), 0x1Fu & ~SaveCheckWeights);
  // A wanted choice whose bit is missing is replaced: by the graphic when the mask has the bit of
  // value 4, as in 7, otherwise by the project, as with 3. A choice that is offered stays.
  EXPECT_EQ(ChooserSelection(SaveChoiceDark, 3u), SaveChoiceProject);
  EXPECT_EQ(ChooserSelection(SaveChoiceDark, 7u), SaveChoiceGraphic);
  EXPECT_EQ(ChooserSelection(SaveChoiceEdit, 3u), SaveChoiceEdit);
}

class ImageFilesTest : public ImageWindowTest {
protected:
  // Opens the file as the user does with Ctrl+O (command 18125, "Bilder auswählen"); false when
  // it did not load.
  bool OpenThroughDialog(BitmapView &v, const std::string &file) {
    // The prompts live for this one call, so the first record below can only come from this
    // opening. The answer has to be queued before SelectImages, which runs the dialog.
    uitest::Prompts prompts;
    prompts.AnswerOpenFile(Chosen(file));
    const bool shown = v.SelectImages();
    // ADD_FAILURE rather than an ASSERT, which cannot be used in a function that returns a value.
    // The test for an empty list comes first because it guards the access to the first record.
    if (prompts.Records().empty() || prompts.Records()[0].caption != "Bilder auswählen")
      ADD_FAILURE() << "no open dialog \"Bilder auswählen\"";
    return shown;
  }
  // A 7 x 5 picture written by ImageMagick with the options, opened as the user opens it.
  bool ConvertAndOpen(BitmapView &v, const std::string &file, const std::string &options) {
    // The options are joined directly to the quoted file name. They must therefore end in a space,
    // as "-depth 16 " does, or in a format prefix such as "png24:", which belongs to the name. If
    // convert fails, no dialog is opened.
    return Shell(std::string("convert -size 7x5 xc: ") + kColours + " " + options + "'" + file +
                 "'") &&
           OpenThroughDialog(v, file);
  }
  // The report's "Farbtiefe" line, empty when it has none.
  static std::string DepthLine(const std::string &report) {
    // The line runs from its label to the next carriage return, which is left out; in a last line
    // without one, substr stops at the end of the report.
    const size_t at = report.find("Farbtiefe:   \t");
    return at == std::string::npos ? "" : report.substr(at, report.find('\r', at) - at);
  }
};

TEST_F(ImageFilesTest, ImageMagickFilesOpenWithTheirPixels) {
  if (!Have("convert"))
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  // 8-bit files: the program keeps an 8-bit sample in the high byte (v x 256) where
  // ImageMagick widens it to v x 257, so these compare in 8 bits.
  struct Case {
    const char *name, *options;
    bool eightBit;
    // JPEG is lossy and decoders may round differently, so only that case allows a difference of
    // one step in 8 bits; the others must match exactly.
    int tolerance;
    const char *depth; // as the image report gives it
  } cases[] = {
      {"rgb8.png", "-depth 8 png24:", true, 0, "3 x 8 Bit"},
      {"rgb16.png", "-depth 16 png48:", false, 0, "3 x 16 Bit"},
      {"rgb16.tif", "-depth 16 ", false, 0, "3 x 16 Bit"},
      {"grey16.fits", "-colorspace gray -depth 16 ", false, 0, " x 16 Bit"},
      {"rgb.jpg", "-quality 95 ", true, 1, "3 x 8 Bit"},
  };
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  // All the files go through the same window, so a list of one entry after each opening also shows
  // that the new picture replaced the previous one instead of being added to it.
  for (const Case &c : cases) {
    const std::string file = s.File(c.name);
    ASSERT_TRUE(ConvertAndOpen(*v, file, c.options)) << c.name;
    EXPECT_EQ(v->List()->Size(), 1);
    EXPECT_EQ(v->List()->master, 0);
    const int worst = LargestDifference(*v, Reference(file), c.eightBit);
    // Checked apart from the tolerance, because the -1 for a missing image or a wrong size would
    // pass the upper limit.
    EXPECT_GE(worst, 0) << c.name;
    EXPECT_LE(worst, c.tolerance) << c.name;
    const std::string report = v->ImageReportText(true);
    // The file was written today: its date in the report is today's.
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%d.%m.%Y", std::localtime(&now));
    EXPECT_NE(report.find(std::string("Master-Frame:\t") + c.name + "  (" + today),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\nDatei-Pfad:\t" + s.dir.string()), std::string::npos) << report;
    const std::string depthLine = DepthLine(report);
    ASSERT_FALSE(depthLine.empty()) << report;
    EXPECT_NE(depthLine.find(c.depth), std::string::npos) << depthLine;
    EXPECT_EQ(depthLine.find("Bayer"), std::string::npos) << depthLine;
  }
}

// The report's depth line names floating-point samples (FITS BITPIX -32 and -64, TIFF sample
// format 3) by their positive width, and only those: 32-bit integers are not.
TEST_F(ImageFilesTest, ReportNamesFloatingPointSamples) {
  if (!Have("convert"))
    GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Scratch s;
  const std::string floating = "-define quantum:format=floating-point ";
  struct Case {
    const char *name;
    std::string options;
    const char *depth; // after the channel count
  } cases[] = {
      {"float32.fits", "-colorspace gray " + floating + "-depth 32 ", " x 32 Bit (floating point)"},
      {"float64.fits", "-colorspace gray " + floating + "-depth 64 ", " x 64 Bit (floating point)"},
      {"rgb32f.tif", floating + "-depth 32 -compress zip ", " x 32 Bit (floating point)"},
      {"rgb32.tif", "-depth 32 ", " x 32 Bit"},
      {"grey16.fits", "-colorspace gray -depth 16 ", " x 16 Bit"},
      {"rgb16.tif", "-depth 16 ", " x 16 Bit"},
  };
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  for (const Case &c : cases) {
    ASSERT_TRUE(ConvertAndOpen(*v, s.File(c.name), c.options)) << c.name;
    const std::string line = DepthLine(v->ImageReportText(true));
    const std::string head = "Farbtiefe:   \t";
    // Guards the accesses below: after the label there must be the digit of the channel count and
    // at least one more character.
    ASSERT_GT(line.size(), head.size() + 1) << c.name;
    EXPECT_TRUE(line[head.size()] == '1' || line[head.size()] == '3') << c.name << ": " << line;
    // Compared as a whole, not searched: " x 32 Bit" is also the beginning of the floating-point
    // text, so a search would accept an integer file wrongly named as floating point.
    EXPECT_EQ(line.substr(head.size() + 1), c.depth) << c.name;
  }
}

TEST_F(ImageFilesTest, PictureSavesPassTheToolsAndMatchTheDisplay) {
  if (!Have("convert") || !Have("identify"))
    GTEST_SKIP() << "ImageMagick (convert, identify) is not installed";
  Scratch s;
  const std::string source = s.File("source.png");
  ASSERT_TRUE(Shell("convert -size 40x30 xc: " + std::string(kColours) + " -depth 16 png48:'" +
                    source + "'"));
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  v->SetViewFlags(kViewFitWindow, true);
  ASSERT_TRUE(OpenThroughDialog(*v, source));
  PlainSettings(v->OwnSettings());
  // The settings were changed after the picture was opened, so it is drawn anew here, before it is
  // saved and its display is compared.
  v->RequestRedraw(true);
  Paint(*v);
  ASSERT_NE(v->DisplayDib(), nullptr);

  struct Case {
    const char *name;
    int filter; // the save dialog's type (1-based)
    const char *identified;
  } cases[] = {
      {"out16.png", 1, "40 30 16"},
      {"out8.png", 2, "40 30 8"},
      {"out16.tif", 4, "40 30 16"},
      {"out.fits", 6, "40 30 16"},
  };
  for (const Case &c : cases) {
    uitest::Prompts prompts;
    FileDialogResult answer = Chosen(s.File(c.name));
    // The type index decides the format, not the name: out16.png and out8.png have the same
    // extension and differ only by types 1 and 2, which must give 16 and 8 bits.
    answer.filterIndex = c.filter;
    prompts.AnswerSaveFile(answer);
    EXPECT_GT(v->SaveGraphic(0, 2), 0) << c.name;
    // The [0] limits identify to the first image of the file, and the format has no line break, so
    // the output can be compared as it is.
    EXPECT_EQ(Output("identify -format '%w %h %z' '" + s.File(c.name) + "[0]'"), c.identified)
        << c.name;
  }
  if (Have("fitsverify"))
    EXPECT_TRUE(Shell("fitsverify -q -e '" + s.File("out.fits") + "'"));
  else
    std::printf("fitsverify is not installed: the FITS check is left out\n");

  // The 8-bit picture holds exactly what the window shows.
  const ::Dib &dib = *v->DisplayDib();
  std::string ppm =
      "P6\n" + std::to_string(dib.width) + " " + std::to_string(dib.height) + "\n255\n";
  // PPM wants the top row first and red, green, blue; the bitmap keeps its rows from the bottom
  // and its bytes as blue, green, red. Hence the loop down from the last row and the order 2, 1,
  // 0.
  for (int y = dib.height - 1; y >= 0; --y)
    for (int x = 0; x < dib.width; ++x) {
      const uint8_t *p = dib.Row(y) + 3 * x;
      ppm += static_cast<char>(p[2]);
      ppm += static_cast<char>(p[1]);
      ppm += static_cast<char>(p[0]);
    }
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before compare reads it.
  std::ofstream(s.File("display.ppm"), std::ios::binary) << ppm;
  // The AE metric is the number of differing pixels, so "0" means equal pictures. compare writes
  // it to standard error, which Output sees only through the 2>&1; null: drops the difference
  // image.
  EXPECT_EQ(Output("compare -metric AE '" + s.File("display.ppm") + "' '" + s.File("out8.png") +
                   "' null: 2>&1"),
            "0");
}

TEST_F(ImageFilesTest, ReloadWithoutShownEntryOrActiveListDoesNothing) {
  BitmapView *v = OpenWith(RampImage(8, 6));
  ASSERT_NE(v, nullptr);
  // The entry names a file that does not exist. The reload has to answer false and leave the
  // picture from memory in place, still 8 pixels wide.
  v->List()->AppendEntry("/nowhere/missing.png");
  v->List()->master = 0;
  v->List()->active = 0;
  EXPECT_FALSE(v->ReloadImage(false));
  ASSERT_NE(v->CurrentImageConst(), nullptr);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(0), 8);
}

TEST_F(ImageFilesTest, UnreadableFileIsReportedWithItsName) {
  Scratch s;
  const std::string file = s.File("kaputt.png");
  // The length of 16 is given because the literal contains zero bytes, at which it would otherwise
  // end: 8 bytes of PNG signature, 4 of chunk length and the 4 letters IHDR. The header data that
  // should follow is replaced by text.
  std::ofstream(file, std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) << "abgebrochen";
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "kaputt.png");
  EXPECT_EQ(v->OpenImage(file.c_str()), -1);
  EXPECT_EQ(v->CurrentImageConst(), nullptr);
}

// A FIFO named to the window, by the user or by a script, is refused at once with what it is.
TEST_F(ImageFilesTest, AFifoIsRefusedWithWhatItIs) {
  Scratch s;
  const std::string fifo = s.File("rohr.fits");
  // Opening a FIFO for reading normally waits for a writer, and none comes here, so the window has
  // to recognise it before it opens it. The name ends in .fits, so the extension gives no hint.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  // One answer for each of the two ways in, OpenImage and OpenImageFiles; each must show its own
  // message.
  prompts.AnswerMessageBox(IDOK, "ist eine benannte Pipe (FIFO)");
  prompts.AnswerMessageBox(IDOK, "ist eine benannte Pipe (FIFO)");
  ::alarm(30); // ends the test program should an open block
  EXPECT_EQ(v->OpenImage(fifo.c_str()), -1);
  EXPECT_FALSE(v->OpenImageFiles(fifo.c_str(), 0, 0));
  ::alarm(0);
  EXPECT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(v->CurrentImageConst(), nullptr);
}

TEST_F(ImageFilesTest, ContainerWithoutEditsOpensItsFieldAsImage) {
  Scratch s;
  const std::string file = s.File("feld.xdf");
  const Arry field = RampImage(9, 4);
  ASSERT_EQ(SaveImageFile(ImgSaveXdf, file.c_str(), field, false, 85, 0, nullptr), nullptr);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts;
  prompts.AnswerOpenFile(Chosen(file));
  // A null name makes the window ask for the file itself, which uses up the queued answer. The
  // result 0 stands for a plain image; the container with edits in the next test gives 1.
  EXPECT_EQ(v->OpenImage(nullptr), 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  EXPECT_EQ(prompts.Records()[0].caption, "Bild öffnen");
  ASSERT_NE(v->CurrentImageConst(), nullptr);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(0), 9);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(1), 4);
  EXPECT_STREQ(v->List()->MasterFileName(), file.c_str());
}

TEST_F(ImageFilesTest, ContainerWithTwoEditsAsksWhichToLoad) {
  Scratch s;
  const std::string qim = s.File("zwei.qim");
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(qim.c_str(), 0, ""), nullptr);
    // The same window writes both edits, and only the description tells them apart afterwards.
    for (const char *d : {"erste", "zweite"}) {
      v->Description().Assign(d);
      ASSERT_EQ(v->WriteEdit(f, false), nullptr);
    }
    ASSERT_EQ(f.Close(true), nullptr);
  }
  // A second window reads the container: the first one still carries the description "zweite",
  // while in this one "erste" can only come from the file.
  BitmapView *w = OpenEmpty();
  ASSERT_NE(w, nullptr);
  std::string caption;
  DialogAnswer answer([&](HDialog &d, int) {
    caption = d.GetCaption();
    // The edits are numbered from 1, so "1" picks the first one written.
    uitest::Type(d, kInputEdit2Id, "1");
    uitest::Click(d, IDOK);
  });
  EXPECT_EQ(w->OpenImage(qim.c_str()), 1);
  EXPECT_EQ(caption, "Bildbearbeitungs-Auswahl");
  EXPECT_STREQ(w->Description().text, "erste");
}

TEST_F(ImageFilesTest, ListImageShownAsPreviewAndBackToTheMaster) {
  Scratch s;
  const std::string a = s.File("a.png"), b = s.File("b.png");
  // The two pictures differ in width, 40 against 36, so the width tells which one is shown. Their
  // heights of 30 and 21 are even and odd, which the check of the odd-row bit needs.
  ASSERT_EQ(SaveImageFile(ImgSavePng16, a.c_str(), RampImage(40, 30), false, 85, 0, nullptr),
            nullptr);
  ASSERT_EQ(SaveImageFile(ImgSavePng16, b.c_str(), RampImage(36, 21), false, 85, 0, nullptr),
            nullptr);
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  v->List()->AppendEntry(a.c_str());
  v->List()->AppendEntry(b.c_str());
  v->StartList();
  ASSERT_NE(v->CurrentImageConst(), nullptr);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(0), 40);
  EXPECT_FALSE(v->OwnSettings().decodeMode & DsModeOddRow);
  const std::string title = v->Frame()->GetCaption();

  // List indices count from 0 and the caption counts from 1, so entry 1 appears as "2:".
  ASSERT_TRUE(v->ShowListEntry(1, 0x20));
  EXPECT_EQ(v->ShownListIndex(), 1);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(0), 36);
  EXPECT_EQ(v->Frame()->GetCaption(), "2: b.png [Vorschau]");
  // Asking for the same image again does nothing without flag 0x10.
  EXPECT_FALSE(v->ShowListEntry(1, 0x20));

  // F5 reloads the shown list image; its odd height sets the odd-row bit.
  EXPECT_TRUE(v->ReloadImage(false));
  EXPECT_TRUE(v->OwnSettings().decodeMode & DsModeOddRow);

  ASSERT_TRUE(v->RestoreFromListEntry());
  EXPECT_EQ(v->ShownListIndex(), -1);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(0), 40);
  EXPECT_EQ(v->Frame()->GetCaption(), title);
  // With the master back in place, no list image is left to return from, so a second call answers
  // false.
  EXPECT_FALSE(v->RestoreFromListEntry());
  v->Frame()->StateQuery(0);
}

TEST_F(ImageFilesTest, SavedPictureIsReloadedAsTheNewImage) {
  Scratch s;
  BitmapView *v = OpenWith(RampImage(24, 16));
  ASSERT_NE(v, nullptr);
  v->SetImageHistory("Rampe (Dark)");
  const std::string out = s.File("ausgelagert.png");
  uitest::Prompts prompts;
  prompts.AnswerSaveFile(Chosen(out));
  // The reload flag makes the saved file the window's picture: the list, which was not filled
  // before, then holds that one file as its master.
  EXPECT_GT(v->SaveGraphic(SaveCheckRaw | SaveCheckWhole | SaveCheckReload, 2), 0);
  ASSERT_EQ(v->List()->Size(), 1);
  EXPECT_STREQ(v->List()->MasterFileName(), out.c_str());
  ASSERT_NE(v->CurrentImageConst(), nullptr);
  EXPECT_EQ(v->CurrentImageConst()->DimSize(0), 24);
  // The text can be a null pointer, from which no std::string may be built.
  const std::string history = v->History().text ? v->History().text : "";
  EXPECT_NE(history.find("\r\n\r\n - ausgelagert aus:\r\n\r\n"), std::string::npos) << history;
  EXPECT_NE(history.find("Rampe (Dark)"), std::string::npos) << history;
  v->Frame()->StateQuery(0);
}

// A processed picture is not proposed under the name of the frame it came from, where a save
// would replace the raw frame: the proposal carries a suffix and the type's extension.
TEST_F(ImageFilesTest, SaveAsNeverProposesTheSourceFramesOwnName) {
  Scratch s;
  BitmapView *v = OpenWith(RampImage(12, 8));
  ASSERT_NE(v, nullptr);
  BitmapView::ScriptSave request;
  request.options = 1;
  const std::string frame = s.File("light0.fits");
  ASSERT_GT(v->ScriptSaveImage(frame.c_str(), request), 0);
  // Taken after the frame has been written, so that a later change of the time can only come from
  // the save under test.
  const auto before = std::filesystem::last_write_time(frame);
  ASSERT_EQ(v->OpenImage(frame.c_str()), 0);
  uitest::Prompts prompts;
  // The dialog is cancelled: the test looks only at what it proposes, and SaveGraphic answers 0
  // because nothing was written.
  prompts.AnswerSaveFile(std::nullopt);
  EXPECT_EQ(v->SaveGraphic(SaveCheckRaw | SaveCheckWhole, 2), 0);
  ASSERT_EQ(prompts.Records().size(), 1u);
  const FileDialogSpec &shown = prompts.Records()[0].file;
  EXPECT_EQ(shown.filterIndex, 1); // PNG - 16-Bit
  EXPECT_EQ(std::filesystem::path(shown.initialName).filename(), "light0_bearbeitet.png")
      << shown.initialName;
  EXPECT_EQ(std::filesystem::last_write_time(frame), before);
  v->Frame()->StateQuery(0);
}

TEST_F(ImageFilesTest, ScriptSaveWritesWithoutAsking) {
  Scratch s;
  BitmapView *v = OpenWith(RampImage(12, 8));
  ASSERT_NE(v, nullptr);
  uitest::Prompts prompts; // any dialog would fail the test
  BitmapView::ScriptSave request;
  request.options = 1; // the image's own pixels
  const std::string out = s.File("skript.png");
  EXPECT_GT(v->ScriptSaveImage(out.c_str(), request), 0);
  EXPECT_TRUE(std::filesystem::exists(out));

  // The dark master goes to its own file, which it then names.
  CalibMaster &dark = v->Master(MasterDark);
  dark.image.Assign(RampImage(12, 8), Arry::CopyShare);
  // The request is used again with only the selector changed, which now points the save at the
  // dark master instead of the window's image.
  request.selector = 1;
  const std::string fits = s.File("dark.fits");
  EXPECT_GT(v->ScriptSaveImage(fits.c_str(), request), 0);
  EXPECT_TRUE(std::filesystem::exists(fits));
  EXPECT_STREQ(dark.fileName.text, fits.c_str());
  EXPECT_TRUE(prompts.Records().empty());
}

TEST_F(ImageFilesTest, ChooserWithoutDisplayOffersProjectAndEditAndSelectsProject) {
  BitmapView *v = OpenEmpty();
  ASSERT_NE(v, nullptr);
  // The remembered choice is one that cannot be offered without a display, so the chooser has to
  // fall back to the project, as ChooserSelection does for mask 3.
  v->SaveChooserOptions().radioIndex = SaveChoiceGraphic;
  std::vector<bool> enabled;
  int selected = -1;
  std::string caption;
  DialogAnswer answer([&](HDialog &d, int) {
    caption = d.GetCaption();
    for (int i = 0; i < 5; ++i) {
      Window *b = d.GetChild(kSaveChooserGroupId + 1 + i);
      // A button that is missing counts as not enabled, so the comparison with five values below
      // fails instead of the test crashing.
      enabled.push_back(b && b->IsEnabled());
      if (auto *button = dynamic_cast<Button *>(b); button && button->GetCheck() == BST_CHECKED)
        selected = i;
    }
    uitest::Click(d, IDCANCEL);
  });
  v->SaveChooser();
  EXPECT_EQ(caption, "Bild(er) speichern als:");
  EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(selected, SaveChoiceProject);
}

// By keys: the chooser opens on its choice, the arrows move the choice through the kinds it
// offers (round, past the greyed masters), Tab goes on to the first check box it offers and
// Shift+Tab back to the choice.
TEST_F(ImageFilesTest, ChooserKeysMoveTheChoiceAndTabStopsOnceInIt) {
  BitmapView *v = OpenWith(RampImage(64, 48));
  ASSERT_NE(v, nullptr);
  // The picture has to be painted first, because the chooser offers the graphic only with a
  // display.
  Paint(*v);
  v->SaveChooserOptions().radioIndex = SaveChoiceGraphic;
  std::vector<std::pair<int, int>> seen; // focus and choice (radio indices; else the id)
  DialogAnswer answer([&](HDialog &d, int) {
    auto note = [&] {
      // Lets the events of the last key take effect before focus and choice are read.
      uitest::Pump(5);
      const Window *f = Window::GetFocus();
      int focus = f ? f->GetId() : 0, choice = -1;
      // Turns the ids of the five radio buttons into 0 to 4, so that focus and choice can be
      // compared directly: the id kSaveChooserGroupId + 3 becomes 2. Other controls keep their id.
      if (focus > kSaveChooserGroupId && focus <= kSaveChooserGroupId + 5)
        focus -= kSaveChooserGroupId + 1;
      for (int i = 0; i < 5; ++i)
        if (IsDlgButtonChecked(d, kSaveChooserGroupId + 1 + i) == BST_CHECKED)
          choice = i;
      seen.emplace_back(focus, choice);
    };
    auto key = [&](int vk, std::initializer_list<int> held = {}) {
      uitest::TypeKey(vk, held);
      note();
    };
    // The state before the first key is noted too, so five keys give the six pairs expected below.
    note();
    // Down from the graphic goes round to the project, the first Up goes back to the graphic and
    // the second on to the edit.
    key(VK_DOWN);
    key(VK_UP);
    key(VK_UP);
    key(VK_TAB);
    key(VK_TAB, {VK_SHIFT});
    uitest::Click(d, IDCANCEL);
  });
  v->SaveChooser();
  const std::vector<std::pair<int, int>> expected = {
      {SaveChoiceGraphic, SaveChoiceGraphic},    {SaveChoiceProject, SaveChoiceProject},
      {SaveChoiceGraphic, SaveChoiceGraphic},    {SaveChoiceEdit, SaveChoiceEdit},
      {kSaveChooserCheckId + 2, SaveChoiceEdit}, {SaveChoiceEdit, SaveChoiceEdit}};
  EXPECT_EQ(seen, expected);
}

TEST_F(ImageFilesTest, DISABLED_PictureOfTheSaveChooser) {
  BitmapView *v = OpenWith(RampImage(64, 48));
  ASSERT_NE(v, nullptr);
  Paint(*v);
  v->SaveChooserOptions().radioIndex = SaveChoiceGraphic;
  const char *path = std::getenv("ORV_SAVE_CHOOSER_PNG");
  // Stays false when the chooser never appears, so the test then fails instead of passing without
  // a picture.
  bool written = false;
  DialogAnswer answer([&](HDialog &d, int) {
    uitest::Pump(20);
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    RenderWindow(d, dc);
    written = dc.SavePng(path ? path : "save_chooser.png");
    uitest::Click(d, IDCANCEL);
  });
  v->SaveChooser();
  EXPECT_TRUE(written);
}

} // namespace
