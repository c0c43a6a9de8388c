// Commands 17850 and 17851: dialog 19060 with its checks, the fit of the rendered image, and the
// result delivered with its master (Flat when flattening, Dark for the background).

#include "base/text/any_error.h"
#include "image/calib/calib_master.h"
#include "image/calib/corr_iter.h"
#include "image/pixels/drgb16.h"
#include "image/surface/tile_iter.h"
#include "imagewin/postproc/polynom_surface.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/render/render_image.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/accum/frame_prep.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"
#include "ui/progress/progress_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace platform;

namespace {

constexpr const char *kCaption = "Polynom- und Streifenkorrektur";
constexpr const char *kFitError = "Fehler bei der Polynomanpassung:";
constexpr const char *kRadialOrder =
    "Radial-symmetrische Polynome müssen von mindestens zweiter Ordnung sein!";
constexpr const char *kRadialTiles =
    "Radial-symmetrische Polynome können nicht abschittsweise berechnet werden!";
constexpr const char *kNothingChosen = "Es wurde keine der Korrekturfunktionen ausgewählt!";
constexpr const char *kTilesOutside = "Abschittsweise berechnete Polynome können nicht außerhalb "
                                      "des aktuellen Ausschnitts angewandt werden!";
constexpr const char *kRegionsContradict =
    "Die Pixelauswahl nach der Bereichsliste ist widersprüchlich!";
constexpr const char *kInnerTile = "Die innere Kachelgröße muss die Polynomordnung übertreffen!";
constexpr const char *kManyTiles =
    "Achtung: Große Kachelzahlen führen zu sehr langen Berechnungsdauern!\nTrotzdem fortsetzen?";

// The bits follow the dialog's twelve check boxes, which PolynomCorrection sets up from firstCheck
// with a count of 12.
enum : uint32_t {
  kJoint = 0x001,
  kNewWindow = 0x002,
  kWholeImage = 0x004,
  kOutsideSubField = 0x008,
  kRowStripes = 0x010,
  kColumnStripes = 0x020,
  kRadial = 0x040,
  kStripesOnly = 0x080,
  kHiddenChannels = 0x100,
  kWhiteOnly = 0x200,
  kInsideRegions = 0x400,
  kOutsideRegions = 0x800,
};
constexpr int64_t kTileWarning = 10001;

struct PolynomRows {
  // The dialog works through these pointers, so the items must live as long as it does. The fifth
  // pointer stays null and ends the list.
  AutoEditItem items[4];
  AutoEditItem *rows[5] = {};
  AutoEditItem *const *Bind(PolynomSettings &s, bool weights) {
    items[0].InitInt(&s.order, -1, 16, kPolyOrderId);
    items[1].InitDbl(&s.limit, 1.0 / 256, 256, kPolyLimitId);
    // Without weights the row gets the negated id.
    items[2].InitInt(&s.weightLimit, 0, 65535, weights ? kPolyWeightId : -kPolyWeightId);
    items[3].InitInt(&s.tileSize, 0, 1048575, kPolyTileId);
    for (int i = 0; i < 4; ++i)
      rows[i] = &items[i];
    return rows;
  }
};

// The order of the bases matters: PolynomRows is constructed first, so Bind can already fill the
// items while the arguments for AutoInputDialog are being evaluated.
class PolynomDialog : private PolynomRows, public AutoInputDialog {
public:
  PolynomDialog(Window *parent, AutoOptions &o, PolynomSettings &s, bool weights)
      : AutoInputDialog(parent, DialogInfo{0, RegisterBackgroundFitResources()}, o, Bind(s, weights),
                        nullptr) {}
};

// The grid of a fit over a rectangle, continued over the whole image.
SampleGrid ExtendedGrid(int32_t width, int32_t height, const int32_t area[4]) {
  const SampleGrid inner = SampleGrid::Image(area[2], area[3]);
  const double aspect = double(area[3]) / area[2];
  SampleGrid g{Arry(ArrDouble, uint32_t(width)), Arry(ArrDouble, uint32_t(height))};
  auto *px = reinterpret_cast<double *>(g.x.Data());
  auto *py = reinterpret_cast<double *>(g.y.Data());
  // Keeps the fitted area at -1 to 1 and lets other pixels run beyond it. With a start of 100 and
  // a width of 201, column 100 maps to -1, column 300 to 1 and column 0 to -2. A width of one
  // pixel would divide by zero and gets 0.
  for (int32_t i = 0; i < width; ++i)
    px[i] = area[2] > 1 ? -1 + 2.0 * (i - area[0]) / (area[2] - 1) : 0;
  for (int32_t j = 0; j < height; ++j)
    py[j] = area[3] > 1 ? -aspect + 2 * aspect * (j - area[1]) / (area[3] - 1) : 0;
  return g;
}

} // namespace

void BitmapView::CmPolynomCorrection(int id) { PolynomCorrection(id == 17850); }

// Returns 1 to go ahead, 0 to show the dialog again and -1 to give up. The first rule that is
// broken decides; its message box yields 0 for OK and -1 for Cancel.
int BitmapView::CheckPolynomOptions(const PolynomSettings &s, uint32_t bits, bool hasRegions) {
  const auto ask = [this](const char *text) {
    return MsgBoxEx(this, 0, text, kCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK ? 0 : -1;
  };
  // The radial box counts only from order 1 upwards; with order 0 or -1 the settings are treated
  // as not radial.
  const bool radial = (bits & kRadial) && s.order >= 1;
  const bool sub = PartialCurrentSubField();
  if (radial && s.order == 1)
    return ask(kRadialOrder);
  if (radial && s.tileSize > 0)
    return ask(kRadialTiles);
  // A negative order means no polynomial, so at least one kind of stripe correction must be
  // chosen.
  if (!radial && s.order < 0 && !(bits & (kRowStripes | kColumnStripes)))
    return ask(kNothingChosen);
  // Tiles exist only where samples were fitted, so unlike a single polynomial they cannot be
  // continued beyond the sub-field.
  if (!radial && s.tileSize > 0 && sub && (bits & kWholeImage) && (bits & kOutsideSubField))
    return ask(kTilesOutside);
  if (hasRegions && (bits & kInsideRegions) && (bits & kOutsideRegions))
    return ask(kRegionsContradict);
  const Arry *image = CurrentImage();
  if (s.tileSize > 0 && s.order >= 0 && image) {
    int64_t extent[2] = {image->DimSize(0), image->DimSize(1)};
    if (sub)
      if (const ArryRange *r = SubFieldRange()) {
        extent[0] = r[0].count;
        extent[1] = r[1].count;
      }
    const TileSpec spec = TileSpec::Make(s.order, s.tileSize, false);
    for (const int64_t n : extent) {
      TileAxis axis;
      FitTileAxis(axis, spec, int32_t(n));
      // What remains of a tile after taking its overlap off both ends must exceed the order. Both
      // axes are tested, because the fitted tile size can differ between them.
      if (s.order >= axis.size - 2 * axis.overlap)
        return ask(kInnerTile);
    }
    // Estimates the number of tiles from a step of five eighths of the tile size. Size 64 gives
    // step 40, so 4000 by 3000 pixels make 100 * 75 = 7500 tiles and no question; size 32 gives
    // 30000 and asks. The minimum of 1 prevents a division by zero at size 1.
    const int64_t step = std::max<int64_t>(1, 5 * int64_t{s.tileSize} / 8);
    if ((extent[0] / step) * (extent[1] / step) >= kTileWarning) {
      const int answer = MsgBoxEx(this, 0, kManyTiles, kCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
      return answer == IDYES ? 1 : answer == IDNO ? 0 : -1;
    }
  }
  return 1;
}

// Prepares the dialog, repeats it until the options pass the checks, and then runs the fit. The
// record depends on flatten, so both commands keep their own settings.
void BitmapView::PolynomCorrection(bool flatten) {
  const Arry *image = CurrentImage();
  const unsigned shown = (settingsInUse_->options >> 2) & 7u;
  if (!image || !shown)
    return;
  const int shownCount = int(shown & 1) + int((shown >> 1) & 1) + int((shown >> 2) & 1);
  PolynomSettings &s = PolynomRecord(flatten);
  const bool sub = PartialCurrentSubField();
  const bool hasRegions = regions::RegionCount(regionList_) > 0;
  uint32_t enable = s.checkMask;
  // Boxes without meaning for this image are disabled: sub-field options without a sub-field,
  // region options without a list, and hidden channels when all three are shown.
  if (!sub)
    enable &= ~(kWholeImage | kOutsideSubField);
  if (!hasRegions)
    enable &= ~(kInsideRegions | kOutsideRegions);
  if (shownCount >= 3)
    enable &= ~kHiddenChannels;
  s.enabled = enable;
  AutoOptions o;
  o.firstButton = s.okId;
  o.firstCheck = s.firstCheck;
  o.checkCount = 12;
  o.checkBits = s.bits & s.checkMask;
  o.checkEnable = enable;
  uint32_t bits = 0;
  for (;;) {
    {
      // The inner block destroys the dialog before the checks can put up message boxes.
      PolynomDialog dialog(this, o, s, hasWeights_);
      dialog.RunModal();
    }
    if (o.result != 1)
      return;
    // The stored bits keep the ticks of disabled boxes for a later image, while the run uses just
    // the enabled ones.
    s.bits = o.checkBits & s.checkMask;
    bits = s.bits & enable;
    const int verdict = CheckPolynomOptions(s, bits, hasRegions);
    if (verdict < 0)
      return;
    if (verdict > 0)
      break;
  }
  try {
    RunPolynomCorrection(flatten, s, bits, shown);
  } catch (const std::bad_alloc &) {
    ShowImageError("Nicht genügend Speicher verfügbar!");
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  }
}

// Renders the image, fits the chosen surface, builds a master from it and delivers image and
// master together. Any failure before the delivery returns without changing a window.
void BitmapView::RunPolynomCorrection(bool flatten, const PolynomSettings &s, uint32_t bits,
                                      unsigned shown) {
  const int shownCount = int(shown & 1) + int((shown >> 1) & 1) + int((shown >> 2) & 1);
  const bool sub = PartialCurrentSubField();
  // With this set, the whole image is rendered but only the sub-field supplies samples. With a
  // sub-field and the option off, the rendering itself covers just the sub-field.
  const bool fitSub = sub && (bits & kWholeImage);
  const bool radial = (bits & kRadial) && s.order >= 1;
  const bool tiled = s.tileSize > 0 && s.order >= 0;
  const bool hasRegions = regions::RegionCount(regionList_) > 0;
  SampleSelection sel;
  const bool all = (bits & kJoint) && (bits & kHiddenChannels);
  // Hidden channels take part only in a joint fit that asks for them; otherwise the selection
  // follows the shown ones.
  for (int c = 0; c < 3; ++c)
    sel.channel[c] = all || (shown >> c & 1u) ? 1 : 0;
  // A joint fit of a single channel would be the same as a separate one, so joint is set only when
  // more than one can contribute.
  if ((bits & kJoint) && (shownCount != 1 || (bits & kHiddenChannels)))
    sel.joint = (bits & kWhiteOnly) ? -1 : 1;
  // The largest limit, 256, would give 65536, so it is capped at the highest 16-bit value.
  sel.limit = std::min(65535.0, s.limit * 256);
  sel.weightLimit = s.weightLimit;

  // The image as shown: the whole one when the fit reads a sub-field of it.
  ArryRange range[2] = {};
  if (const ArryRange *r = sub ? SubFieldRange() : nullptr) {
    range[0] = r[0];
    range[1] = r[1];
  }
  Arry rendered;
  if (!RenderImage(&rendered, 0x21u | (fitSub ? uint32_t(RenderWhole) : 0u)))
    return;
  const int32_t width = int32_t(rendered.DimSize(0)), height = int32_t(rendered.DimSize(1));
  int32_t area[4] = {0, 0, width, height};
  if (fitSub)
    area[0] = range[0].start, area[1] = range[1].start, area[2] = range[0].count,
    area[3] = range[1].count;
  Arry fitImage;
  if (fitSub && !CopyCut(fitImage, &rendered, range))
    return;
  const Arry &samples = fitSub ? fitImage : rendered;

  // The region list relative to the samples.
  std::vector<regions::Region> regionRects;
  int regionUse = 0;
  if (hasRegions && (bits & (kInsideRegions | kOutsideRegions))) {
    regionRects = regions::ReadRegions(regionList_);
    sel.regions = &regionRects;
    sel.insideRegions = (bits & kInsideRegions) != 0;
    // The list counts from the corner of the whole image and the samples from that of the
    // sub-field; the origin links the two.
    sel.originX = sub ? range[0].start : 0;
    sel.originY = sub ? range[1].start : 0;
    regionUse = sel.insideRegions ? 1 : 2;
  }

  const SampleGrid grid = SampleGrid::Image(area[2], area[3]);
  SurfaceCoefficients coeff;
  Arry tiledResult;
  double minMax[2] = {0, 0};
  const char *error = nullptr;
  const TileSpec spec = TileSpec::Make(s.order, s.tileSize, flatten);
  // At most one fit runs. CheckPolynomOptions has already refused tiles together with a radial
  // polynomial. With a negative order none runs, and the master comes from the stripes alone.
  if (tiled) {
    SimpleProgressDialog progress(this, 0, "Polynomabschnitte anpassen");
    error = FitTiledPolynom(spec, samples, tiledResult, sel, &progress, minMax);
  } else if (radial) {
    SimpleProgressDialog progress(this, 0, "Radialsymmetrisches Polynom anpassen");
    error = FitRadialChannels(grid, samples, s.order, coeff, sel, &progress);
  } else if (s.order >= 0) {
    error = FitSurfacePolynom(grid, samples, s.order, coeff, sel);
  }
  if (error) {
    // Null means success, a text is shown, and an empty text ends the run without a message.
    if (*error)
      MsgBoxEx(this, 0, error, kFitError, MB_OK | MB_ICONEXCLAMATION);
    return;
  }

  PolynomMasterInput in;
  in.flatten = flatten;
  in.order = s.order;
  in.radial = radial;
  in.stripesOnly = (bits & kStripesOnly) != 0;
  in.stripes = (bits & kRowStripes ? 1u : 0u) | (bits & kColumnStripes ? 2u : 0u);
  in.tiled = tiled ? &tiledResult : nullptr;
  in.tiledMinMax[0] = minMax[0];
  in.tiledMinMax[1] = minMax[1];
  in.coeff = &coeff;
  uint16_t base = 0;
  // BuildPolynomMaster writes the base here; it fills the area outside the sub-field further down.
  in.baseOut = &base;
  Arry master;
  int32_t offset = 0;
  const bool extend = fitSub && (bits & kOutsideSubField) && !tiled;
  // The input keeps only a pointer to the grid, so the extended one needs a variable that outlives
  // the call.
  const SampleGrid wide = extend ? ExtendedGrid(width, height, area) : SampleGrid{};
  in.grid = extend ? &wide : &grid;
  // Image and grid must have the same size: the whole rendering goes with the extended grid, the
  // samples with the normal one.
  if (const char *e = BuildPolynomMaster(in, extend ? rendered : samples, sel, master, offset)) {
    MsgBoxEx(this, 0, e, kFitError, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The master covers just the sub-field here, but must match the whole rendered image, so it is
  // set into a full-size one.
  if (fitSub && !extend) {
    // Outside the fitted sub-field the master holds its base.
    Arry whole;
    CreateRGB16Image(whole, uint32_t(width), uint32_t(height));
    PixelGrid w, m;
    w.Init(&whole);
    m.Init(&master);
    for (int32_t x = 0; x < width; ++x)
      for (int32_t y = 0; y < height; ++y) {
        auto *p = reinterpret_cast<uint16_t *>(w.At(x, y));
        const bool inside =
            x >= area[0] && x < area[0] + area[2] && y >= area[1] && y < area[1] + area[3];
        if (inside)
          std::memcpy(p, m.At(x - area[0], y - area[1]), 8);
        else
          p[0] = p[1] = p[2] = base;
      }
    master = std::move(whole);
  }

  PolynomTextInput t;
  t.order = s.order;
  t.radial = radial;
  t.tiled = tiled;
  if (tiled) {
    const int32_t extent[2] = {area[2], area[3]};
    for (int a = 0; a < 2; ++a) {
      TileAxis axis;
      FitTileAxis(axis, spec, extent[a]);
      t.tileSize[a] = axis.size;
      t.tileMargin[a] = axis.overlap;
      // The overlap in the text is the part shared by neighbouring tiles: size 64 with step 40
      // gives 24.
      t.tileOverlap[a] = axis.size - axis.step;
    }
  }
  t.limit = s.limit;
  t.weightLimit = s.weightLimit;
  t.regionUse = regionUse;
  t.joint = sel.joint;
  t.coeff = &coeff;
  if (radial)
    for (int c = 0; c < 3; ++c)
      if (coeff[c].size() >= 2) {
        const double aspect = double(area[3]) / area[2];
        // Undoes the grid's scaling to name the centre in pixels: with a start of 100 and a width
        // of 201, coefficient 0 gives 100 + 1 * 200 / 2 = 200. The vertical line does the same
        // with the aspect ratio as its half range.
        t.centreX[c] = area[0] + (coeff[c][0] + 1) * (area[2] - 1) / 2;
        t.centreY[c] = area[1] + (coeff[c][1] + aspect) * (area[3] - 1) / (2 * aspect);
      }
  t.stripes = in.stripes;
  t.offset = offset;
  // 0 means no sub-field, 1 a result that also applies outside it, 2 one limited to it.
  t.subField = sub ? ((bits & kOutsideSubField) ? 1 : 2) : 0;
  const std::string params = PolynomParamText(t);
  const std::string history =
      std::string(flatten ? "\r\nFlat zur Bildebnung berechnet:\r\n  "
                          : "\r\nDark zur Untergrundkorrektur berechnet:\r\n  ") +
      params;
  BitmapView *target =
      DeliverResult(rendered, history.c_str(), (bits & kNewWindow) != 0, false, sub && !fitSub);
  if (!target)
    return;
  // The master goes to the view that received the image, possibly a new window, and gets its
  // description only after the assignment has succeeded.
  const int kind = flatten ? MasterFlat : MasterDark;
  const std::string description =
      std::string(flatten ? "Flat" : "Dark") + " aus Polynom-Fit: " + params;
  if (target->AssignMaster(kind, master, 0, 1))
    target->SetMaster(kind, description.c_str(), 0, -1);
}
