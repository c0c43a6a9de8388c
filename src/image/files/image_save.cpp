/*
 * Turns an image, or the picture a host displays, into a file on disk. The interactive paths first
 * let AskImageFileType settle the format from the typed extension or the chosen filter, then
 * obtain the pixels, have ResolveName fix the final name and hand a format writer to WriteThrough,
 * which reports failure as a text. SaveImageFile skips dialog, rendering and numbering and returns
 * that text to its caller, while the other save paths show it through the host and return 0. A
 * nonzero result of these paths follows the bytes per channel written: 1, 2 or 4. Rendered images
 * are owned by the saving function and must outlive the writer call.
 */
#include "image/files/image_save.h"

#include "base/array/arry.h"
#include "base/datafile/file_handles.h"
#include "image/files/bmp_file.h"
#include "image/files/image_file_links.h"
#include "image/files/image_file_texts.h"
#include "image/files/image_writers.h"
#include "image/files/xdf_image.h"
#include "image/pixels/image_iters.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "ui/files/fname.h"
#include "ui/files/fname_counter.h"

#include <algorithm>
#include <functional>
#include <new>
#include <strings.h>

// The order is binding: entries 1 to 8 correspond to the ImageSaveFormat values and to
// kSaveImageExtensions. The last two entries, for image files and all files, lie beyond that list
// and so do not determine a type.
const char *const kSaveImageFilter =
    "PNG - 16-Bit Farbtiefe (*.png)|*.png|PNG - 8-Bit Farbtiefe (*.png)|*.png|JPG - JPEG "
    "komprimiert (*.jpg)|*.jpg|TIFF - 16-Bit Farbtiefe (*.tif, *.tiff)|*.tif;*.tiff|TIFF - 8-Bit "
    "Farbtiefe (*.tif)|*.tif|FITS - FITS Datei (16 Bit) (*.fits, *.fit "
    "*.fts)|*.fits;*.fit;*.fts|BMP - Windows Bitmap (*.bmp)|*.bmp|XDF - Brelix Datenfeld "
    "(*.xdf)|*.xdf|Bilddateien (*.bmp, *.png, *.jpg, *.tif, *.fits, *.mlv, "
    "*.avi)|*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.fits;*.fit;*.fts;*.avi;*.mlv|Alle Dateien "
    "(*.*)|*.*|";
// Entries 1 to 4 match kStackExportExtensions, whose numbering is its own: 1 is TIFF here, not
// PNG. ExportStack branches on these positions.
const char *const kStackExportFilter =
    "TIFF - 32-Bit Farbtiefe (*.tif, *.tiff)|*.tif;*.tiff|FITS - 32-Bit Farbtiefe (*.fits, *.fit "
    "*.fts)|*.fits;*.fit;*.fts|PNG - 16-Bit Farbtiefe (*.png)|*.png|XDF - Brelix/Orvalis "
    "Datenfeld (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";
// Entries 1 to 4 match kWeightsExportExtensions and the cases in ExportWithWeights; a change of
// order has to be made in all three.
const char *const kWeightsExportFilter =
    "PNG - 16 Bit Farbtiefe (*.png)|*.png|TIFF - 16 Bit Farbtiefe (*.tif, "
    "*.tiff)|*.tif;*.tiff|FITS - 16 Bit Farbtiefe (*.fits, *.fit *.fts)|*.fits;*.fit;*.fts|XDF - "
    "Brelix Datenfeld (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";
const char *const kSaveImageTitle = "Bild speichern als ...";
const char *const kStackExportTitle = "Bilder-Stack exportieren:";
const char *const kWeightsExportTitle = "Bild mit Pixel-Gewichten als Alpha-Layer exportieren:";
// "png" and "tif" appear twice because each has a 16-bit and an 8-bit entry. A search by extension
// finds the 16-bit one first, and AskImageSaveName corrects that by the chosen filter.
const char *const kSaveImageExtensions[8] = {"png", "png",  "jpg", "tif",
                                             "tif", "fits", "bmp", "xdf"};
const char *const kStackExportExtensions[4] = {"tif", "fits", "png", "xdf"};
const char *const kWeightsExportExtensions[4] = {"png", "tif", "fits", "xdf"};

namespace {

constexpr int kSaveModes[4] = {6, 1, 7, 5};
constexpr const char *kErrorCaption = "Fehler:";

// The preselection is clamped to the table, so -1 gives the first mode, 6, and 9 gives the last,
// 5.
int SaveModeOf(int preselection) { return kSaveModes[std::clamp(preselection, 0, 3)]; }

// A null or empty text shows no box, so callers can pass on a result without testing it.
void ErrorBox(ImageSaveHost &host, const char *text) {
  if (text && *text)
    platform::GetPrompter().MessageBox(host.Owner(), text, kErrorCaption,
                                       platform::MB_OK | platform::MB_ICONERROR);
}

// The comparison ignores case and accepts the other spellings that the filters list: "FTS" and
// "fit" match the entry "fits", "tiff" matches "tif". It works in one direction only, so the entry
// must be the spelling used in the extension lists.
bool SameExtension(const char *given, const char *entry) {
  if (strcasecmp(given, entry) == 0)
    return true;
  if (strcmp(entry, "fits") == 0)
    return strcasecmp(given, "fit") == 0 || strcasecmp(given, "fts") == 0;
  if (strcmp(entry, "tif") == 0)
    return strcasecmp(given, "tiff") == 0;
  return false;
}

// The target name of a single save: numbered on when the save mode says so; false after a
// message was shown (or the user cancelled).
bool ResolveName(ImageSaveHost &host, FName &name) {
  name.SetOwner(host.Owner());
  FNameCounter counter;
  counter.Init(name, 3);
  // Null means that the name can be used. An empty text ends the save without a box, because
  // FileErrorMessage ignores it.
  const char *message = counter.Next();
  if (!message)
    return true;
  FileErrorMessage(host, name, message);
  return false;
}

// Writes through the writer, which makes its file under the name it is given; the file of the
// name is replaced only by a complete file.
const char *WriteThrough(const FName &name,
                         const std::function<const char *(const char *)> &writer) {
  return name.WriteFile(writer, kImgTextWriteError);
}

// The image to write: the given one, or the displayed image rendered (kept in holder).
const Arry *ImageOrRendered(ImageSaveHost &host, const Arry *image, int renderFlags,
                            std::unique_ptr<Arry> &holder) {
  // A given image is returned as it is and holder stays empty. Otherwise the result points into
  // holder, so the caller has to keep holder until the writing is done.
  if (image)
    return image;
  holder = host.RenderImage(renderFlags);
  if (!holder)
    ErrorBox(host, kImgTextRenderError);
  return holder.get();
}

// The bitmap writer needs 24-bit data, so the image is converted first. A text returned by
// WriteDibFile is replaced by the general write error.
const char *WriteDibOfImage(const char *name, const Arry &image) {
  std::unique_ptr<Dib> dib;
  if (!RGB16ToDib24(dib, image) || !dib)
    return kImgTextWriteError;
  return WriteDibFile(name, *dib) ? kImgTextWriteError : nullptr;
}

const char *WriteJpegOfImage(const char *name, const Arry &image, int quality) {
  dRGB16ImageIter iter;
  iter.Init(&image);
  return WriteJpeg(name, iter, quality);
}

} // namespace

void ImageSaveHost::ImageErrorBox(const char *text) {
  // Unlike ErrorBox, a null text still shows a box here, with the out-of-memory message.
  platform::GetPrompter().MessageBox(Owner(), text ? text : kImgTextNoMemory, kErrorCaption,
                                     platform::MB_OK | platform::MB_ICONERROR);
}

// Puts the file name in front, for example "a.png :", then an empty line and the text. Without a
// text nothing is shown, which keeps a cancelled save silent.
void FileErrorMessage(ImageSaveHost &host, const FName &name, const char *text) {
  if (!text || !*text)
    return;
  const std::string message = std::string(name.Text()) + " :\n\n" + text;
  ErrorBox(host, message.c_str());
}

const char *SaveImageFile(int type, const char *name, const Arry &image, bool alpha, int quality,
                          int colourMode, const char *text, bool rowsTopDown) {
  try {
    FName target;
    target.Set(name, 0);
    // The inner target is the name that WriteFile hands to the writer and hides the outer FName;
    // writing to the outer name instead would bypass the replacement by a complete file.
    return WriteThrough(target, [&](const char *target) -> const char * {
      switch (type) {
      case ImgSavePng16:
      case ImgSavePng8:
        // PNG and TIFF only ask whether colourMode is nonzero, which means mono; FITS receives the
        // whole value because it carries the Bayer code too.
        return WritePng(target, image, type == ImgSavePng16, alpha, colourMode != 0);
      case ImgSaveTiff16:
      case ImgSaveTiff8:
        return WriteTiffImage(target, image, type == ImgSaveTiff16, alpha, colourMode != 0, text);
      case ImgSaveFits:
        return WriteFitsImage(target, image, alpha, colourMode, text, rowsTopDown);
      case ImgSaveXdf:
        return WriteXdfImage(target, image, alpha, text);
      case ImgSaveJpeg:
        return WriteJpegOfImage(target, image, quality);
      // BMP has no case of its own, so an unknown type is written as a bitmap as well.
      default:
        return WriteDibOfImage(target, image);
      }
    });
  } catch (...) {
    // The exception ends here as a text, so a caller has only the returned pointer to check.
    return kImgTextSaveNoMemory;
  }
}

int AskImageFileType(ImageSaveHost &host, FName &name, int preselection, const char *title,
                     const char *filter, const char *const *extensions, int count,
                     int *chosenFilter) {
  name.SetFilter(filter);
  name.SetOwner(host.Owner());
  // The dialog returns until the name yields a type or the user cancels. A typed extension
  // outranks the filter: "a.tiff" with the BMP filter gives 4 from kSaveImageExtensions.
  for (;;) {
    const int asked = name.AskSaveName(SaveModeOf(preselection), title);
    name.SetExternal(nullptr);
    if (!asked)
      return 0;
    const int chosen = name.FilterIndex();
    // Stored before the extension is examined, since the returned code alone cannot tell which of
    // two filters with the same extension was picked.
    if (chosenFilter)
      *chosenFilter = chosen;
    const char *ext = name.Ext();
    const char *message;
    if (!ext || !*ext) {
      // Without an extension the filter decides and its extension is appended: filter 4 of the
      // save dialog adds "tif" and returns 4. Filter 10, all files, is beyond the count of 8 and
      // leads to the request for a type.
      const int f = chosen;
      if (f >= 1 && f <= count) {
        name.SetExtension(extensions[f - 1]);
        return f;
      }
      message = kImgTextGiveType;
    } else {
      // The first match wins, so a doubled extension returns its lower position.
      for (int i = 0; i < count; ++i)
        if (SameExtension(ext, extensions[i]))
          return i + 1;
      message = kImgTextTypeUnsupported;
    }
    platform::GetPrompter().MessageBox(host.Owner(), message, title ? title : "",
                                       platform::MB_OK | platform::MB_ICONEXCLAMATION);
  }
}

int AskImageSaveName(ImageSaveHost &host, FName &name, int preselection, const char *title,
                     const ImageSaveRequest *request) {
  int chosen = 0;
  int code = AskImageFileType(host, name, preselection, title, kSaveImageFilter,
                              kSaveImageExtensions, 8, &chosen);
  // For "a.png" under filter 2 the extension search returned 1; the filter shows that 8 bits were
  // wanted. With a filter of another format, such as 5, the code for "a.png" stays at 16 bits.
  if (code == ImgSavePng16 && chosen == ImgSavePng8)
    code = ImgSavePng8;
  if (code == ImgSaveTiff16 && chosen == ImgSaveTiff8)
    code = ImgSaveTiff8;
  // An 8-bit request overrides a 16-bit choice for PNG and TIFF; the other formats keep their
  // code.
  if (request && (request->depth & 7) == 1) {
    if (code == ImgSavePng16)
      code = ImgSavePng8;
    if (code == ImgSaveTiff16)
      code = ImgSaveTiff8;
  }
  return code;
}

int SavePng(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool sixteenBit,
            bool alpha, bool mono) {
  std::unique_ptr<Arry> rendered;
  const Arry *source = ImageOrRendered(host, image, renderFlags, rendered);
  // The source is obtained before the name is resolved, so a failed rendering ends the save before
  // the counter is started. SaveTiff, SaveFits and SaveXdf keep the same order.
  if (!source || !ResolveName(host, name))
    return 0;
  const char *error = WriteThrough(
      name, [&](const char *target) { return WritePng(target, *source, sixteenBit, alpha, mono); });
  if (error) {
    FileErrorMessage(host, name, error);
    return 0;
  }
  // Bytes per channel: 2 for 16 bits, 1 for 8 bits.
  return sixteenBit ? 2 : 1;
}

int SaveTiff(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool sixteenBit,
             bool alpha, bool mono, const char *text) {
  std::unique_ptr<Arry> rendered;
  const Arry *source = ImageOrRendered(host, image, renderFlags, rendered);
  if (!source || !ResolveName(host, name))
    return 0;
  const char *error = WriteThrough(name, [&](const char *target) {
    return WriteTiffImage(target, *source, sixteenBit, alpha, mono, text);
  });
  if (error) {
    FileErrorMessage(host, name, error);
    return 0;
  }
  return sixteenBit ? 2 : 1;
}

int SaveFits(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool alpha,
             int colourMode, const char *text, int rowsTopDown) {
  // A negative value takes the row order from the host; 0 and 1 are explicit choices that override
  // it.
  const bool topDown = rowsTopDown < 0 ? host.RowsTopDown() : rowsTopDown != 0;
  std::unique_ptr<Arry> rendered;
  const Arry *source = ImageOrRendered(host, image, renderFlags, rendered);
  if (!source || !ResolveName(host, name))
    return 0;
  const char *error = WriteThrough(name, [&](const char *target) {
    return WriteFitsImage(target, *source, alpha, colourMode, text, topDown);
  });
  if (error) {
    FileErrorMessage(host, name, error);
    return 0;
  }
  return 2;
}

int SaveXdf(ImageSaveHost &host, FName &name, const Arry *image, int renderFlags, bool alpha) {
  std::unique_ptr<Arry> rendered;
  const Arry *source = ImageOrRendered(host, image, renderFlags, rendered);
  if (!source || !ResolveName(host, name))
    return 0;
  const char *error = WriteThrough(name, [&](const char *target) {
    // The text comes from the host, not from the caller, so the text arguments of SaveImageAs and
    // ExportStack do not reach an XDF file.
    return WriteXdfImage(target, *source, alpha, host.InformationText());
  });
  if (error) {
    FileErrorMessage(host, name, error);
    return 0;
  }
  return 2;
}

int SaveImageAs(ImageSaveHost &host, FName &name, const ImageSaveRequest *request,
                const Arry *image, const char *text) {
  // Checked before the dialog, so the user is not asked for a name when there is nothing to save.
  if (!image && !host.HasDisplayedImage()) {
    ErrorBox(host, kImgTextNoImageData);
    return 0;
  }
  try {
    // Stands in for a missing request, with its default values, so that the code below needs no
    // null tests. It must live as long as the reference req.
    const ImageSaveRequest none;
    const ImageSaveRequest &req = request ? *request : none;
    const int code = AskImageSaveName(host, name, req.preselection, kSaveImageTitle, &req);
    if (code == 0)
      return 0;
    const bool bayer = (req.flags & SaveReqBayer) != 0;
    // A Bayer mosaic has one value per pixel, so it is written as mono even without the grey flag.
    const bool mono = (req.flags & SaveReqGrey) != 0 || bayer;
    const bool alpha = (req.flags & SaveReqAlpha) != 0;
    const int renderFlags = bayer ? 4 : 0;
    switch (code) {
    case ImgSavePng16:
    case ImgSavePng8:
      return SavePng(host, name, image, renderFlags, code == ImgSavePng16, alpha, mono);
    case ImgSaveTiff16:
    case ImgSaveTiff8:
      return SaveTiff(host, name, image, renderFlags, code == ImgSaveTiff16, alpha, mono, text);
    case ImgSaveFits: {
      // The Bayer code stays in bits 8 and 9 and 3 is added: flags 0x201 give 0x200 + 3 = 515.
      // Without Bayer the mode is 1 for grey and 0 for colour; if both flags are set, Bayer wins.
      const int mode =
          bayer ? static_cast<int>(req.flags & 0x300) + 2 + 1 : ((req.flags & SaveReqGrey) ? 1 : 0);
      return SaveFits(host, name, image, renderFlags, alpha, mode, text, req.rowsTopDown);
    }
    case ImgSaveXdf:
      return SaveXdf(host, name, image, renderFlags, alpha);
    default:
      break;
    }
    // Only JPEG and BMP come this far. The other formats have returned from their own functions,
    // which resolve the name themselves; doing it before the switch would run the counter twice
    // for them.
    if (!ResolveName(host, name))
      return 0;
    const char *error = nullptr;
    if (code == ImgSaveJpeg) {
      if (image) {
        error = WriteThrough(name, [&](const char *target) {
          return WriteJpegOfImage(target, *image, host.JpegQuality());
        });
      } else {
        // The iterator is attached to this bitmap, so dib has to stay alive until WriteThrough has
        // returned.
        std::unique_ptr<Dib> dib = host.RenderDisplayDib(renderFlags);
        Dib24ImageIter iter;
        if (!dib || !iter.Attach(dib.get())) {
          ErrorBox(host, kImgTextRenderError);
          return 0;
        }
        error = WriteThrough(
            name, [&](const char *target) { return WriteJpeg(target, iter, host.JpegQuality()); });
      }
    } else { // BMP
      std::unique_ptr<Dib> dib;
      if (image)
        RGB16ToDib24(dib, *image);
      else
        dib = host.RenderDisplayDib(renderFlags);
      // A bitmap that is null after conversion or rendering is reported as a write error, and no
      // file is started.
      error =
          dib ? WriteThrough(name, [&](const char *target) { return WriteDibFile(target, *dib); })
              : kImgTextWriteError;
    }
    if (error) {
      FileErrorMessage(host, name, error);
      return 0;
    }
    // Both formats written here hold 8 bits per channel.
    return 1;
  } catch (...) {
    host.ImageErrorBox(kImgTextNoMemory);
    return 0;
  }
}

int ExportStack(ImageSaveHost &host, FName &name, int preselection, bool weightsAsAlpha,
                StackExportSource &work, double zeroOffset, double factor, const char *text) {
  try {
    const int code = AskImageFileType(host, name, preselection, kStackExportTitle,
                                      kStackExportFilter, kStackExportExtensions, 4);
    if (code == 1 || code == 2) {
      // The 32-bit formats are written straight from the working buffer, which is brought to the
      // factor 32768 for this. That changes the caller's data, so it has to be undone by the Scale
      // call below.
      work.Normalise(zeroOffset, 32768.0);
      int result = 0;
      if (ResolveName(host, name)) {
        const char *error = WriteThrough(name, [&](const char *target) {
          return code == 1 ? WriteTiffWorkImage(target, work.Buffer(), true, weightsAsAlpha, text)
                           : WriteFitsWorkImage(target, work.Buffer(), true, weightsAsAlpha, text,
                                                host.RowsTopDown());
        });
        if (error)
          FileErrorMessage(host, name, error);
        else
          result = 4;
      }
      // The caller's factor holds again afterwards.
      work.Scale(factor / 32768.0);
      return result;
    }
    if (code == 3 || code == 4) {
      // PNG and XDF are written from a separate image made under the caller's offset and factor,
      // so the Normalise and Scale pair is not needed here.
      std::unique_ptr<Arry> image = work.StoreScaled(zeroOffset, factor);
      if (!image) {
        host.ImageErrorBox(kImgTextNoMemory);
        return 0;
      }
      // SaveXdf resolves the name and reports errors itself, so it has to be called before the
      // ResolveName below.
      if (code == 4)
        return SaveXdf(host, name, image.get(), 0, weightsAsAlpha);
      if (!ResolveName(host, name))
        return 0;
      const char *error = WriteThrough(name, [&](const char *target) {
        return WritePng(target, *image, true, weightsAsAlpha, false);
      });
      if (error) {
        FileErrorMessage(host, name, error);
        return 0;
      }
      return 2;
    }
    return 0;
  } catch (...) {
    host.ImageErrorBox(kImgTextNoMemory);
    return 0;
  }
}

int ExportWithWeights(ImageSaveHost &host, FName &name, int preselection, const Arry *image,
                      const char *text) {
  try {
    // The cases are positions in kWeightsExportExtensions, not ImageSaveFormat values. Each branch
    // turns alpha on, and PNG and TIFF are fixed at 16 bits. With a null image the save functions
    // render the displayed one with flags 0.
    switch (AskImageFileType(host, name, preselection, kWeightsExportTitle, kWeightsExportFilter,
                             kWeightsExportExtensions, 4)) {
    case 1:
      return SavePng(host, name, image, 0, true, true, false);
    case 2:
      return SaveTiff(host, name, image, 0, true, true, false, text);
    case 3:
      // The row order is left at its default of -1, so it follows the host's image.
      return SaveFits(host, name, image, 0, true, 0, text);
    case 4:
      return SaveXdf(host, name, image, 0, true);
    default:
      return 0;
    }
  } catch (...) {
    host.ImageErrorBox(kImgTextNoMemory);
    return 0;
  }
}
