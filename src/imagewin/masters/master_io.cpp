// Masters in files and on the clipboard: choosing, loading, reloading and saving master files
// ("auslagern"), pasting and copying, description and weight.

#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/pixels/dib_to_array.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "image/pixels/raw_frame.h"
#include "imagewin/clipboard/image_clipboard.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/sources/master_files.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/bitmap_decode.h"
#include "platform/clipboard.h"
#include "platform/dc_objects.h"
#include "stack/calib/master_bad_pixels.h"
#include "stack/calib/master_scale.h"
#include "stack/imagelist/list_float_scale.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace platform;

namespace {

// Pairs of shown text and pattern, separated by bars.
constexpr const char *kBadPixelFilter =
    "Textdateien (*.txt, *.asc)|*.txt;*.asc|Datenfelder (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";

// Cuts after the last separator of either kind, so "a/b\c.fit" gives "c.fit". Null gives an empty
// string, and a name without a separator is returned whole.
std::string NamePart(const char *path) {
  const std::string s = path ? path : "";
  const size_t cut = s.find_last_of("/\\");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// False for null, empty and missing names; the error_code overload reports failures of the file
// system without throwing.
bool IsFile(const char *name) {
  std::error_code ec;
  return name && *name && std::filesystem::is_regular_file(name, ec);
}

// Tells whether the image has grey pixels that are not zero, which LoadMasterFile takes as a sign
// of raw data.
bool GreyWithContent(const Arry &image) {
  return image.Rank() >= 2 && image.Data() && CountNonZeroGrey(image) > 0;
}

} // namespace

// --- choosing and loading ----------------------------------------------------------------------

CalibMaster *BitmapView::ChooseMasterFile(int kind, const char *fileName) {
  CalibMaster &m = Master(kind);
  FName &record = MasterFileRecord(kind);
  // Kept to undo all changes to the record, including the preselected name, when the dialog is
  // cancelled.
  const FName previous = record;
  record.SetOwner(this);
  // An existing file given by the caller needs no dialog; anything else, null included, asks the
  // user.
  if (IsFile(fileName)) {
    record.Set(fileName, 0x01);
  } else {
    // Starts the dialog at the file the master has now.
    if (m.fileName.text && *m.fileName.text)
      record.Set(m.fileName.text, 0x01);
    record.SetDlgFlags(OFN_FILEMUSTEXIST);
    int chosen = 0;
    if (kind == MasterBadpixel) {
      record.SetFilter(kBadPixelFilter);
      chosen = record.AskOpen("Bad-Pixel Datei auswählen");
    } else {
      record.SetFilter(ImageFileFilter);
      chosen = record.AskOpen(MasterText(kind, "Master-%s auswählen (*.bmp, *.png, ...)").text);
    }
    if (chosen == 0) {
      record = previous;
      return nullptr;
    }
  }
  SaveMasterFolder(kind);
  return &m;
}

// Chooses the file, reads it or leaves a bias pending, then offers to interpolate the bad pixels.
// False means that nothing was chosen or the reading failed; refusing the interpolation still
// counts as success.
bool BitmapView::LoadMaster(int kind, const char *fileName, bool askInterpolation) {
  if (!ChooseMasterFile(kind, fileName))
    return false;
  // Copied, because reading the master may change the names while the text is still in use.
  const std::string name = MasterFileRecord(kind).Text();
  CalibMaster &m = Master(kind);
  if (kind == MasterBias) {
    MarkModified();
    const bool scaling = DropMasterCaches(MasterBias);
    // The bias is read at once only if it takes part in scaling an applied dark that matches the
    // image; otherwise its name is enough for now.
    if (!scaling || !(settings_.options & DsOptApplyDark) || DarkMatchesImage(MasterDark, 1) < 1) {
      // Loaded on first use (CheckBias).
      m.image.Clear();
      m.fileName.Assign(name.c_str());
      // Marks that the name is valid but the pixels are still to come; other code must test for
      // this beside HasImage().
      m.Set(CalibMaster::Pending, true);
      return true;
    }
    if (!LoadMasterFile(MasterBias, name.c_str(), true))
      return false;
    m.Set(CalibMaster::Declined | CalibMaster::RawConfirmed, false);
    // Raw data are corrected during reading, so the image has to be loaded again; otherwise
    // redrawing is enough.
    if (RawDarkActive(true) || OwnImageIsRaw())
      Reload();
    else
      RequestRedraw(true);
  } else if (!LoadMasterFile(kind, name.c_str(), true)) {
    return false;
  }
  // Without bad pixels there is nothing to interpolate, and reloading passes false to stay silent.
  if (!askInterpolation || BadPixelCount(&masters_[MasterBadpixel].image) < 1)
    return true;
  const int fit = DarkMatchesImage(MasterDark, 0);
  // Bad-pixel positions hold only for a dark of matching size, so no question is asked for
  // another.
  if ((kind == MasterDark || kind == MasterBias) && fit == 0)
    return true;
  if (!CurrentImage()) {
    MsgBoxEx(this, 0,
             "Nach Auswahl der Lights und Einstellen des Bildformats können die "
             "Korrektur-Frames nach den Badpixeldaten interpoliert werden.",
             "Neue Korrekturdaten gelesen:", MB_OK | MB_ICONINFORMATION);
    return true;
  }
  // New bad-pixel data concern the masters already present, so these are offered here; a new
  // master is offered alone further down.
  if (kind == MasterBadpixel) {
    constexpr const char *caption = "Neue Badpixeldaten gelesen:";
    if (fit != 0 && MsgBoxEx(this, 0,
                             "Soll das Master-Dark (und ggf. -Bias) nach den neuen "
                             "Badpixeldaten interpoliert werden?",
                             caption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      ApplyBadPixels(*this, MasterDark, false);
      // The bias follows the answer for the dark, if there is one as image or as raw array.
      if (masters_[MasterBias].HasImage() || dark_.scaling.rawBias.Rank() != 0)
        ApplyBadPixels(*this, MasterBias, false);
    }
    if (DarkMatchesImage(MasterFlat, 0) != 0 &&
        MsgBoxEx(this, 0, "Soll das Master-Flat nach den neuen Badpixeldaten interpoliert werden?",
                 caption, MB_YESNO | MB_ICONQUESTION) == IDYES)
      ApplyBadPixels(*this, MasterFlat, false);
    return true;
  }
  if (MsgBoxEx(this, 0,
               MasterText(kind, "Soll das neue Master-%s nach den aktuellen Badpixeldaten "
                                "interpoliert werden?")
                   .text,
               MasterText(kind, "Master-%s geladen:").text, MB_YESNO | MB_ICONQUESTION) == IDYES)
    ApplyBadPixels(*this, kind, false);
  return true;
}

// Loads as LoadMaster does and then takes the temperature of a dark or bias from its file name for
// the dark scaling.
bool BitmapView::LoadMasterWithTemperature(int kind, const char *fileName) {
  if (!LoadMaster(kind, fileName, true))
    return false;
  if (kind == MasterDark || kind == MasterBias) {
    double t = kUnknownTemperature;
    const CalibMaster &m = Master(kind);
    // The result is not tested: t was preset to unknown, so a name without a temperature clears
    // the value of the former master.
    TemperatureFromFileName(m.fileName.text, t);
    if (kind == MasterDark)
      dark_.scaling.darkTemp = t;
    else
      dark_.scaling.biasTemp = t;
    int16_t code = 0;
    // Only a name that carries such a code changes the setting; otherwise the present one stays.
    if (InactiveCodeFromFileName(m.fileName.text, code)) {
      if (kind == MasterDark)
        settings_.darkTempCode = code;
      else
        settings_.biasTempCode = code;
    }
  }
  return true;
}

// Reads the file into a local array, swaps it into the master and sets its flags. A first load
// resets weight and description and installs the master; with Reloading set both are kept. An
// empty fileName stands for the name the master already has. On failure the master keeps its
// pixels.
bool BitmapView::LoadMasterFile(int kind, const char *fileName, bool) {
  CalibMaster &m = Master(kind);
  const std::string name = fileName && *fileName ? fileName
                           : m.fileName.text     ? m.fileName.text
                                                 : "";
  // Bad-pixel data are a list with a format of their own, so the image reader is not used.
  if (kind == MasterBadpixel)
    return LoadBadPixelFile(*this, name);
  bool rawFile = false, topDown = false;
  Arry pixels;
  // Told once the master is in place: a warning of the reader, the reading chosen for it.
  std::string warning;
  UnderLights how = UnderLights::NotFloat;
  double factor = 0;
  try {
    ImageFileIter it(nullptr, nullptr);
    it.flatFrame = kind == MasterFlat;
    if (kind == MasterDark || kind == MasterBias) {
      // Read as it lies under its lights; read again from its file, as it was decided.
      if (m.Has(CalibMaster::Reloading) && m.floatFactor > 0)
        it.floatFactor = m.floatFactor;
      // Dark and bias are subtracted from the lights, so their values must be on the same scale;
      // how tells which reading was chosen.
      LoadUnderLights(it, name.c_str(), 0, LightsLevel(), how);
      // 0 stands for values taken as they are; a later reload then decides anew instead of
      // repeating a factor.
      factor = how == UnderLights::OwnValues ? 0 : it.floatFactorTaken;
    } else {
      LoadImageFile(it, name.c_str(), 0, true, 1);
    }
    Arry *read = it.severity < 0 ? nullptr : it.GetArray();
    // A file that can be read but holds no two-dimensional image is refused like a broken one.
    if (!read || read->Rank() != 2 || !read->Data()) {
      FileMsgBox(this, name.c_str(),
                 it.HasMessage() ? it.error.text : "Das Bild konnte nicht geladen werden!", 0, 0);
      return false;
    }
    // A message beside a usable image is only a warning and is kept until the master is in place.
    if (it.HasMessage())
      warning = it.error.text;
    // During a reload the note is left out, as the decision was already told when the file was
    // first loaded.
    if (const char *note = UnderLightsNote(how); note && !m.Has(CalibMaster::Reloading))
      warning += (warning.empty() ? "" : "\n\n") +
                 std::string(MasterText(kind, "Master-%s: ").text) + note;
    // Codes 0 to 255 count as a raw mosaic; a negative or larger code does not.
    rawFile = it.mosaicCode >= 0 && it.mosaicCode < 0x100;
    topDown = (it.format & ImgFmtRowsTopDown) != 0;
    // Copied because the iterator ends with this block, while the pixels have to last.
    pixels.CopyFrom(*read, 0);
  } catch (const std::bad_alloc &) {
    ShowImageError(MasterText(kind, "Nicht ausreichend Speicher verfügbar!\nDas Master-%s wird "
                                    "abgeschaltet.")
                       .text);
    return false;
  }
  m.image.Swap(pixels);
  // Assigned only when a name was given; otherwise the master already holds the right one.
  if (fileName && *fileName)
    m.fileName.Assign(fileName);
  m.Set(CalibMaster::Stored, true);
  m.Set(CalibMaster::RowsTopDown, topDown);
  // Set when the values were taken without a scale from the lights; SettleFloatMasters looks for
  // this flag later.
  m.Set(CalibMaster::FloatEarly, how == UnderLights::OwnValues);
  m.floatFactor = factor;
  if (!warning.empty())
    FileMsgBox(this, name.c_str(), warning.c_str(), 1, 0);
  // A reload only brings the pixels back: weight, description and raw state remain, and the master
  // is not installed again.
  if (m.Has(CalibMaster::Reloading)) {
    if (kind != MasterBias)
      DropMasterCaches(kind);
    m.Set(CalibMaster::Reloading | CalibMaster::Pending, false);
    return true;
  }
  // From here on the file is a new master, so nothing of its predecessor may survive.
  m.weight = 0;
  m.description.Assign(NamePart(m.fileName.text).c_str());
  m.Set(CalibMaster::Raw, false);
  if (kind == MasterFlat) {
    InstallMaster(MasterFlat, false, 1);
    const DecodeSettings &s = *settingsInUse_;
    // Passes the Bayer pattern number when the decode mode is Bayer, otherwise -1.
    TellFlatOfFewLevels(MasterText(kind, "Master-%s geladen:").text,
                        (s.decodeMode & DsModeBayer)
                            ? (s.decodeMode & DsModePatternMask) >> DsModePatternShift
                            : -1);
  } else {
    // Raw either by the reader's mosaic code or because the image has grey content; both flags are
    // set together.
    if (rawFile || GreyWithContent(m.image))
      m.Set(CalibMaster::Raw | CalibMaster::Grey, true);
    if (kind == MasterDark)
      InstallMaster(MasterDark, false, 1);
  }
  m.Set(CalibMaster::Pending, false);
  return true;
}

// Brings back the pixels of a master known by file name: from that file, else from one found
// beside referencePath, else from a file the user picks. If all fail the master is switched off
// and emptied. True may also mean a bias left pending by LoadMaster.
bool BitmapView::ReloadMasterFile(int kind, const char *referencePath, const char *description) {
  CalibMaster &m = Master(kind);
  // Both bits are tested at once: the master must be stored in a file and not be kept in the edit
  // file.
  if ((m.flags & (CalibMaster::Stored | CalibMaster::KeepInEditFile)) != CalibMaster::Stored) {
    m.ClearImage();
    return false;
  }
  // Makes LoadMasterFile keep weight and description and repeat the float factor of the first
  // reading.
  m.Set(CalibMaster::Reloading, true);
  const std::string stored = m.fileName.text ? m.fileName.text : "";
  std::string file = stored;
  // Helps when the files were moved together: the stored path is tried first, then the folder of
  // the reference.
  if (!IsFile(stored.c_str()) && referencePath && *referencePath)
    file = FindBeside(stored.c_str(), referencePath);
  auto restore = [&]() {
    if (description)
      m.description.Assign(description);
    if (kind == MasterFlat)
      m.Set(CalibMaster::Raw, false);
  };
  if (IsFile(file.c_str())) {
    if (LoadMaster(kind, file.c_str(), false)) {
      restore();
      return true;
    }
  } else {
    FileErrorBox(this, stored.c_str(),
                 MasterText(kind, "Die eingetragene Master-%s Datei konnte nicht gefunden "
                                  "werden!")
                     .text,
                 nullptr, 0);
  }
  // Null opens the file dialog.
  if (LoadMaster(kind, nullptr, false)) {
    if (frame_)
      frame_->PostMessage(WM_USER + 219, 0, 0);
    // A file with another name is another master, so earlier refusals and confirmations no longer
    // hold and the old description is not restored.
    if (NamePart(m.fileName.text) != NamePart(stored.c_str()))
      m.Set(CalibMaster::Declined | CalibMaster::RawConfirmed, false);
    else
      restore();
    return true;
  }
  SwitchMasterOff(kind);
  m.Set(CalibMaster::Declined, false);
  m.ClearImage();
  return false;
}

// --- saving ------------------------------------------------------------------------------------

bool BitmapView::SaveMaster(int kind) {
  CalibMaster &m = Master(kind);
  if (!m.HasImage())
    return false;
  FName &record = MasterFileRecord(kind);
  // The record is changed for the dialog and put back if nothing was written.
  const FName previous = record;
  // The proposal starts from the master's own file if it has one, else from the last name used for
  // this kind.
  const std::string base = m.Has(CalibMaster::Stored) && m.fileName.text && *m.fileName.text
                               ? m.fileName.text
                               : record.Text();
  record.SetOwner(this);
  record.Set(MasterSaveName(base, m.weight).c_str(), 0x01);
  // FITS keeps all 16 bits; an existing file is replaced.
  record.SetFilterIndex(ImgSaveFits);
  ImageSaveRequest request;
  request.preselection = 1;
  // Flat and dark decide by different flags whether the file is written grey: a flat by Grey, dark
  // and bias by Raw.
  if (m.Has(CalibMaster::Grey) && kind == MasterFlat)
    request.flags |= SaveReqGrey;
  if ((kind == MasterDark || kind == MasterBias) && m.Has(CalibMaster::Raw))
    request.flags |= SaveReqGrey;
  // The master's rows lie as those of its frames or file, whatever the window shows.
  request.rowsTopDown = m.Has(CalibMaster::RowsTopDown) ? 1 : 0;
  const int written = SaveImageAs(*this, record, &request, &m.image, m.description.text);
  // Zero or less means cancelled or failed, 1 a format of only 8 bits, larger values a format
  // without that loss.
  if (written <= 0) {
    record = previous;
    return false;
  }
  SaveMasterFolder(kind);
  const std::string name = record.Text();
  if (written == 1) {
    const NewStr text = MasterText(
        kind, "Achtung: Das gewählte Format für die Master-%s Datei besitzt nur 8 Bit "
              "Auflösung!\nSoll die auslagerte Datei trotzdem zur Korrektur verwendet werden?");
    if (MsgBoxEx(this, 0, text.text, MasterText(kind, "Master-%s speichern").text,
                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
      // The master's own file has just been overwritten with 8 bits and refused for correction, so
      // the master must no longer refer to it. The saving itself succeeded, hence true.
      if (m.Has(CalibMaster::Stored) && m.fileName.text && name == m.fileName.text) {
        m.Set(CalibMaster::Stored, false);
        MarkModified();
      }
      return true;
    }
  }
  m.fileName.Assign(name.c_str());
  m.Set(CalibMaster::Stored, true);
  MarkModified();
  return true;
}

// --- clipboard ---------------------------------------------------------------------------------

namespace {

// The first two-dimensional array of the clipboard's array or data-set object, with its text,
// else its bitmap.
const char *PasteClipboardImage(Window *owner, Arry &target, NewStr &text) {
  Arry *arrays[3] = {};
  const char *error = PasteDataSetArrays(owner, arrays, -1, nullptr);
  // Takes over the arrays at once, so they are freed on each return, also after an error.
  std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                  std::unique_ptr<Arry>(arrays[1]),
                                  std::unique_ptr<Arry>(arrays[2])};
  // If there is no bitmap either, the error of the first attempt is reported.
  if (error)
    return ClipboardBitmapImage(owner, target) ? nullptr : error;
  // Searched from the last slot to the first; the first array with two dimensions and data is
  // taken.
  for (auto it = std::rbegin(own); it != std::rend(own); ++it)
    if (*it && (*it)->Rank() == 2 && (*it)->Data()) {
      target.Swap(**it);
      // The text is optional: the formats are tried in turn and the first one that yields a text
      // ends the search.
      for (const int kind : {int(CLIP_ARRAY), int(CLIP_DATASET), int(CLIP_DATASET_OBJECT)}) {
        XtdClipbdFile clip(owner, kind);
        if (clip.Holds() && clip.GetText(text))
          break;
      }
      return nullptr;
    }
  return "Die Zwischenablage enthält kein Bild!";
}

} // namespace

// Reads the clipboard, puts the image in as the whole master or as a part, sets the description
// and ends with SetMaster. Errors and exceptions return false before the description is touched.
bool BitmapView::PasteMaster(int kind, bool intoSubField) {
  CalibMaster &m = Master(kind);
  NewStr text;
  try {
    // Without an active sub-field s is null and the whole master is replaced.
    SubField *s = intoSubField ? ActiveSubField() : nullptr;
    Arry pasted;
    if (const char *error = PasteClipboardImage(this, pasted, text)) {
      // An empty error text ends the command without a message box.
      if (*error)
        MsgBoxEx(this, 0, error, "Fehler beim Einfügen", MB_OK | MB_ICONERROR);
      return false;
    }
    if (s) {
      if (!PasteMasterPart(kind, *s, pasted))
        return false;
    } else if (!AssignMaster(kind, pasted, 0, -1)) {
      return false;
    }
  } catch (const std::exception &) {
    ShowImageError(nullptr);
    return false;
  }
  if (text.text && *text.text)
    m.description.Assign(text.text);
  else
    m.description.Assign(MasterText(kind, "Master-%s aus Zwischenablage").text);
  return SetMaster(kind, nullptr, 2, 0);
}

// Writes an array into the master at the place of the sub-field. The array must have exactly the
// sub-field's size; if the master does not match the image, a new one of the image's size is made
// first.
bool BitmapView::PasteMasterPart(int kind, const SubField &subField, const Arry &array) {
  CalibMaster &m = Master(kind);
  const Arry *image = CurrentImage();
  if (!image || array.Rank() != 2)
    return false;
  const uint32_t W = image->DimSize(0), H = image->DimSize(1);
  const int64_t x0 = subField.axis[0].start, y0 = subField.axis[1].start;
  // An undefined axis reaches to the edge: W = 1000 and a start of 200 give 800 columns.
  const int64_t w = subField.axis[0].IsDefined() ? subField.axis[0].count : W - x0;
  const int64_t h = subField.axis[1].IsDefined() ? subField.axis[1].count : H - y0;
  // Checked before anything is changed, as the copy loop below has no bounds test of its own.
  if (x0 < 0 || y0 < 0 || x0 + w > W || y0 + h > H || array.DimSize(0) != w ||
      array.DimSize(1) != h) {
    MsgBoxEx(this, 0, "Das einzufügende Bild passt nicht zum aktuellen Ausschnitt!",
             "Fehler beim Einfügen", MB_OK | MB_ICONERROR);
    return false;
  }
  Arry pixels;
  pixels.CopyFrom(array, 0);
  const int scale = GuessValueScale(pixels);
  // Converted in the private copy, so the caller's array keeps its values.
  if (scale == 0 || scale == 2)
    ConvertMasterValues(pixels, scale);
  if (DarkMatchesImage(kind, 1) < 1) {
    // Takes the layout of the shown image without its pixels, so the new master has to be filled
    // before use.
    if (!AssignMaster(kind, *image,
                      Arry::CopyAllRecords | Arry::CopyWholeBlock | Arry::CopyLayoutOnly, 1))
      return false;
    if (kind == MasterFlat) {
      // Outside the pasted part a flat is uniformly white and other masters are black, so a dark
      // subtracts nothing there.
      const uint64_t white = dRGB16::Make(65535, 65535, 65535).Bits();
      ArrNDIter it;
      if (it.Init(&m.image))
        do
          std::memcpy(it.address, &white, 8);
        while (it.Next());
      m.Set(CalibMaster::Raw, false);
    } else {
      FillWithBlackPixels(m.image);
    }
  }
  Arr2DIter src, dst;
  src.Init(&pixels);
  dst.Init(&m.image);
  // One pixel is 8 bytes. The start offset is added only on the target side; the source counts
  // from 0.
  for (int64_t x = 0; x < w; ++x)
    for (int64_t y = 0; y < h; ++y)
      std::memcpy(dst.Seek(static_cast<int32_t>(x0 + x), static_cast<int32_t>(y0 + y)),
                  src.Seek(static_cast<int32_t>(x), static_cast<int32_t>(y)), 8);
  return true;
}

// Mode bits: 1 puts a 24-bit bitmap on the clipboard instead of the array, 2 ignores the
// sub-field, 4 takes the temperature-scaled dark. So 0 copies the visible sub-field as an array.
bool BitmapView::CopyMaster(int kind, int mode) {
  CalibMaster &m = Master(kind);
  try {
    Arry source;
    bool packedRaw = false;
    if ((mode & 4) && kind == MasterDark) {
      // Brings the scaled arrays up to date, as the choice below prefers them.
      PrepareDarkScaling();
      ScaleDarkByTemperature(dark_, dark_.dark.Has(CalibMaster::Raw), 0, kUnknownTemperature,
                             nullptr);
      DarkScaling &s = dark_.scaling;
      // In order of preference: scaled dark, scaled raw dark, the master itself, its raw data. An
      // array of rank 0 counts as absent.
      const Arry *first = s.scaledDark.Rank()      ? &s.scaledDark
                          : s.scaledRawDark.Rank() ? &s.scaledRawDark
                          : m.HasImage()           ? &m.image
                          : s.rawDark.Rank()       ? &s.rawDark
                                                   : nullptr;
      if (!first)
        return false;
      packedRaw = first == &s.scaledRawDark || first == &s.rawDark;
      // Raw frames are stored packed and have to be unpacked to 16-bit pixels; the other arrays
      // can be shared.
      if (packedRaw) {
        Arry plane;
        if (!RawFrameArray::ToRGB16(*first, plane))
          return false;
        source.Swap(plane);
      } else {
        source.Assign(*first, Arry::CopyShare);
      }
    } else {
      if (!m.HasImage())
        return false;
      source.Assign(m.image, Arry::CopyShare);
    }
    if (!(mode & 2))
      if (const ArryRange *r = SubFieldRange())
        if (source.DimSize(0) == CurrentImage()->DimSize(0) &&
            source.DimSize(1) == CurrentImage()->DimSize(1))
          source.SubRangeAll(r);
    if (mode & 1) {
      std::unique_ptr<::Dib> dib;
      if (!RGB16ToDib24(dib, source))
        throw std::bad_alloc();
      if (const char *error = PutBitmapOnClipboard(this, *dib))
        ErrorBox(this, error);
      return true;
    }
    std::string text = m.description.text ? m.description.text : "";
    if (m.Has(CalibMaster::Stored) && m.fileName.text)
      text += std::string(", ") + m.fileName.text;
    // Writes only the visible range: the copy leaves out what a crop or sub-field hides in the
    // shared block.
    Arry compact;
    compact.CopyFrom(source, 0);
    XtdClipbdFile clip;
    const char *error = clip.WriteArray(compact, false, 0);
    // The text is added only after the array was written without error.
    if (!error)
      error = clip.PutOnClipboard(this, text.c_str(), CLIP_ARRAY);
    if (error) {
      MsgBoxEx(this, 0, error, "Fehler beim Kopieren", MB_OK | MB_ICONERROR);
      return false;
    }
    return true;
  } catch (const std::exception &) {
    ShowImageError(nullptr);
    return false;
  }
}

// --- texts and weights -------------------------------------------------------------------------

void BitmapView::EditMasterDescription(int kind) {
  CalibMaster &m = Master(kind);
  if (CmntDialog(this, m.description, nullptr, MasterText(kind, "Beschreibung des Master-%s:").text)
          .RunModal() == IDOK)
    MarkModified();
}

void BitmapView::EditMasterWeight(int kind) {
  CalibMaster &m = Master(kind);
  // Edited in a copy and taken over on OK only. Zero stands for a weight to be given later.
  int32_t weight = m.weight;
  if (IntInputDialog(this, MasterText(kind, "Gewicht des Master-%s definieren").text,
                     MasterText(kind, "Gewicht des vorhandenen Master-%s:\n(Für spätere Angabe "
                                      "mit Nachkommastellen\n  hier null angeben!)")
                         .text,
                     weight, 0, 2147483647)
          .RunModal() == IDOK)
    m.weight = weight;
}

void BitmapView::ToggleKeepInEditFile(int kind) {
  CalibMaster &m = Master(kind);
  m.Set(CalibMaster::KeepInEditFile, !m.Has(CalibMaster::KeepInEditFile));
  MarkModified();
}

// Gives the brightness level judged from the listed images, or -1 for an empty list; callers test
// for a negative value.
double BitmapView::LightsLevel() {
  return list_.Size() > 0 ? JudgeListLights(list_, settingsInUse_, true).level : -1;
}

// Reads again the dark and bias files that were loaded before there were lights to compare with.
// Returns a line for each one whose reading calls for a note, or an empty string.
std::string BitmapView::SettleFloatMasters() {
  std::string settled;
  for (int kind : {MasterDark, MasterBias}) {
    CalibMaster &m = Master(kind);
    // Needs a file to read again and lights to judge by. Without lights the flag stays set and a
    // later call tries once more.
    if (!m.Has(CalibMaster::FloatEarly) || !m.HasImage() || !m.Has(CalibMaster::Stored) ||
        !m.fileName.text || LightsLevel() < 0)
      continue;
    // Copied first, because LoadMasterFile assigns the name to the very field it comes from.
    const std::string name = m.fileName.text;
    // Keeps weight and description. The stored factor is 0 for these masters, so it is not
    // repeated and the scale is judged afresh by the lights.
    m.Set(CalibMaster::Reloading, true);
    // Read as data of 0..1 while alone; beside the lights as its values: said with the stack.
    if (LoadMasterFile(kind, name.c_str(), false) && m.floatFactor == 1.0)
      settled += std::string("\r\n") + MasterText(kind, "Master-%s: ").text +
                 UnderLightsNote(UnderLights::ValuesToFit);
  }
  return settled;
}
