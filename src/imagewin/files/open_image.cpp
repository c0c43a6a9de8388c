// Opening image files into the image window, loading entries of its image list (the master or a
// temporary preview of another entry) and reloading the shown image.

#include "base/datafile/file_handles.h"
#include "base/datafile/xdf_file.h"
#include "exchange/fileinfo/file_info_dialog.h"
#include "image/decode/load_context.h"
#include "image/files/float_scale.h"
#include "image/files/image_file_read.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/files/list_text_window.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/imagelist/entry_format.h"
#include "stack/imagelist/list_float_scale.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <new>
#include <string>

using namespace platform;

namespace {

constexpr int kImageGroup = 6;
constexpr int kKindXdf = 2;
constexpr int kKindImageListText = 128;
constexpr uint16_t kEditRecordType = 40;

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

bool IsPlainFileName(const char *name) { return name && *name && !std::strpbrk(name, "*?"); }

} // namespace

void BitmapView::ShowFileError(const char *name, const char *text) {
  if (!text || !*text)
    return;
  FName n;
  n.SetOwner(this);
  n.Set(name, 0x01);
  n.ErrorBox(text, nullptr);
}

int BitmapView::OpenImage(const char *name) {
  imageName_.SetFilter(ImageFileFilter);
  if (name && *name) {
    imageName_.Set(name, 0x10);
  } else if (imageName_.AskOpen("Bild öffnen") == 0) {
    return -1;
  }
  const std::string file = imageName_.Text();
  const int kind = DetectImageFileKind(file.c_str(), nullptr);
  if (kind == 0) {
    const char *other = OtherFileKindText(file.c_str());
    ShowFileError(file.c_str(), other ? other : "Die Datei konnte nicht geöffnet werden!");
    return -1;
  }
  if (kind == kKindXdf) {
    const int edit = OpenEditFile(file.c_str());
    if (edit != 0)
      return edit > 0 ? 1 : -1;
  } else if (kind == kKindImageListText) {
    return ImportListFile(file.c_str()) ? 1 : -1;
  }
  if (!ConfirmListOverwrite())
    return -1;
  list_.Clear();
  list_.AppendEntry(file.c_str());
  list_.master = 0;
  list_.active = 1;
  ResetForNewImage();
  SetImageSource(1);
  if (!ShowMaster(true))
    return -1;
  RecentLists::Instance().Add(kImageGroup, file.c_str());
  SaveSettings(2);
  UpdateTitle();
  // Told once the picture is shown: its float values above white were clipped.
  if (!floatClipped_.empty())
    FileMsgBox(this, file.c_str(), floatClipped_.c_str(), 1, 0);
  return 0;
}

int BitmapView::OpenEditFile(const char *name) {
  xdfile file;
  if (file.Open(name, false) || file.CountEntries(kEditRecordType) == 0) {
    file.Close(false);
    return 0;
  }
  const char *error = ChooseEdit(file, -1, name);
  const std::string text = error ? error : "";
  file.Close(false);
  if (error && !text.empty())
    ShowFileError(name, text.c_str());
  return error ? -1 : 1;
}

bool BitmapView::ImportListFile(const char *name) {
  ListTextWindow window(*this);
  return ImportImageList(window, name) > 0;
}

bool BitmapView::HoldsGreyData() const {
  if (fileFormat_ & ImgFmtMonochrome)
    return true;
  // A mosaic the reader decoded by its file's pattern is colour.
  const bool decodedColour =
      (fileFlags_ & kFileFlagPattern) && !(fileFlags_ & DsModeBayer) && fileChannels_ == 3;
  return (fileFormat_ & ImgFmtSingleChannel) && !decodedColour && !CarriesBayerData() &&
         !(RawFlags() & 1);
}

bool BitmapView::RowsTopDown() const { return (fileFormat_ & ImgFmtRowsTopDown) != 0; }

void BitmapView::ResetForNewImage() {
  localImage_.Clear();
  listPosition_ = -1;
  rawFlags_ = 0;
  fileFlags_ = 0;
  fileFormat_ = 0;
  fileChannels_ = 0;
  fileBits_ = 0;
  fileState_ = 0;
  fileComment_.clear();
  gradation_ = GradationLut();
  flatTable_.Invalidate();
}

bool BitmapView::ShowMaster(bool recompute) {
  if (!LoadListEntry(list_.master, 1, recompute ? 1 : 0)) {
    gradation_ = GradationLut();
    image_.Clear();
    rawFlags_ = 0;
    RequestRedraw(true);
    return false;
  }
  subFields_.current = -1;
  if (!display_)
    displayState_ = 3;
  const regions::ImageExtent e = ImageSize();
  settings_.decodeMode = static_cast<uint16_t>(
      (e.height & 1) ? settings_.decodeMode | DsModeOddRow : settings_.decodeMode & ~DsModeOddRow);
  UpdateTitle();
  return true;
}

bool BitmapView::LoadEntryAndShow(int index, int b, int c) {
  if (!LoadListEntry(index, b, c)) {
    image_.Clear();
    rawFlags_ = 0;
    RequestRedraw(true);
    return false;
  }
  subFields_.current = -1;
  return true;
}

bool BitmapView::LoadListEntry(int index, int b, int c) {
  if (index < 0 || index >= list_.Size())
    return false;
  ImageListEntry &entry = *list_.Entry(index);
  const std::string name = entry.name;
  // Settings that came with the master serve when the master is read.
  const bool withStored = index == list_.master && (masterSettingsFlags_ & 1);
  bool ok = false;
  try {
    ImageFileIter it(withStored ? &masterSettings_ : settingsInUse_, &list_);
    if (!OpenListEntry(it, entry, b, c))
      return false;
    ok = ReadImageData(it, image_, name.c_str());
    if (!ok)
      return false;
    // What the file says of itself: its pattern, format and comment.
    // The pattern the file reports (the context's own code is the settings' one); + 0x100 once
    // the reader decoded the mosaic itself.
    uint32_t flags = entry.flags;
    int p = it.mosaicCode >= 0 ? (it.mosaicCode & 3) : -1;
    const bool decoded = it.mosaicCode >= 0x100;
    if (p >= 0) {
      // Settings and file flags keep the code of the image's row 0, the cell the row decoders
      // start from. FITS and TIFF readers report that code already; camera raw readers report
      // the top row's.
      if ((EntryFormatOfLoad(it, entry.frame) & EntryFormatRaw) && !(entry.frame & 1))
        p = PictureBayerCode(p, it.height);
      flags = (flags & ~0x60u) | (static_cast<uint32_t>(p & 3) << 5) | kFileFlagPattern;
      if (!decoded)
        flags |= 0x10;
    }
    if (withStored)
      TakeMasterSettings(flags, entry.flags);
    fileFlags_ = flags;
    rawFlags_ = static_cast<uint32_t>(EntryFormatOfLoad(it, entry.frame));
    // What a unit of the readers' offset becomes in the image, per colour: the raw scale; the
    // layers of a FITS colour image are scaled by the level gain while they are read.
    const bool fits = (it.format & 0x1F) == ImgFmtFits;
    const double layers = fits && !(it.format & ImgFmtSampleDecoded) ? it.decoding.levelGain : 1.0;
    for (int c = 0; c < 3; ++c)
      rawLevels_[c] =
          (rawFlags_ & EntryFormatRaw) || fits ? static_cast<float>(it.gain[c] * layers) : 1.0f;
    // An entry learns its raw format from its first read; a stored one stays.
    if (entry.alignment.format == 0)
      entry.alignment.format = static_cast<int32_t>(rawFlags_);
    fileFormat_ = it.format;
    // Any image read from a file leaves a non-zero state, even a format word of 0.
    fileState_ = it.format ? it.format : 0x100000;
    fileChannels_ = it.channels;
    fileBits_ = it.bitsPerSample;
    fileComment_ = it.note.text ? it.note.text : "";
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return false;
  }
  settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModeMask) | 1);
  DeriveValueScale();
  settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModeMask) | 1);
  RequestRedraw(true);
  return ok;
}

const ListLights &BitmapView::TellListReading() {
  // A scale the values alone would not have chosen is told once.
  const ListLights &lights = JudgeListLights(list_, settingsInUse_);
  if (const char *note = ListLightsNote(lights); note && !lights.told) {
    list_.lights.told = true;
    MsgBoxEx(this, 0, note, "Gleitkommawerte gelesen:", MB_OK | MB_ICONINFORMATION);
  }
  return lights;
}

bool BitmapView::OpenListEntry(ImageFileIter &it, ImageListEntry &entry, int, int) {
  const char *name = entry.name.c_str();
  const int frame = entry.frame > 0 ? entry.frame : 0;
  // The raw dark and the bad-pixel and crop data go with the read; a raw dark that cannot be
  // prepared (reported there) leaves the frame read without it.
  PrepareEntryRead(it);
  // A light of the list is read at the list's scale.
  it.floatFactor = TellListReading().factor;
  LoadImageFile(it, name, frame, true, 1);
  if (it.severity < 0 || (it.source == SrcNone)) {
    const char *other = OtherFileKindText(name); // a FIFO or a device is never read
    ShowFileError(name, other             ? other
                        : it.HasMessage() ? it.error.text
                                          : "Das Bild konnte nicht geladen werden!");
    return false;
  }
  if ((it.loadStatus & 1) && !AskClippedNegatives(it, name, frame))
    return false;
  const char *clipped = FloatClippedText(it);
  floatClipped_ = clipped ? clipped : "";
  NoteLoadedFrame(it);
  entry.width = static_cast<uint16_t>(it.width);
  entry.height = static_cast<uint16_t>(it.height);
  return true;
}

bool BitmapView::ReadImageData(ImageFileIter &it, Arry &target, const char *name) {
  Arry *a = it.GetArray();
  if (!a || !HasPixels(*a)) {
    ShowFileError(name, it.HasMessage() ? it.error.text : "Das Bild enthält keine Daten!");
    return false;
  }
  target.Clear();
  target.Assign(*a, Arry::CopyShare);
  return true;
}

bool BitmapView::ReloadImage(bool) {
  gradation_ = GradationLut();
  flatTable_.Invalidate();
  int index = -1;
  if (listPosition_ >= 0)
    index = listPosition_;
  else if (list_.active && list_.HasMaster())
    index = list_.master;
  if (index < 0 || !LoadListEntry(index, 1, 0))
    return false;
  const regions::ImageExtent e = ImageSize();
  settings_.decodeMode = static_cast<uint16_t>(
      (e.height & 1) ? settings_.decodeMode | DsModeOddRow : settings_.decodeMode & ~DsModeOddRow);
  return true;
}

// --- temporary list images ---------------------------------------------------------------------

bool BitmapView::ShowListEntry(int n, int flags) {
  if (listPosition_ == -1) {
    SubField *s = ActiveSubField();
    if (s)
      savedSubField_ = *s;
    else
      savedSubField_.Reset();
    savedWeights_ = hasWeights_;
    savedDecodeMode_ = settings_.decodeMode;
  }
  const int index = (flags & 0x20) ? n : list_.FindByOrigin(n);
  if (flags & 0x40) {
    if (index == listPosition_)
      return false;
  } else if (index == listPosition_ && !(flags & 0x10)) {
    return false;
  }
  if (flags & 2)
    display_.reset();
  if (index >= 0) {
    listPosition_ = index;
    return ShowEntryPreview(index, (flags & 4) != 0);
  }
  listPosition_ = -2;
  ShowOwnOrMaster();
  return true;
}

bool BitmapView::ShowEntryPreview(int index, bool moveSubField) {
  if (index < 0 || !list_.IsValidIndex(index))
    return false;
  if (moveSubField && HasActiveSubField() && listPosition_ >= 0)
    if (SubField *s = ActiveSubField())
      *s = savedSubField_;
  if (!LoadListEntry(index, 0, 0))
    return false;
  if (frame_) {
    const ImageListEntry *e = list_.Entry(index);
    const std::string &path = e->name;
    const size_t slash = path.find_last_of("/\\");
    frame_->SetCaption(std::to_string(e->origin + 1) + ": " +
                       (slash == std::string::npos ? path : path.substr(slash + 1)) +
                       " [Vorschau]");
  }
  return true;
}

bool BitmapView::RestoreFromListEntry() {
  if (listPosition_ == -1)
    return false;
  if (SubField *s = ActiveSubField())
    *s = savedSubField_;
  if (listPosition_ != list_.master) {
    listPosition_ = -1;
    ShowOwnOrMaster();
    hasWeights_ = savedWeights_;
    settings_.decodeMode = savedDecodeMode_;
  }
  listPosition_ = -1;
  UpdateTitle();
  return true;
}

void BitmapView::ShowOwnOrMaster() {
  if (HasPixels(localImage_)) {
    image_.Clear();
    image_.Assign(localImage_, Arry::CopyShare);
    RequestRedraw(true);
  } else if (dataSet_ >= 0) {
    FetchDataSet();
    RequestRedraw(true);
  } else if (list_.HasMaster()) {
    LoadListEntry(list_.master, 0, 0);
  }
}

bool BitmapView::OpenImageFiles(const char *name, int frame, int flags) {
  const bool hadEntries = list_.Size() > 0;
  if (IsPlainFileName(name)) {
    if (!ConfirmListOverwrite())
      return false;
    if (flags & 1) {
      list_.AppendEntry(name);
      if (!list_.HasMaster())
        list_.master = 0;
    } else {
      list_.Clear();
      list_.AppendEntry(name);
      list_.master = 0;
      list_.active = 1;
    }
    imageName_.Set(name, 0x10);
    SetImageSource(1);
  } else if ((flags & 1) ? !AddImages() : SelectImagesNamed(name) <= 0) {
    return false;
  }
  if (frame > 0)
    if (ImageListEntry *m = list_.MasterEntry())
      m->frame = frame;
  if ((flags & 1) && hadEntries)
    return true;
  if (!ShowMaster(true))
    return false;
  if (flags & 2) {
    if (list_.Size() == 1)
      list_.active = 0;
    Arry shown;
    shown.Assign(image_, Arry::CopyShare);
    UseLocalImage(shown, false);
  }
  return true;
}

void BitmapView::CmFileInfo() {
  ShowFileInfoDialog(this, imageName_.Text(), "BmpView", 0, nullptr);
}

bool AddFileToImageList(BitmapFrame &frame, const char *fileName) {
  BitmapView *v = frame.View();
  if (!v || !fileName || !*fileName)
    return false;
  v->List()->AppendEntry(fileName);
  v->UpdateTitle();
  return true;
}
