// The video menu driven through the window with fake capture devices and a fake parallel port:
// the no-device box (also on this machine's own V4L2), the driver choice, the preview, frames
// of every pixel size taken as the image, the device's controls and the exposure pulses. The
// picture checks write ORV_CAPTURE_PNG_<name>.png (default capture_<name>.png): run with
// --gtest_also_run_disabled_tests under xvfb-run.

#include "imagewin/view/image_window_fixture.h"
#include "platform/command_enabler.h"
#include "platform/video_capture.h"
#include "ui/dialog/res/auto_resources.h"

#include <cstdlib>

namespace {

using namespace imagewintest;

// The tests run the video commands of the image window against fakes that stand in for capture
// devices and the parallel port. One system object holds what the fakes deliver and records what
// the window does to them; devices and ports keep only a reference to it, so the records outlive
// them. A test fills in drivers, frame and controls first, then runs a command with its dialog
// answers ready, and last compares the records with the window's state. Pixel conversion is tested
// by handing frames straight to the window.
struct FakeSystem;

// Keeps no state of its own: format, frames and controls are read from the shared system at each
// call, so a test can change them while the device is connected.
struct FakeDevice : CaptureDevice {
  explicit FakeDevice(FakeSystem &s);
  const CaptureFrame &Format() const override;
  bool Start() override { return true; }
  void Stop() override {}
  bool Read(CaptureFrame &frame) override;
  std::vector<CaptureControl> Controls() override;
  bool SetControl(uint32_t id, int32_t value) override;
  FakeSystem &system;
};

// The destructor clears portOpen, which is how a test sees that the window has let go of the port.
struct FakePort : ParallelPort {
  explicit FakePort(FakeSystem &s) : system(s) {}
  ~FakePort() override;
  bool ReadData(uint8_t &value) override;
  bool WriteData(uint8_t value) override;
  FakeSystem &system;
};

struct FakeSystem : CaptureBackend {
  std::vector<CaptureDriver> drivers;
  CaptureFrame frame;
  // Stays -1 until Connect is called, so an index of 0 can be told from no connection.
  int connected = -1, reads = 0;
  std::vector<CaptureControl> controls;
  std::vector<std::pair<uint32_t, int32_t>> set;
  bool portOpens = true, portReads = true, portOpen = false;
  // The lowest line D0 starts set and the upper four lines are set as well, so clearing D0 alone
  // shows up as 0xF0.
  uint8_t latch = 0xF1;
  std::vector<uint8_t> writes;

  std::vector<CaptureDriver> Drivers() override { return drivers; }
  std::unique_ptr<CaptureDevice> Connect(int index) override {
    // Records the driver's own index as the window passes it, without checking it against the
    // list.
    connected = index;
    return std::make_unique<FakeDevice>(*this);
  }
  std::unique_ptr<ParallelPort> OpenPort() override {
    // A null port stands for a port that cannot be opened.
    if (!portOpens)
      return nullptr;
    portOpen = true;
    return std::make_unique<FakePort>(*this);
  }
};

FakeDevice::FakeDevice(FakeSystem &s) : system(s) {}
const CaptureFrame &FakeDevice::Format() const { return system.frame; }
bool FakeDevice::Read(CaptureFrame &frame) {
  // Counts the reads, so a test can prove that the preview really fetched frames.
  ++system.reads;
  frame = system.frame;
  return true;
}
std::vector<CaptureControl> FakeDevice::Controls() { return system.controls; }
bool FakeDevice::SetControl(uint32_t id, int32_t value) {
  system.set.emplace_back(id, value);
  return true;
}
FakePort::~FakePort() { system.portOpen = false; }
bool FakePort::ReadData(uint8_t &value) {
  // The value is delivered even when the read is reported as failed; the window has to go by the
  // return value.
  value = system.latch;
  return system.portReads;
}
bool FakePort::WriteData(uint8_t value) {
  // The next read gives back the last value written, as the window needs for changing one line and
  // keeping the others.
  system.latch = value;
  system.writes.push_back(value);
  return true;
}

// A 4 x 2 frame of one pixel repeated.
CaptureFrame Frame(uint32_t fourcc, std::vector<uint8_t> pixel) {
  CaptureFrame f;
  f.width = 4;
  f.height = 2;
  f.fourcc = fourcc;
  // Eight copies fill 4 x 2 pixels without padding at the row ends, so the data length is eight
  // times the length of the pixel given.
  for (int i = 0; i < 8; ++i)
    f.data.insert(f.data.end(), pixel.begin(), pixel.end());
  return f;
}

dRGB16 FirstPixel(BitmapView &v) {
  Arr2DIter it;
  it.Init(v.CurrentImage());
  return dRGB16::Load(it.Seek(0, 0));
}

class CaptureWindowTest : public ImageWindowTest {
protected:
  // Opens a 6 x 5 image and gives the window the fake backend. The image's size differs from the 4
  // x 2 frames, so a size check tells whether a frame has arrived.
  BitmapView *Open() {
    BitmapView *v = OpenWith(RampImage(6, 5));
    if (v)
      v->SetCaptureBackend(&fake);
    return v;
  }
  void TearDown() override { ImageWindowTest::TearDown(); }
  // The window holds a pointer to this object, and devices and ports hold references, so it must
  // outlive them. gtest calls TearDown before it destroys the members.
  FakeSystem fake;
};

} // namespace

TEST_F(CaptureWindowTest, WithoutDevicesTheBoxSaysSo) {
  // The first round asks the real system, so the test only makes sense on a machine without a
  // device.
  if (!SystemCaptureBackend().Drivers().empty())
    GTEST_SKIP() << "this machine has a capture device";
  uitest::Prompts prompts;
  // Opened without the helper, so the window keeps the system's own backend for the first round.
  BitmapView *v = OpenWith(RampImage(6, 5));
  ASSERT_NE(v, nullptr);
  // The system's own devices first, then the fake without drivers.
  for (int round = 0; round < 2; ++round) {
    prompts.AnswerMessageBox(IDOK, "Kann keine Video-Quelle finden!");
    // The preview command and the grab command must both end in the same box and leave no driver
    // chosen.
    v->RunCommand(round ? 18107 : 18101);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    EXPECT_FALSE(v->Capturing());
    EXPECT_LT(v->CaptureDriverIndex(), 0);
    v->SetCaptureBackend(&fake);
  }
}

TEST_F(CaptureWindowTest, ChoosesTheNthAnsweringDriver) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  // The indices have gaps, as drivers that do not answer are missing from the list. Kamera B is
  // second in the list and has index 2.
  fake.drivers = {{0, "Kamera A", "uvcvideo"}, {2, "Kamera B", "uvcvideo"}, {5, "Grabber", "bttv"}};
  fake.frame = Frame(kFourCCBgr24, {1, 2, 3});
  {
    DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Video-Treiber auswählen", {{1276, "2"}}, {}}});
    v->RunCommand(18101);
  }
  EXPECT_EQ(fake.connected, 2);
  EXPECT_EQ(v->CaptureDriverIndex(), 2);
  ASSERT_TRUE(v->Capturing());
  // The image report names the source first.
  EXPECT_EQ(v->ImageReportText(true).rfind("Live-Capture:\tKamera B (uvcvideo)\r\nMaster-Frame:\t", 0),
            0u);
  // The preview shows the device's frames in the window.
  ASSERT_NE(v->DisplayDib(), nullptr);
  // The frame is 4 wide and the opened image 6, so this picture comes from the device.
  EXPECT_EQ(v->DisplayDib()->width, 4);
  EXPECT_GT(fake.reads, 0);
  // The same command switches the preview off again. The driver stays chosen until 18103 drops it.
  v->RunCommand(18101);
  EXPECT_FALSE(v->Capturing());
  v->RunCommand(18103);
  EXPECT_LT(v->CaptureDriverIndex(), 0);

  // The preview rate: 7 frames per second is a frame every 142 ms.
  DialogAnswer rate(
      std::vector<uitest::DialogStep>{{"Bildwiederholrate einstellen", {{1276, "7"}}, {}}});
  v->RunCommand(18104);
  // 1000 / 7 is 142.86; the fraction is cut, not rounded.
  EXPECT_EQ(v->CapturePreviewPeriod(), 142);
}

TEST_F(CaptureWindowTest, SubFieldCommandsRestWhileTheVideoRuns) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  SubField area;
  area.Reset();
  area.axis[0] = {1, 3};
  area.axis[1] = {1, 3};
  v->DefineSubField(0, area, false);
  // Asks for the state anew at each call, since it changes as the video starts and stops.
  const auto enabled = [&](int id) {
    CommandEnabler e(id);
    v->SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&e));
    return e.IsEnabled();
  };
  EXPECT_TRUE(enabled(kCmToggleSubFieldMarks));
  EXPECT_TRUE(enabled(kCmShowSubField1));
  // With two drivers the command asks which one to take; with a single driver, as in the grab
  // test, it goes ahead without a dialog.
  fake.drivers = {{0, "Kamera A", "uvcvideo"}, {2, "Kamera B", "uvcvideo"}};
  fake.frame = Frame(kFourCCBgr24, {1, 2, 3});
  {
    DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Video-Treiber auswählen", {{1276, "2"}}, {}}});
    v->RunCommand(18101);
  }
  ASSERT_TRUE(v->Capturing());
  EXPECT_FALSE(enabled(kCmToggleSubFieldMarks));
  EXPECT_FALSE(enabled(kCmShowSubField1));
  v->RunCommand(18101);
  EXPECT_TRUE(enabled(kCmShowSubField1));
}

TEST_F(CaptureWindowTest, FramesOfEveryPixelSizeBecomeTheImage) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  struct Case {
    const char *what;
    CaptureFrame frame;
    // The 8-bit colours end up in the high byte of each word. Pure red in 5-5-5 is the
    // little-endian word 0x7C00: red 31, times 8 gives 248. In the 3 and 4 byte formats blue comes
    // first, so the third byte is red. In YUYV both colour differences are the neutral 128, so all
    // three colours equal the brightness 90.
    uint16_t r, g, b;
  } cases[] = {
      {"5-5-5 pure red", Frame(kFourCCRgb555, {0x00, 0x7C}), 248 << 8, 0, 0},
      {"3 bytes", Frame(kFourCCBgr24, {10, 20, 30}), 30 << 8, 20 << 8, 10 << 8},
      {"4 bytes", Frame(kFourCCBgr32, {10, 20, 30, 0}), 30 << 8, 20 << 8, 10 << 8},
      {"YUYV through the converter", Frame(kFourCCYuyv, {90, 128, 90, 128}), 90 << 8, 90 << 8,
       90 << 8},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(v->OnCaptureFrame(c.frame)) << c.what;
    ASSERT_NE(v->CurrentImage(), nullptr);
    EXPECT_EQ(v->CurrentImage()->DimSize(0), 4u) << c.what;
    const dRGB16 p = FirstPixel(*v);
    EXPECT_EQ(p.w[0], c.r) << c.what;
    EXPECT_EQ(p.w[1], c.g) << c.what;
    EXPECT_EQ(p.w[2], c.b) << c.what;
  }
  EXPECT_NE(std::string(v->History().text ? v->History().text : "").find("(Bildeinzug)"),
            std::string::npos);

  // A frame that cannot be converted leaves the image as it was.
  CaptureFrame bytes = Frame(kFourCCBgr24, {7});
  EXPECT_FALSE(v->OnCaptureFrame(bytes));
  // 90 is the red of the last case above, which shows that the refused frame changed nothing.
  EXPECT_EQ(FirstPixel(*v).w[0], 90 << 8);
  prompts.AnswerMessageBox(IDOK, "Kann keinen QQQQ Dekoder für den Bildeinzug finden!");
  EXPECT_FALSE(v->OnCaptureFrame(Frame(MakeFourCC('Q', 'Q', 'Q', 'Q'), {1, 2})));
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(FirstPixel(*v).w[0], 90 << 8);
}

TEST_F(CaptureWindowTest, GrabTakesAFrameAfterTheDelay) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  fake.drivers = {{3, "Kamera", "uvcvideo"}};
  fake.frame = Frame(kFourCCBgr24, {0, 0, 200});
  v->RunCommand(18107);
  EXPECT_TRUE(v->Capturing());
  // The grab runs by itself from the message loop and ends the capture once the frame is taken;
  // the limit of 5 seconds keeps a failure from hanging the test.
  ASSERT_TRUE(uitest::PumpUntil([&] { return !v->Capturing(); }, 5000));
  EXPECT_EQ(FirstPixel(*v).w[0], 200 << 8);
  EXPECT_EQ(v->CurrentImage()->DimSize(1), 2u);
}

TEST_F(CaptureWindowTest, DeviceControlsAreSet) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  fake.drivers = {{0, "Kamera", "uvcvideo"}};
  fake.frame = Frame(kFourCCBgr24, {1, 2, 3});
  fake.controls = {{0x980900, "Helligkeit", CaptureControl::Integer, 0, 255, 1, 128, 128},
                   {0x98090c, "Weißabgleich automatisch", CaptureControl::Boolean, 0, 1, 1, 1, 1}};
  // Dialog items are numbered by the control's place in the list: the first control is the edit
  // field at offset 0, the second the check box at offset 1.
  DialogAnswer answer(std::vector<uitest::DialogStep>{
      {"Video-Quelle: Kamera (uvcvideo)", {{kAutoEditId, "200"}}, {{kAutoCheckId + 1, false}}}});
  v->RunCommand(18105);
  // One call per control, in list order; the cleared box arrives as 0.
  ASSERT_EQ(fake.set.size(), 2u);
  EXPECT_EQ(fake.set[0], (std::pair<uint32_t, int32_t>{0x980900, 200}));
  EXPECT_EQ(fake.set[1], (std::pair<uint32_t, int32_t>{0x98090c, 0}));
}

TEST_F(CaptureWindowTest, ExposurePulsesTheDataLine) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  // Each call answers one exposure dialog; the answer ends with the call, so the next one can type
  // another time.
  const auto exposure = [&](const char *seconds) {
    DialogAnswer answer(
        std::vector<uitest::DialogStep>{{"Langzeit-Belichtung via LPT:", {{1276, seconds}}, {}}});
    v->RunCommand(18106);
  };
  exposure("30");
  ASSERT_TRUE(fake.portOpen);
  EXPECT_EQ(fake.writes, (std::vector<uint8_t>{0xF0})) << "D0 cleared at the start";
  // Every period: one pulse on D0, the other lines as they were.
  v->SendMessage(WM_TIMER, 3, 0);
  v->SendMessage(WM_TIMER, 3, 0);
  EXPECT_EQ(fake.writes, (std::vector<uint8_t>{0xF0, 0xF1, 0xF0, 0xF1, 0xF0}));
  exposure("0");
  EXPECT_FALSE(fake.portOpen) << "0 stops the exposure and closes the port";

  fake.portOpens = false;
  prompts.AnswerMessageBox(IDOK, "Zugriff auf den Parallelport nicht möglich!\n (Ist Porttalk "
                                 "installiert?)");
  exposure("10");
  fake.portOpens = true;
  // Now the port opens but cannot be read. After the box the window must close it again, which
  // portOpen shows.
  fake.portReads = false;
  prompts.AnswerMessageBox(IDOK, "Lesen und Schreiben des Parallelport ist fehlgeschlagen!");
  exposure("10");
  EXPECT_FALSE(fake.portOpen);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

TEST_F(CaptureWindowTest, DISABLED_WritesTheCaptureDialogs) {
  uitest::Prompts prompts;
  BitmapView *v = Open();
  ASSERT_NE(v, nullptr);
  // A single driver is taken without asking, so the first dialog to appear is the one to be
  // written.
  fake.drivers = {{0, "Kamera", "uvcvideo"}};
  fake.frame = Frame(kFourCCBgr24, {1, 2, 3});
  fake.controls = {{1, "Helligkeit", CaptureControl::Integer, 0, 255, 1, 128, 128},
                   {2, "Kontrast", CaptureControl::Integer, 0, 255, 1, 32, 32},
                   {3, "Sättigung", CaptureControl::Integer, 0, 255, 1, 64, 64},
                   {4, "Weißabgleich automatisch", CaptureControl::Boolean, 0, 1, 1, 1, 1},
                   {5, "Belichtung (absolut)", CaptureControl::Integer, 3, 2047, 1, 250, 250}};
  WriteCommandDialogs(*v, "ORV_CAPTURE_PNG", "capture",
                      {{18105, "controls"}, {18104, "rate"}, {18106, "exposure"}});
}
