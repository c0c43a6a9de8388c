// Command 17852 and mouse modes 32/33: background removed by hand. Every dark enough pixel of a
// marked rectangle, or of a round brush dragged with Ctrl, goes into the Dark master as the pixel
// less the residual brightness, so the dark subtraction leaves only the residual there.

#include "base/text/any_error.h"
#include "image/calib/calib_master.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/postproc/stray_light.h"
#include "imagewin/regions/sub_fields.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/accum/frame_prep.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace platform;

namespace {

constexpr const char *kCaption = "Untergrund manuell korrigieren:";
constexpr const char *kNoImage = "Kein Bild sichtbar!";
constexpr const char *kLimitBelowResidual = "Die Helligkeitsgrenze liegt unterhalb der "
                                            "Resthelligkeitseinstellung!\n\nHelligkeitsgrenze neu "
                                            "angeben?";
// As a raw word this is 65534, since 255.992193 * 256 is just above it and Raw16 cuts off the
// fraction.
constexpr double kMaxValue = 255.992193;

// Turns an 8.8 value into its 16-bit word, for example 1.5 into 384. The clamp comes before the
// cast because converting a double outside the target range is undefined.
inline uint16_t Raw16(double v) { return uint16_t(std::clamp(v * 256, 0.0, 65535.0)); }

// The limit and residuals as 16-bit words, and the rule for one pixel.
struct BrushRule {
  // Bit c stands for colour c; a negative bayer code means three words per pixel instead of one.
  unsigned shown = 7;
  int32_t bayer = -1;
  uint16_t limit = 0, residual[3] = {0, 0, 0};

  explicit BrushRule(const ManualBackgroundSettings &s, unsigned shownChannels, int32_t code)
      : shown(shownChannels), bayer(code), limit(Raw16(s.limit)) {
    for (int c = 0; c < 3; ++c)
      residual[c] = Raw16(s.residual[c]);
  }
  // Writes the dark words of pixel (x, y) when it is background.
  void Apply(const uint16_t *s, uint16_t *d, int32_t x, int32_t y) const {
    // A mosaic pixel has a single word, judged by the colour of its site. With residual 256 and
    // limit 512 a pixel of 300 gives a dark of 44; one of 256 or 513 leaves the dark untouched.
    if (bayer >= 0) {
      const int32_t c = BayerSiteColour(bayer, x, y);
      if (c >= 0 && (shown & (1u << c)) && s[0] > residual[c] && s[0] <= limit)
        d[0] = uint16_t(s[0] - residual[c]);
      return;
    }
    uint32_t sum = 0, count = 0;
    for (int c = 0; c < 3; ++c)
      if (shown & (1u << c)) {
        // One shown colour below its residual rejects the whole pixel; the unsigned subtraction
        // would otherwise wrap to a huge dark value. Nothing is written before all colours have
        // been tested.
        if (s[c] < residual[c])
          return;
        sum += s[c];
        ++count;
      }
    // Compares the mean of the shown colours with the limit without dividing: limit 1000 with
    // three colours accepts a sum of 3000 and rejects 3001. Three full words fit easily into 32
    // bits.
    if (!count || sum > uint32_t(limit) * count)
      return;
    for (int c = 0; c < 3; ++c)
      if (shown & (1u << c))
        d[c] = uint16_t(s[c] - residual[c]);
  }
};

} // namespace

// One static record serves all windows, so limits, residuals and radius carry over from one to the
// next.
ManualBackgroundSettings &BitmapView::BrushSettings() {
  static ManualBackgroundSettings settings;
  return settings;
}

// Asks until the values are accepted, then arms mouse mode 32 and returns true. Cancelling either
// the dialog or the question ends the mouse mode.
bool BitmapView::ManualBackgroundDialog() {
  ManualBackgroundSettings &s = BrushSettings();
  const unsigned shown = (settingsInUse_->options >> 2) & 7u;
  for (;;) {
    ManualBackgroundSettings v = s;
    AutoEditItem rows[6];
    rows[0].InitDbl(&v.limit, 0, kMaxValue, 1);
    for (int c = 0; c < 3; ++c)
      rows[1 + c].InitDbl(&v.residual[c], 0, kMaxValue, 1);
    rows[4].InitInt(&v.radius, 0, 50, 1);
    rows[5].InitInt(&v.sampleFirst, 0, 1, 1);
    AutoEditItem *list[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[5], nullptr};
    const AutoLabel texts[] = {{"&Helligkeitsgrenze für die Korrektur\n (Rohdaten, 8.8 Bit)", 0},
                               {"&Resthelligkeit rot\n (Rohdaten, 8.8 Bit)", 0},
                               {" ... &grün", 0},
                               {" ... &blau", 0},
                               {"&Pinselradius (Pinsel mit Strg+Mausklick aktivieren)", 0},
                               {"&Zuerst Hintergrundprobe nehmen", 1},
                               {}};
    AutoNEditDialog(this, DialogInfo{0, RegisterCorrectionRows(6)}, list, texts, kCaption)
        .RunModal();
    if (!AutoNEditDialog::WasConfirmed()) {
      EndMouseMode();
      return false;
    }
    // The values are stored before the check, so that a yes to the question reopens the dialog
    // with what was just typed.
    s = v;
    bool below = false;
    for (int c = 0; c < 3; ++c)
      below |= (shown & (1u << c)) && s.limit < s.residual[c];
    // Yes asks again, no accepts the odd combination, anything else gives up. Hidden colours do
    // not count in this check.
    if (below) {
      const int answer =
          MsgBoxEx(this, 0, kLimitBelowResidual, kCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDYES)
        continue;
      if (answer != IDNO) {
        EndMouseMode();
        return false;
      }
    }
    SetMouseMode(32);
    return true;
  }
}

void BitmapView::CmManualBackground() { ManualBackground(true, nullptr); }

// Has three courses: from the menu it opens the dialog; with a marked rectangle and the sample
// option it measures the residuals and opens the dialog again; otherwise it writes the rectangle's
// dark values.
void BitmapView::ManualBackground(bool fromMenu, const SubField *marked) {
  try {
    const unsigned shown = (settingsInUse_->options >> 2) & 7u;
    const Arry *image = CurrentImage();
    if (!image || !shown) {
      MsgBoxEx(this, 0, kNoImage, kCaption, MB_OK | MB_ICONINFORMATION);
      return;
    }
    Arry *dark = DarkForCorrection(image, fromMenu);
    if (!dark) {
      EndMouseMode();
      return;
    }
    ManualBackgroundSettings &s = BrushSettings();
    if (fromMenu || !marked) {
      // The sample option starts unticked whenever the command is called from the menu.
      s.sampleFirst = 0;
      ManualBackgroundDialog();
      return;
    }
    PixelGrid g, d;
    g.Init(image);
    d.Init(dark);
    const int32_t x0 = std::max(marked->axis[0].start, 0);
    const int32_t y0 = std::max(marked->axis[1].start, 0);
    // The sum is formed in 64 bits, so a large start plus count cannot overflow before it is cut
    // to the image.
    const int32_t x1 = std::min<int64_t>(g.width, int64_t{x0} + marked->axis[0].count);
    const int32_t y1 = std::min<int64_t>(g.height, int64_t{y0} + marked->axis[1].count);
    const int32_t bayer = ShownBayerCode();
    if (s.sampleFirst) {
      // The residuals become the rectangle's mean per colour (a mosaic: per site colour).
      double sum[3] = {0, 0, 0};
      int64_t count[3] = {0, 0, 0};
      for (int32_t x = x0; x < x1; ++x)
        for (int32_t y = y0; y < y1; ++y) {
          const auto *w = reinterpret_cast<const uint16_t *>(g.At(x, y));
          if (bayer >= 0) {
            const int32_t c = BayerSiteColour(bayer, x, y);
            sum[c] += w[0];
            ++count[c];
          } else {
            for (int c = 0; c < 3; ++c) {
              sum[c] += w[c];
              ++count[c];
            }
          }
        }
      // Dividing by 256 brings the mean back to 8.8 units: a mean word of 3200 becomes 12.5. A
      // colour without samples keeps its former residual, which also avoids a division by zero.
      for (int c = 0; c < 3; ++c)
        if (count[c])
          s.residual[c] = sum[c] / double(count[c]) / 256;
      // Clearing the option lets the next rectangle correct instead of sampling again. The dialog
      // then shows the measured values for approval and arms the mode.
      s.sampleFirst = 0;
      ManualBackgroundDialog();
      return;
    }
    const BrushRule rule(s, shown, bayer);
    for (int32_t x = x0; x < x1; ++x)
      for (int32_t y = y0; y < y1; ++y)
        rule.Apply(reinterpret_cast<const uint16_t *>(g.At(x, y)),
                   reinterpret_cast<uint16_t *>(d.At(x, y)), x, y);
    if (CorrectionDarkOn())
      SetMouseMode(32);
    else
      EndMouseMode();
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  }
}

// Paints one disc at an image point. A drag calls this for each mouse move, and overlapping discs
// do no harm, because every dark value is computed from the image and not from the earlier dark.
void BitmapView::BrushStroke(Point at) {
  try {
    const unsigned shown = (settingsInUse_->options >> 2) & 7u;
    const Arry *image = CurrentImage();
    if (!image || !shown)
      return;
    // Mode 33 marks a stroke under way: CorrectionBrushMove then no longer asks for Ctrl, and
    // CorrectionMark returns to 32 at its end.
    if (mouse_.mode == 32)
      mouse_.mode = 33;
    CalibMaster &m = Master(MasterDark);
    // A dark that is already applied is painted into directly; otherwise DarkForCorrection
    // supplies one, which is switched on after the disc has been drawn.
    const bool on = (settings_.options & DsOptApplyDark) && m.HasImage();
    Arry *dark = on ? &m.image : DarkForCorrection(image, false);
    if (!dark) {
      EndMouseMode();
      return;
    }
    PixelGrid g, d;
    g.Init(image);
    d.Init(dark);
    // Both grids are read with the same coordinates, so their sizes must agree.
    if (d.width != g.width || d.height != g.height)
      return;
    int32_t x = at.x, y = at.y;
    // The point counts from the sub-field's corner, while the grids cover the whole image.
    if (const ArryRange *r = SubFieldRange()) {
      x += r[0].start;
      y += r[1].start;
    }
    const BrushRule rule(BrushSettings(), shown, ShownBayerCode());
    const int32_t radius = BrushSettings().radius;
    for (int32_t k = 0; k <= 2 * radius; ++k) {
      // Rows run outwards from the centre: k = 0, 1, 2, 3, 4 gives dy = 0, 1, -1, 2, -2.
      const int32_t dy = (k + 1) / 2 * (k % 2 ? 1 : -1);
      const int32_t row = y + dy;
      if (row < 0 || row >= g.height)
        continue;
      // Half the width of the disc in this row. Radius 2 gives 2, 1 and 0 for distances 0, 1 and
      // 2, 13 pixels in all; radius 0 paints a single pixel.
      const auto half = int32_t(std::floor(std::sqrt(double(radius) * radius - double(dy) * dy)));
      for (int32_t dx = -half; dx <= half; ++dx) {
        const int32_t col = x + dx;
        if (col < 0 || col >= g.width)
          continue;
        rule.Apply(reinterpret_cast<const uint16_t *>(g.At(col, row)),
                   reinterpret_cast<uint16_t *>(d.At(col, row)), col, row);
      }
    }
    // The first stroke's dark is fresh: black but for the disc, which is shown below.
    if (!on && !CorrectionDarkOn(true)) {
      EndMouseMode();
      return;
    }
    // Data cached from the old dark must go before the redraw, or the stroke would not show.
    DropMasterCaches(MasterDark);
    // Only the disc changed: its rectangle is shown anew, a pixel wider for the neighbours that
    // an interpolated mosaic reads.
    RedrawImagePart(int64_t{x} - radius - 1, int64_t{y} - radius - 1, int64_t{x} + radius + 2,
                    int64_t{y} + radius + 2);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  }
}

// --- the tools' share of the mouse ------------------------------------------------------------

bool BitmapView::CorrectionBrushMove(Point p, unsigned keys) {
  // Claims the move only while the left button drags, either in a running stroke or in mode 32
  // with Ctrl; false leaves the move to other handlers.
  const int mode = mouse_.mode;
  if (!mouse_.dragging || !(keys & MK_LBUTTON) ||
      !(mode == 33 || (mode == 32 && (keys & MK_CONTROL))))
    return false;
  BrushStroke(ImagePoint(p));
  return true;
}

bool BitmapView::CorrectionMark(int mode, bool click, unsigned keys, Point) {
  const SubField area = MarkedArea(mouse_.start, mouse_.current);
  // The anti-blooming modes are tested first; only modes it declines reach the switch.
  if (AntiBloomingMark(mode, click, area))
    return true;
  switch (mode) {
  case 16:
    PeakAnalysis(area);
    return true;
  case 17:
  case 18:
  case 27:
  case 28:
    PeakReflexCorrection(area, mode);
    return true;
  case 32:
    // A click or a Ctrl action marks no rectangle, so the tool is just armed again.
    if (click || (keys & MK_CONTROL))
      SetMouseMode(32);
    else
      ManualBackground(false, &area);
    return true;
  case 33:
    SetMouseMode(32);
    return true;
  default:
    return false;
  }
}
