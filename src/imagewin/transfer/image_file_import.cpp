// One image of an image, multi-image or video file into data sets or a new image window (the
// client's file import).

#include "imagewin/transfer/image_file_import.h"

#include "app/client/brelix.h"
#include "app/client/import_request.h"
#include "base/array/arry.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_kind.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/transfer/res/import_format_resources.h"
#include "ui/dialog/auto_dialog.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// Shared by every std::exception the import catches, not just failed allocations.
constexpr const char *kNoMemory = "Die Bilddatei konnte nicht geladet werden: Zu wenig Speicher?";
constexpr const char *kNotLoaded = "Das Bild konnte nicht geladen werden!";
constexpr const char *kCancelled = "";

// The grey weights of the 8-bit values (0.299, 0.587, 0.114 / 256) and the mean's 1 / 768.
constexpr double kWeightRed = 0.00116796875;
constexpr double kWeightGreen = 0.002292879184406859;
constexpr double kWeightBlue = 0.0004453125;
// Three words of 65535 give 196605 * 0.001302083333, about 255.996, so the mean stays below 256
// and keeps its fraction.
constexpr double kMeanWeight = 0.001302083333;

// One value for the whole program, returned by reference so that ImportImageFile can store the
// user's choice in it. It starts as ImportRGB16.
int &RememberedFormat() {
  static int choice = ImportRGB16;
  return choice;
}

// An axis of n doubles 0, 1, ... n - 1, used as the pixel coordinates of the imported field.
Arry Counting(uint32_t n) {
  Arry a(ArrDouble, n);
  double *p = reinterpret_cast<double *>(a.Data());
  for (uint32_t i = 0; i < n; ++i)
    p[i] = i;
  return a;
}

// The frame to load: asked for multi-image files and videos of several key frames; -1 cancelled.
int ChooseFrame(platform::Window *owner, const char *name, int fileType) {
  std::vector<int32_t> keyFrames;
  const int n = CountFileImages(name, fileType, &keyFrames);
  // A count below -1 stands for several images and is negated for the question. An answer below 0
  // goes straight back, and the caller takes it as cancelled.
  if (n < -1) {
    return AskItemNumber(owner, 0, -n, "Welches Bild der Datei soll geladen werden?",
                         "Bild aus Datei laden:");
  }
  if (n >= 1 && keyFrames.size() > 1) {
    // The selectable frames start at keyFrames[1], so one entry is subtracted. With n = 5 and four
    // entries, count is 3 and answers 0-2 pick keyFrames[1] to keyFrames[3].
    const int count = std::min<int>(n, static_cast<int>(keyFrames.size()) - 1);
    const int k =
        AskItemNumber(owner, 0, count, "Welcher (Key-)Frame des Videos soll geladen werden?",
                      "Bild aus Video laden:");
    return k < 0 ? -1 : keyFrames[1 + k];
  }
  return 0;
}

} // namespace

// Works in place because a pixel of four 16-bit words and a double both take 8 bytes. The fourth
// word does not enter the result.
void ConvertImportedPixels(Arry &image, int format) {
  if (format == ImportRGB16 || !image.Data())
    return;
  Arr2DIter it;
  it.Init(&image);
  do {
    uint16_t w[4];
    std::memcpy(w, it.address, sizeof w);
    double v;
    // The words 0x1234, 0x5678, 0x9ABC become 18 + 256 * 86 + 65536 * 154 = 10114578.
    if (format == ImportPacked8)
      v = (w[0] >> 8) + 256.0 * (w[1] >> 8) + 65536.0 * (w[2] >> 8);
    else if (format == ImportWeightedGrey)
      v = kWeightRed * w[0] + kWeightGreen * w[1] + kWeightBlue * w[2];
    else
      v = (static_cast<double>(w[0]) + w[1] + w[2]) * kMeanWeight;
    std::memcpy(it.address, &v, sizeof v);
  } while (it.Next());
}

int ImportFormatPreset(int remembered, bool eightBitImage) {
  if (remembered == ImportPacked8 || remembered == ImportRGB16)
    return eightBitImage ? ImportPacked8 : ImportRGB16;
  // The grey formats and the new window do not depend on the depth and stay as remembered. A
  // number outside 0-4 falls back to ImportRGB16.
  return remembered >= 0 && remembered <= ImportNewWindow ? remembered : ImportRGB16;
}

// The radio index doubles as the ImportFormat value, so the order of the buttons must follow the
// enum.
int AskImportFormat(platform::Window *parent, int preset) {
  AutoOptions options;
  options.firstRadio = kImportFormatGroupId;
  options.radioCount = kImportFormatChoices;
  options.radioIndex = static_cast<int16_t>(preset);
  AutoDialog(parent, DialogInfo{0, RegisterImportFormatResources()}, options).RunModal();
  return options.result == 1 ? options.radioIndex : -1;
}

// Returns nullptr on success and a text otherwise, after the request was marked with Cancel() or
// Fail().
const char *Brelix::ImportImageFile(ImportRequest &request, uint32_t flags, int fileType,
                                    int32_t &windowsOpened) {
  const char *name = request.fileName;
  try {
    const int frame = ChooseFrame(this, name, fileType);
    if (frame < 0) {
      request.Cancel();
      return kCancelled;
    }
    const DecodeSettings settings;
    ImageFileIter it(&settings, nullptr);
    NewStr info;
    it.description = &info;
    LoadImageFile(it, name, frame, true, fileType);
    Arry *image = it.severity < 0 ? nullptr : it.GetArray();
    // A negative severity counts as failure even if some pixels were decoded. Past this test the
    // image is two-dimensional and has data.
    if (!image || image->Rank() != 2 || !image->Data()) {
      const char *other = OtherFileKindText(name); // a FIFO or a device is never read
      request.Fail(other ? other : it.HasMessage() ? it.error.text : kNotLoaded);
      return request.errorText->c_str();
    }
    // The description and the loader's message are shown together, and the import then goes on.
    if (!(flags & kImportNoInfo)) {
      std::string text = info.text ? info.text : "";
      if (it.HasMessage())
        text += (text.empty() ? "" : "\r\n") + std::string(it.error.text);
      if (!text.empty())
        FileWarningBox(this, name, text.c_str(), nullptr, 0);
    }
    // Two bits hold only 0-3, so ImportNewWindow can come from the dialog alone.
    int format = flags & 3;
    if (flags & kImportAskFormat) {
      const bool eightBit = it.bitsPerSample <= 8;
      format = AskImportFormat(this, ImportFormatPreset(RememberedFormat(), eightBit));
      if (format < 0) {
        request.Cancel();
        return kCancelled;
      }
      RememberedFormat() = format;
    }
    if (format == ImportNewWindow) {
      // The new window receives the file name, not the decoded pixels, so the source is released
      // before it opens.
      it.ReleaseSource();
      if (!NewImageWindow(*this, -1, name, false)) {
        request.Fail(kNotLoaded);
        return request.errorText->c_str();
      }
      ++windowsOpened;
      return nullptr;
    }
    d3DSet field;
    // The iterator's array is taken over before ReleaseSource(), and image is not used after that.
    field.Z.Assign(*image, 0);
    it.ReleaseSource();
    ConvertImportedPixels(field.Z, format);
    field.X = Counting(field.Z.DimSize(0));
    field.Y = Counting(field.Z.DimSize(1));
    field.noZ = 0;
    if (!ImportFieldAsDataSets(request, field, "Bitmap")) {
      // A refusal without a recorded error counts as cancelled, so the request is marked either
      // way before its text is read.
      if (!request.Failed())
        request.Cancel();
      return request.errorText->c_str();
    }
    return nullptr;
  } catch (const std::exception &) {
    request.Fail(kNoMemory);
    return kNoMemory;
  }
}
