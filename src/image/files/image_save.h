#pragma once
// The single door through which images leave the program as files: the choice of the file type
// by the save dialog and the extension, the target name, rendering of the displayed image when
// no finished image is given, the format writers and the error report.

#include "image/pixels/dib.h"

#include <cstdint>
#include <memory>
#include <string>

class Arry;
class FName;
struct HiResBuffer;
namespace platform {
class Window;
}

enum ImageSaveFormat : int {
  ImgSavePng16 = 1,
  ImgSavePng8 = 2,
  ImgSaveJpeg = 3,
  ImgSaveTiff16 = 4,
  ImgSaveTiff8 = 5,
  ImgSaveFits = 6,
  ImgSaveBmp = 7,
  ImgSaveXdf = 8,
};

// Save request flags (word 1) and depth (word 2).
enum : uint32_t {
  SaveReqBayer = 0x01, // bits 8-9: the BayerCode
  SaveReqAlpha = 0x10,
  SaveReqGrey = 0x20,
};
struct ImageSaveRequest {
  int32_t preselection = 0;
  uint32_t flags = 0;
  uint32_t depth = 0; // low 3 bits 1: 8 bits per channel
  // 1: a FITS file stores the top row first and says so (as the image's file did), 0: the
  // bottom row first, -1: as the host's image came.
  int32_t rowsTopDown = -1;
};

// Filters, titles and extension lists of the three save dialogs.
extern const char *const kSaveImageFilter;
extern const char *const kStackExportFilter;
extern const char *const kWeightsExportFilter;
extern const char *const kSaveImageTitle;
extern const char *const kStackExportTitle;
extern const char *const kWeightsExportTitle;
extern const char *const kSaveImageExtensions[8];
extern const char *const kStackExportExtensions[4];
extern const char *const kWeightsExportExtensions[4];

// No dialog, no rendering: null or a German message. rowsTopDown: a FITS file stores the top row
// first and says so (ROWORDER).
const char *SaveImageFile(int type, const char *name, const Arry &image, bool alpha, int quality,
                          int colourMode, const char *text, bool rowsTopDown = false);

// What the image window offers the save steps.
class ImageSaveHost {
public:
  virtual ~ImageSaveHost() = default;
  virtual platform::Window *Owner() { return nullptr; }
  virtual bool HasDisplayedImage() const = 0;
  // The displayed image rendered into a new dRGB16 image (render flag 4 keeps the mosaic);
  // null on failure.
  virtual std::unique_ptr<Arry> RenderImage(int renderFlags) = 0;
  // The displayed image as a 24-bit bitmap; null on failure.
  virtual std::unique_ptr<Dib> RenderDisplayDib(int renderFlags) = 0;
  virtual int JpegQuality() const { return 85; } // the window's "JPGQuality"
  virtual const char *InformationText() const { return nullptr; }
  // The image came from a FITS file that stored its top row first.
  virtual bool RowsTopDown() const { return false; }
  // The window's image-error box (caught exceptions).
  virtual void ImageErrorBox(const char *text);
};

// The working image of a stack export.
class StackExportSource {
public:
  virtual ~StackExportSource() = default;
  virtual const HiResBuffer &Buffer() const = 0;
  virtual void Normalise(double zeroOffset, double factor) = 0;
  virtual void Scale(double factor) = 0;
  // A new dRGB16 image of the working image under zero offset and factor.
  virtual std::unique_ptr<Arry> StoreScaled(double zeroOffset, double factor) = 0;
};

// 1-based position in the extension list, 0 when cancelled. chosenFilter (may be null) gets
// the filter the user picked.
int AskImageFileType(ImageSaveHost &host, FName &name, int preselection, const char *title,
                     const char *filter, const char *const *extensions, int count,
                     int *chosenFilter = nullptr);
int AskImageSaveName(ImageSaveHost &host, FName &name, int preselection, const char *title,
                     const ImageSaveRequest *request = nullptr);

int SaveImageAs(ImageSaveHost &host, FName &name, const ImageSaveRequest *request,
                const Arry *image, const char *text);
int SavePng(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool sixteenBit,
            bool alpha, bool mono);
int SaveTiff(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool sixteenBit,
             bool alpha, bool mono, const char *text);
// rowsTopDown as ImageSaveRequest has it.
int SaveFits(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool alpha,
             int colourMode, const char *text, int rowsTopDown = -1);
int SaveXdf(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool alpha);
int ExportStack(ImageSaveHost &host, FName &name, int preselection, bool weightsAsAlpha,
                StackExportSource &work, double zeroOffset, double factor, const char *text);
int ExportWithWeights(ImageSaveHost &host, FName &name, int preselection, const Arry *image,
                      const char *text);

// "%s :\n\n%s" with the file name, caption "Fehler:".
void FileErrorMessage(ImageSaveHost &host, const FName &name, const char *text);
