// The image, the raw image or a master into a data set, and the free gradation curve to and from
// a data set (the export and import submenus of the file menu).

#include "imagewin/view/bitmap_view.h"

#include "app/client/brelix.h"
#include "base/datafile/file_names.h"
#include "image/calib/calib_master.h"
#include "image/decode/decode_modes.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace {

// Flags of ExportImageToDataSet.
constexpr uint32_t kEightBits = 0x01;
// Selects the picture as rendered for display. With neither this nor a master flag, the current
// image's own data is exported.
constexpr uint32_t kRendered = 0x02;
// The master flags are tested before kRendered, and the dark one before the flat one.
constexpr uint32_t kDarkMaster = 0x04;
constexpr uint32_t kFlatMaster = 0x08;
// Has an effect only together with kRendered, where it asks for the mosaic.
constexpr uint32_t kBayer = 0x10;

struct ExportCommand {
  int id;
  uint32_t flags;
};
// Each source is listed twice, without and with kEightBits.
constexpr ExportCommand kExportCommands[] = {
    {18265, kRendered},
    {18266, kRendered | kEightBits},
    {18267, kRendered | kBayer},
    {18268, kRendered | kBayer | kEightBits},
    {18269, 0},
    {18270, kEightBits},
    {18287, kDarkMaster},
    {18288, kDarkMaster | kEightBits},
    {18407, kFlatMaster},
    {18408, kFlatMaster | kEightBits},
};

constexpr const char *kExportPrompt = "In welchen Datensatz soll das Bild exportiert werden?";
constexpr const char *kGradationExportPrompt =
    "In welchen Datensatz soll die Gradationskurve exportiert werden?";
constexpr const char *kGradationImportPrompt =
    "Welcher Datensatz soll als Gradationskurve importiert werden?";
constexpr const char *kNoMemory = "Nicht ausreichend Speicher verfügbar!";

// A shared view of the part of source that ranges (or the whole, for null) covers, cut to the
// source's own size.
void SubFieldView(const Arry &source, const ArryRange *ranges, Arry &view) {
  view.Assign(source, Arry::CopyShare);
  if (!ranges)
    return;
  // Cuts each axis separately: with 100 columns, start 90 and count 30 become 90 and 10; start 150
  // becomes 99 with a count of 1.
  for (int a = 0; a < 2; ++a) {
    const int64_t extent = source.DimSize(a);
    const int64_t start = std::min<int64_t>(ranges[a].start, std::max<int64_t>(extent - 1, 0));
    const int64_t count = std::min<int64_t>(ranges[a].count, extent - start);
    // At least one element stays on each axis, so an empty range does not give an empty view.
    view.SubRangeDim(static_cast<int32_t>(start), static_cast<int32_t>(std::max<int64_t>(count, 1)),
                     1, a);
  }
}

// Every 16-bit pixel as the packed number of the upper bytes of its colour words.
Arry PackedEightBit(const Arry &pixels) {
  // The result is double, which holds every packed value up to 16777215 exactly.
  const uint32_t counts[2] = {pixels.DimSize(0), pixels.DimSize(1)};
  Arry packed(ArrDouble, 2, counts);
  Arr2DIter in, out;
  in.Init(&pixels);
  out.Init(&packed);
  // Both iterators advance in step over fields of equal size. The body runs before the first test,
  // so the field must hold at least one pixel.
  do {
    const dRGB16 p = dRGB16::Load(in.address);
    // The words 0x1234, 0xABCD and 0xFF00 give 18 + 256 * 171 + 65536 * 255 = 16755474. The first
    // word lands in the lowest byte, which Brelix::DataSetToDib writes as red.
    const double v = (p.w[0] >> 8) + 256.0 * (p.w[1] >> 8) + 65536.0 * (p.w[2] >> 8);
    std::memcpy(out.address, &v, sizeof v);
    out.Next();
  } while (in.Next());
  return packed;
}

// The values 0 to n - 1, used as plain column and row numbers for the axes of a new field.
Arry Counting(uint32_t n) {
  Arry a(ArrDouble, n);
  double *p = reinterpret_cast<double *>(a.Data());
  for (uint32_t i = 0; i < n; ++i)
    p[i] = i;
  return a;
}

} // namespace

// An id missing from the table does nothing.
void BitmapView::CmExportImage(int id) {
  for (const ExportCommand &c : kExportCommands)
    if (c.id == id)
      ExportImageToDataSet(c.flags);
}

// Builds the field and its comment completely before the data set is touched, so a failure up to
// that point leaves the set as it was. False covers a cancelled choice, a missing source and an
// error already shown.
bool BitmapView::ExportImageToDataSet(uint32_t flags) {
  // Gives null if the client is of another kind, and the export is then refused.
  auto *client = dynamic_cast<Brelix *>(client_);
  if (!client)
    return false;
  const int index = client->AskTargetDataSet(kExportPrompt, DataSetPreselection(), 1, nullptr);
  if (index < 0)
    return false;
  BrelixData *set = client->DataSet(index);
  if (!set)
    return false;
  const bool eightBits = flags & kEightBits;
  // When the target is the data set this window shows, its axes and comment are kept and the
  // window is refreshed afterwards.
  const bool intoShown = index == dataSet_;
  const int masterKind = (flags & kDarkMaster)   ? MasterDark
                         : (flags & kFlatMaster) ? MasterFlat
                                                 : -1;
  try {
    Arry field;
    std::string comment;
    if (masterKind >= 0) {
      const CalibMaster &master = Master(masterKind);
      if (!master.HasImage())
        return false;
      Arry view;
      SubFieldView(master.image, SubFieldRange(), view);
      if (eightBits)
        field = PackedEightBit(view);
      else
        field.Assign(view, 0);
      // A stored master is named by its file, provided it has a name; otherwise its description
      // serves.
      if ((master.flags & 3) == CalibMaster::Stored && master.fileName.text)
        comment = GetFileName(master.fileName.text);
      else
        comment = master.description.text ? master.description.text : "";
    } else if (flags & kRendered) {
      if (!ImageShown())
        return false;
      // Sixteen bits come directly from the renderer. Eight bits take the way over the display
      // bitmap, which ImportBitmap turns into a field; a null error text means success.
      if (!eightBits) {
        if (!RenderImage(&field, (flags & kBayer) ? 1 | RenderMosaic : 1))
          return false;
      } else {
        std::unique_ptr<Dib> dib = RenderDisplayDib((flags & kBayer) ? int{RenderMosaic} : 0);
        const char *error = dib ? ImportBitmap(this, field, *dib, 0) : kNoMemory;
        if (error) {
          ErrorBox(this, error);
          return false;
        }
      }
    } else {
      const Arry *image = CurrentImage();
      if (!image)
        return false;
      const ArryRange *ranges = SubFieldRange();
      // The shown data set copied onto itself would not change.
      if (intoShown && !ranges)
        return true;
      Arry view;
      SubFieldView(*image, ranges, view);
      // Packing reads each element as a dRGB16, so it is limited to mode 1. Data in other modes is
      // copied unchanged, even if eight bits were asked for.
      if (eightBits && (EffectiveMode() & DsModeMask) == 1)
        field = PackedEightBit(view);
      else
        field.Assign(view, 0);
    }
    // The areas and the description belong to the window's image, so a master's comment goes
    // without them.
    if (masterKind < 0) {
      AreasText(comment, -2);
      NewStr description;
      CopyDescription(description);
      comment += " ";
      comment += description.text ? description.text : "";
    }
    // The two notifications enclose the exchange: true before the first array is swapped, false
    // after the last.
    client->NotifyDataSetChange(true, index);
    // Read before the swap, after which field holds the set's former data.
    const uint32_t width = field.DimSize(0), height = field.DimSize(1);
    set->Z.Swap(field);
    if (!intoShown) {
      Arry x = Counting(width), y = Counting(height);
      set->X.Swap(x);
      set->Y.Swap(y);
      set->noZ = 0;
      client->SetDataSetComment(index, comment.c_str());
    }
    client->NotifyDataSetChange(false, index);
    client->DataSetChanged(index, false);
    if (intoShown)
      Refresh();
    return true;
  } catch (const std::bad_alloc &) {
    ShowImageError(kNoMemory);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  }
  return false;
}

// Copies the curve of the settings in use as X and Y of the chosen set. Refused unless those
// settings use a free curve.
bool BitmapView::ExportGradation() {
  auto *client = dynamic_cast<Brelix *>(client_);
  const DecodeSettings &s = *settingsInUse_;
  if (!client || !s.UsesFreeCurve())
    return false;
  const int index = client->AskTargetDataSet(kGradationExportPrompt, -1, 1, nullptr);
  BrelixData *set = index >= 0 ? client->DataSet(index) : nullptr;
  if (!set)
    return false;
  try {
    // Copied before the set is announced as changing, so a failed allocation here leaves it
    // untouched.
    Arry x, y;
    x.Assign(s.curve.X, 0);
    y.Assign(s.curve.Y, 0);
    client->NotifyDataSetChange(true, index);
    set->X.Swap(x);
    set->Y.Swap(y);
    // Marks the set as a curve without a field; ExportImageToDataSet resets this when it stores
    // one.
    set->noZ = 1;
    const std::string comment = "Gradation - " + (frame_ ? frame_->GetCaption() : std::string());
    client->SetDataSetComment(index, comment.c_str());
    client->NotifyDataSetChange(false, index);
    client->DataSetChanged(index, false);
    return true;
  } catch (const std::exception &e) {
    ErrorBox(this, e.what());
  }
  return false;
}

// Goes into the window's own settings_, whereas the export reads settingsInUse_.
bool BitmapView::ImportGradation() {
  auto *client = dynamic_cast<Brelix *>(client_);
  if (!client)
    return false;
  const int index = client->AskTargetDataSet(kGradationImportPrompt, -1, 0, nullptr);
  const BrelixData *set = index >= 0 ? client->DataSet(index) : nullptr;
  if (!set)
    return false;
  const bool spline = settings_.gradationType == GradFreeSpline;
  // SetCurve returns the reason for a refusal, or null when the curve was accepted; only then is
  // the image refreshed.
  if (const char *refused = settings_.SetCurve(set->X, set->Y, spline)) {
    ErrorBox(this, refused);
    return false;
  }
  Refresh();
  return true;
}
