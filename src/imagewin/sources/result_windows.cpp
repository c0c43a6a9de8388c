// Results of processing: taken into this window or into a new image window, copies of the whole
// edit in a new window, and the stacking job's result.
#include "image/decode/load_context.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/mdi_client.h"
#include "stack/accum/work_image.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <filesystem>
#include <new>

using namespace platform;

namespace {

// Brings a finished image into this window or a new one and copies a whole edit between windows.
// Single results end in UseLocalImage, which makes them the window's own image and switches an
// active list off. For a new window NewEditWindow first passes on names, view and regions; if the
// image or the copy then fails, the window is closed again. CopyEditTo duplicates pixels and
// masters, so that both windows can be edited independently.
constexpr const char *kImageCaption = "Fehler bei der Bilderzeugung:";
constexpr const char *kNoMemory = "Nicht ausreichend Speicher verfügbar!";
constexpr uint16_t kOptHandPattern = 0x20;
constexpr uint16_t kOptResultImage = 0x2000;
constexpr int kTakenResult = 8193;

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

bool FileExists(const NewStr &name) {
  std::error_code ec;
  return name.text && *name.text && std::filesystem::is_regular_file(name.text, ec);
}

// A new window that could not take what it was made for goes again, without a question.
void CloseQuietly(BitmapView *view) {
  // The state is reset before WM_CLOSE is posted, because the close would otherwise ask about
  // saving. A null view or a view without a frame is ignored.
  if (BitmapFrame *f = view ? view->Frame() : nullptr) {
    f->StateQuery(0);
    f->PostMessage(WM_CLOSE, 0, 0);
  }
}

} // namespace

BitmapView *BitmapView::NewEditWindow(const char *history, const DecodeSettings *settings,
                                      bool hidden) {
  BitmapFrame *made = nullptr;
  // Without an MDI client no window can be made, and the caller gets the same error box and null
  // as for a failed creation.
  if (auto *mdi = dynamic_cast<MdiClient *>(client_))
    made = NewImageWindow(*mdi, -1, nullptr, hidden);
  BitmapView *v = made ? made->View() : nullptr;
  if (!v) {
    ErrorBox(this, "Kann keine neue Bildbearbeitung erzeugen!");
    return nullptr;
  }
  // Null leaves the new window's own settings in place.
  if (settings) {
    v->settings_ = *settings;
    // A pattern chosen by hand belongs to the image it was chosen for.
    if ((v->settings_.decodeMode & DsModeBayer) && (v->settings_.options & kOptHandPattern))
      v->settings_.decodeMode &= static_cast<uint16_t>(~DsModeBayer);
  }
  v->history_.Assign(history ? history : "");
  v->imageName_ = imageName_;
  v->madeFrom_ = imageName_.Text();
  v->corrDir_ = corrDir_;
  v->flatDir_ = flatDir_;
  v->editName_ = editName_;
  // Set after the assignments, so that the copied names refer to the new window.
  for (FName *n : {&v->imageName_, &v->corrDir_, &v->flatDir_, &v->editName_})
    n->SetOwner(v);
  v->zoom_ = zoom_;
  v->viewFlags_ = viewFlags_;
  // The contents are copied, not the pointers, so each window keeps its own sub-field objects.
  for (int k = 0; k < 3; ++k)
    if (subFields_.fields[k] && v->subFields_.fields[k])
      *v->subFields_.fields[k] = *subFields_.fields[k];
  v->regionList_.CopyFrom(regionList_, 0);
  return v;
}

// The pixels are swapped in, so afterwards image holds what the window had as its local image.
int BitmapView::TakeResultImage(Arry &image) {
  return UseLocalImage(image, true, true) ? kTakenResult : 0;
}

BitmapView *BitmapView::ResultToNewWindow(Arry &image, const char *history,
                                          const DecodeSettings *settings) {
  const bool grey = HoldsGreyData();
  BitmapView *v = NewEditWindow(history, settings, false);
  if (!v)
    return nullptr;
  if (v->TakeResultImage(image) != kTakenResult) {
    CloseQuietly(v);
    return nullptr;
  }
  // UseLocalImage judged the grey state of the new window, which had no source data; the finding
  // from this window has to replace it.
  v->KeepGreyMark(grey);
  // A result keeps the row order of the frames it came from.
  v->fileFormat_ |= fileFormat_ & ImgFmtRowsTopDown;
  return v;
}

BitmapView *BitmapView::DeliverResult(Arry &image, const char *text, bool newWindow,
                                      bool keepSettings, bool keepSubField) {
  if (!HasPixels(image))
    return nullptr;
  // Decided before the settings below are reset: they tell a mosaic from grey data.
  const bool grey = HoldsGreyData();
  if (newWindow) {
    BitmapView *v = ResultToNewWindow(image, text, keepSettings ? &settings_ : nullptr);
    if (v) {
      v->settings_.options |= kOptResultImage;
      v->settings_.decodeMode = static_cast<uint16_t>((v->settings_.decodeMode & ~DsModeMask) | 1);
    }
    return v;
  }
  // Masters taken from raw data do not fit a developed result.
  for (int kind : {int(MasterDark), int(MasterFlat)})
    if (Master(kind).Has(CalibMaster::Raw))
      EnableMaster(kind, 0);
  if (!keepSettings) {
    const DecodeSettings defaults;
    settings_ = defaults;
  }
  settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModeMask) | 1);
  settings_.options |= kOptResultImage;
  const int current = subFields_.current;
  // The result is treated as a cut-out of the current sub-field, whose start becomes the offset: a
  // start at column 100, row 50 gives OffsetAreas(100, 50). Otherwise the selection is dropped.
  if (keepSubField && current >= 0 && subFields_.fields[current]) {
    const SubField s = *subFields_.fields[current];
    OffsetAreas(static_cast<int32_t>(s.axis[0].start), static_cast<int32_t>(s.axis[1].start));
  } else {
    subFields_.current = -1;
  }
  // Added before UseLocalImage, which carries history_ across the change of source.
  if (text && *text)
    AppendHistory(text);
  if (!UseLocalImage(image, true, true))
    return nullptr;
  // Repeated with the early finding, because UseLocalImage tested the data after the settings had
  // changed.
  KeepGreyMark(grey);
  return this;
}

BitmapView *BitmapView::DuplicateEdit(const char *history) {
  const std::string title = frame_ ? frame_->GetCaption() : std::string();
  BitmapView *v = NewEditWindow(history ? history : title.c_str(), nullptr, false);
  if (!v)
    return nullptr;
  // A failed copy may leave the new window half filled, so it is closed instead of returned.
  if (!CopyEditTo(*v)) {
    CloseQuietly(v);
    return nullptr;
  }
  return v;
}

bool BitmapView::CopyEditTo(BitmapView &target) {
  // Needed because the steps below clear the target before reading from this window.
  if (&target == this)
    return true;
  BitmapView &t = target;
  try {
    t.dataSet_ = dataSet_;
    t.dataSetField_.Clear();
    // The target fetches the pixels itself; a detached, negative index is copied without a fetch.
    if (dataSet_ >= 0)
      t.FetchDataSet();
    t.zoom_ = zoom_;
    t.viewFlags_ = viewFlags_;
    t.history_ = history_;
    t.historyCounter_ = historyCounter_;
    t.settings_ = settings_;
    t.SetSettingsInUse(nullptr);
    t.listPosition_ = -1;
    t.image_.Clear();
    if (HasPixels(localImage_)) {
      // A real copy between the windows, while image_ and localImage_ of the target share their
      // pixels.
      t.localImage_.CopyFrom(localImage_, 0);
      t.image_.Assign(t.localImage_, Arry::CopyShare);
      t.hasWeights_ = hasWeights_;
      const bool odd = t.localImage_.DimSize(1) & 1;
      t.settings_.decodeMode = static_cast<uint16_t>(odd ? t.settings_.decodeMode | DsModeOddRow
                                                         : t.settings_.decodeMode & ~DsModeOddRow);
      t.KeepGreyMark(HoldsGreyData());
    } else {
      t.localImage_.Clear();
    }

    // Masters slot by slot; one stored aside in a file that is still there is read from it.
    bool reread[kMasterSlots] = {};
    for (int kind = 0; kind < kMasterSlots; ++kind) {
      CalibMaster &from = Master(kind);
      CalibMaster &to = t.Master(kind);
      to.ClearImage();
      to.weight = from.weight;
      to.flags = from.flags;
      to.description = from.description;
      to.fileName = from.fileName;
      const bool storedAside = (from.flags & 3) == CalibMaster::Stored;
      if (storedAside && FileExists(from.fileName)) {
        // A bias is marked as pending here, whereas dark and flat are reloaded further down, after
        // list and regions are in place.
        if (kind == MasterBias)
          to.flags |= CalibMaster::Pending;
        reread[kind] = kind == MasterDark || kind == MasterFlat;
        continue;
      }
      // The file is gone, so the pixels in memory are copied and the stored mark is removed;
      // otherwise the copy would still count as kept in a file.
      if (storedAside)
        to.flags &= ~uint32_t{CalibMaster::Stored};
      if (from.HasImage())
        to.image.CopyFrom(from.image, 0);
    }
    t.dark_.scaling.darkTemp = dark_.scaling.darkTemp;
    t.dark_.scaling.biasTemp = dark_.scaling.biasTemp;
    t.flatTable_.Invalidate();

    t.list_ = list_;
    *t.subFields_.fields[2] = *subFields_.fields[2];
    t.regionList_.CopyFrom(regionList_, 0);
    std::memcpy(t.alignBlock_, alignBlock_, sizeof alignBlock_);
    // A master that cannot be reloaded loses its stored mark too.
    for (int kind : {int(MasterDark), int(MasterFlat)})
      if (reread[kind] && !t.ReloadMasterFile(kind, nullptr, nullptr))
        t.Master(kind).flags &= ~uint32_t{CalibMaster::Stored};
    t.distortionTemplate_.Clear();
    if (distortionTemplate_.Rank() == 2 && HasPixels(distortionTemplate_))
      t.distortionTemplate_.CopyFrom(distortionTemplate_, 0);
    t.appliedCrop_ = appliedCrop_;
  } catch (const std::bad_alloc &) {
    MsgBoxEx(this, 0, kNoMemory, kImageCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  // An own image was copied above; a list master has to be loaded from its file by the target.
  if (!t.HasLocalImage() && t.ImageListActive() && t.list_.HasMaster())
    t.ShowMaster(true);
  else
    t.RequestRedraw(true);
  t.editBound_ = false;
  t.MarkModified();
  return true;
}

bool BitmapView::TakeStackResult(WorkImage &work, int offset, double factor) {
  try {
    Arry result;
    // A failed store and an empty result end in the same message, before the settings or the
    // current image are changed.
    if (!work.StoreScaled(offset, factor, &result) || !HasPixels(result)) {
      MsgBoxEx(this, 0, "Das Bild enthält keine Daten!", kImageCaption, MB_OK | MB_ICONERROR);
      return false;
    }
    settings_.options |= kOptResultImage;
    // Swapping avoids a second copy of the pixels; the former local image is released with result
    // on return.
    return UseLocalImage(result, true, true);
  } catch (const std::bad_alloc &) {
    MsgBoxEx(this, 0, kNoMemory, kImageCaption, MB_OK | MB_ICONERROR);
    return false;
  }
}
