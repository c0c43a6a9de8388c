// The image window's conversion command: the options of dialog "Bilder konvertieren", the job
// over the selected images with the window's calibration, the folder and format, then the
// modeless conversion run that owns the job.

#include "image/decode/decode_settings.h"
#include "image/files/image_save.h"
#include "imagewin/convert/res/convert_resources.h"
#include "imagewin/regions/sub_fields.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "stack/calib/corr_iter_prepare.h"
#include "stack/convert/convert_job.h"
#include "stack/imagelist/image_list_entry.h"
#include "stack/options/stack_options_dialog.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

using namespace platform;

namespace {

constexpr const char *kNoMemory = "Bildaddition abgebrochen: Nicht genug Speicher verfügbar!";
constexpr const char *kBayerScale =
    "Bayer-Bilder können nur mit Skalierungsfaktor eins erzeugt werden!";
constexpr const char *kBadCombination = "Nicht erlaubte Kombination von Optionen:";
constexpr const char *kCaption = "Bilder konvertieren:";
constexpr const char *kGrowField =
    "Achtung: Der verwendete Ausschnitt ist so gewählt, dass das konvertierte Bild eine andere "
    "Bayermatrix besitzt!\nSoll der Ausschnitt so vergrößert werden, dass die Bayermatrix "
    "erhalten bleibt?";
constexpr const char *kNameIgnored =
    "Dateiname wird ignoriert - der gewählte Dateityp bestimmt das Format";
constexpr const char *kTargetTitle = "Zielformat und -verzeichnis für Konvertierung wählen:";
constexpr const char *kNoImage = "Kein Bild verfügbar!";

// Bits 0 to 12, one for each of the 13 check boxes of the dialog.
constexpr uint32_t kShownBits = 0x1FFFu;
// Bits 3 to 6, 9 and 10, the ones the template creates as hidden boxes. The two masks together
// leave 0x1FFF & ~0x678 = 0x1987 as boxes the user can change.
constexpr uint32_t kHiddenBits = (0xFu << 3) | (1u << 9) | (1u << 10);
constexpr double kMaxByteValue = 255.9961;

// Bit 8 here means "save as Bayer image"; the list's own bit 8 (Bayer drizzle) is kept apart.
uint32_t &ProgramConvertBits() {
  // One word for the whole process: all image windows share it, and it starts at 0 with each
  // program run.
  static uint32_t word = 0;
  return word;
}

// The edits of the dialog: the addition's values of the list, and the JPEG quality.
struct ConvertRows {
  AutoEditItem items[7];
  // One pointer more than there are items: the last one stays null and ends the list, which is
  // passed on without a count.
  AutoEditItem *rows[8] = {};

  // The items keep the addresses of v and quality, so both must outlive the dialog. A negative id
  // marks an edit as disabled: the first block edit gets -19206 when the list has fewer than two
  // images.
  AutoEditItem *const *Bind(StackOptionValues &v, int32_t &quality, bool offsetEnabled) {
    const auto id = [](int n, bool enabled) { return enabled ? n : -n; };
    const bool block = v.listSize >= 2;
    // At least 1, so the range of the block edits is never reversed.
    const int32_t most = std::max(v.listSize, 1);
    items[0].InitInt(&quality, 1, 100, kCvQualityId);
    items[1].InitDbl(&v.selectLimit, 0, 1e30, kCvSelectLimitId);
    items[2].InitDbl(&v.backgroundDeviation, 0, kMaxByteValue, kCvBackDeviationId);
    items[3].InitDbl(&v.backgroundIntensity, 0, kMaxByteValue, kCvBackIntensityId);
    items[4].InitDbl(&v.zeroOffset, 0, kMaxByteValue, id(kCvZeroOffsetId, offsetEnabled));
    items[5].InitInt(&v.first, 1, most, id(kCvBlockFirstId, block));
    items[6].InitInt(&v.last, 1, most, id(kCvBlockLastId, block));
    for (int i = 0; i < 7; ++i)
      rows[i] = &items[i];
    return rows;
  }
};

// ConvertRows has to stay the first base. Bases are constructed in this order, and Bind fills the
// rows while the arguments for AutoInputDialog are evaluated; in the other order the rows would be
// initialized only afterwards and lose their contents.
class ConvertDialog : private ConvertRows, public AutoInputDialog {
public:
  ConvertDialog(Window *parent, AutoOptions &o, StackOptionValues &v, int32_t &quality,
                bool offsetEnabled)
      : AutoInputDialog(parent, DialogInfo{kConvertHelp, RegisterConvertResources()}, o,
                        Bind(v, quality, offsetEnabled), nullptr) {}
};

} // namespace

void BitmapView::ConvertCommand() {
  if (list_.Size() < 1)
    return;
  try {
    const uint32_t raw = RawFlags();
    const bool rawType = raw & 1, undecoded = raw & 2;
    const bool bayer = (EffectiveMode() & DsModeBayer) != 0;

    StackOptionValues v;
    // Works on a copy, so a cancelled dialog leaves the list as it was.
    v.LoadValues(list_);
    // Brings the stored quality into the range of the edit: 0 becomes 1.
    int32_t quality = std::clamp<int32_t>(jpegQuality_, 1, 100);

    AutoOptions o;
    o.firstButton = kCvOkId;
    o.firstCheck = kCvFirstCheckId;
    o.checkCount = 13;
    const uint32_t listBits = list_.StackOptions == ImageList::OptionUnset
                                  ? list_.DefaultStackOptions(true)
                                  : list_.StackOptions;
    // Bit 8 is exchanged for the dialog: with 0x0101 in the list and 0 in the program's word, the
    // dialog starts with 0x0001.
    o.checkBits =
        ((listBits & ~StackOptBayerDrizzle) | (ProgramConvertBits() & StackOptBayerDrizzle)) &
        kShownBits;
    uint32_t enable = kShownBits & ~kHiddenBits;
    if (!HasActiveSubField())
      enable &= ~StackOptSubField;
    if (!bayer)
      enable &= ~StackOptBayerDrizzle;
    if (rawType || bayer)
      o.checkBits &= ~StackOptAlpha;
    o.checkEnable = enable;
    bool offsetEnabled = false;
    // The offset can be edited only for raw data that is being decoded.
    if (rawType && !undecoded) {
      offsetEnabled = true;
      if (!(raw & 0x800))
        v.zeroOffset = 0;
    }
    o.firstRadio = kCvScaleGroupId;
    o.radioCount = kStackScaleCount;
    o.radioIndex = ShownScaleIndex(list_);
    // A refused combination shows the dialog again, with the entries still held in o, v and
    // quality.
    for (;;) {
      {
        ConvertDialog dialog(this, o, v, quality, offsetEnabled);
        dialog.RunModal();
      }
      if (o.result != 1)
        return;
      // The entries are stored before the combination is checked, so they are kept even if the
      // user cancels after the warning.
      v.StoreValues(list_);
      jpegQuality_ = static_cast<uint16_t>(quality);
      list_.StackScaling = o.radioIndex;
      ProgramConvertBits() = o.checkBits & StackOptBayerDrizzle;
      // Takes bit 8 apart again: if the list had 0x0001 and the user ticks the Bayer box, the
      // program's word becomes 0x0100 and the list keeps 0x0001.
      uint32_t word = (o.checkBits & ~StackOptBayerDrizzle) | (listBits & StackOptBayerDrizzle);
      if (!(o.checkEnable & StackOptSubField))
        word &= ~StackOptSubField;
      list_.StackOptions = static_cast<uint16_t>(word);
      if (bayer && (o.checkBits & StackOptBayerDrizzle) &&
          StackScaleFactor(list_.StackScaling) != 1.0) {
        MsgBoxEx(this, 0, kBayerScale, kBadCombination, MB_OK | MB_ICONEXCLAMATION);
        continue;
      }
      break;
    }
    const bool saveBayer = bayer && (o.checkBits & StackOptBayerDrizzle);

    auto job = std::make_unique<ConvertJob>(&ActiveSettings(), &list_);
    ResetMasterAlignment();
    const ImageListEntry *master = list_.MasterEntry();
    // Without a master entry the default entry takes its place, and the second argument is then
    // true in any case.
    job->SetMaster(master ? master : &ImageListEntry::Defaults(), HasLocalImage() || !master);
    job->jpegQuality = static_cast<uint16_t>(quality);
    job->zeroOffset = list_.ZeroOffset;
    job->BuildList();
    InitCorrIterCopy(*this, job->corr, rawType && !undecoded && list_.ZeroOffset != 0 ? 1 : 0);

    WorkImage &w = job->accumulator;
    const double scale = StackScaleFactor(list_.StackScaling);
    // The limit lies a little above one half, so the scales 1/2, 1/3 and 1/4 are all caught
    // without an exact comparison.
    if (scale <= 0.51)
      w.decoder.interpolation = -1; // simple interpolation
    w.scale = scale;
    // Raw output keeps the colour matrix, so the decoder is set not to treat its input as a Bayer
    // image; only the low two bits of the code are passed as the phase.
    const bool rawOut = saveBayer || HoldsRawData();
    if (rawOut) {
      w.decoder.SetBayerInput(false);
      w.decoder.SetRawInputDisabled(true);
      w.decoder.SetPhase(ActiveSettings().BayerCodeForReaders() & 3);
    }
    if (o.checkBits & StackOptSubField) {
      const Arry *image = CurrentImage();
      if (!image || image->Rank() < 2 || !image->Data()) {
        ShowImageError(kNoImage);
        return;
      }
      const int32_t W = static_cast<int32_t>(image->DimSize(0));
      const int32_t H = static_cast<int32_t>(image->DimSize(1));
      const SubField *f = HasActiveSubField() ? ActiveSubField() : &list_.subFields[0];
      const SubFieldAxis &ax = f->axis[0], &ay = f->axis[1];
      // The start is clamped into the image, and an axis without a definition takes the full size.
      // The 64-bit type keeps the sums below from overflowing.
      int64_t x = std::clamp<int32_t>(ax.start, 0, W), y = std::clamp<int32_t>(ay.start, 0, H);
      int64_t fw = ax.IsDefined() ? int64_t{ax.count} : W;
      int64_t fh = ay.IsDefined() ? int64_t{ay.count} : H;
      // The matrix repeats every two pixels, so the field needs an even first column and an even
      // number of rows left over beyond its end. With H = 100, y = 10 and fh = 25 there are 65
      // rows left; fh = 26 makes it 64. For columns, x = 7 and fw = 20 become 6 and 21, which
      // leaves the right edge at 27.
      if (rawOut && ((x & 1) || ((H - y - fh) & 1)) &&
          MsgBoxEx(this, 0, kGrowField, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (x & 1)
          --x, ++fw;
        if ((H - y - fh) & 1)
          ++fh;
      }
      // The count may still reach beyond the image: W = 100, x = 90 and fw = 20 leave 10 columns.
      fw = std::clamp<int64_t>(fw, 0, W - x);
      fh = std::clamp<int64_t>(fh, 0, H - y);
      w.AllocateWindow(W, H, static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<uint32_t>(fw), static_cast<uint32_t>(fh), scale);
      croppedI cell{};
      // The origin is taken only now, after a possible enlargement has moved the first column.
      cell.firstColumn = static_cast<int32_t>(x);
      cell.firstRow = static_cast<int32_t>(y);
      w.decoder.SetCellXor(cell);
    }

    // The name part only stands in for the source names: the window keeps its own file name,
    // which later runs take as the history of their results.
    FName target = imageName_;
    target.SetNamePart(kNameIgnored);
    const int format = AskImageSaveName(*this, target, 0, kTargetTitle);
    // Cancelling here drops the job with its unique_ptr, while the options stored above remain.
    if (format <= 0)
      return;
    job->target.Assign(target.Text());
    job->format = format;
    Application *app = Application::Current();
    Window *owner = app && app->GetMainWindow() ? app->GetMainWindow() : this;
    // release() hands the job to the dialog; from here on the unique_ptr no longer frees it.
    auto *dialog = new CnvProgressDialog(owner, job.release(), true);
    dialog->SetDeleteOnClose(true);
    // A dialog that was never created is never closed either, so deletion on closing does not
    // happen and it is deleted here.
    if (!dialog->Create())
      delete dialog;
  } catch (const std::bad_alloc &) {
    ShowImageError(kNoMemory);
  }
}
