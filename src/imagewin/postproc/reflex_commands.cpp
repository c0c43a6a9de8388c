// Commands 17853, 17854, 17858, 17859 and 18434 and the peak modes 16, 17/18 and 27/28: the
// reflex and halo parameters, the image-wide stray-light correction, the peak correction and
// the peak analysis. Corrections are added into the Dark master.

#include "base/text/any_error.h"
#include "image/calib/calib_master.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/postproc/stray_light.h"
#include "imagewin/regions/sub_fields.h"
#include "imagewin/render/render_image.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"
#include "ui/progress/progress_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

using namespace platform;

namespace {

constexpr const char *kNoPeak = "Kein Peak sichtbar!";
constexpr const char *kRawDarkQuestion = "Die Korrektur kann nicht in RAW-Darks eingearbeitet "
                                         "werden!\n\nSoll das vorhandene RAW-Dark gelöscht werden?";
constexpr const char *kReportHeader =
    "       x0     y0       Intensität    FWHM       Io       Chi²      Clip\n - - - - - - - - - "
    "- - - - - - - - - - - - - -  - - - - - - - - - - - - - - - - - -";
constexpr const char *kCorrectionCaption = "Peak-Analyse mit Gauss-Fit I*e^((r-r0)²/b²) + Io";
constexpr const char *kAnalysisCaption = "Peak-Fit mit Gaussfunktion I*e^((r-r0)²/b²) + Io";

// Callers OR these bits together. kParamsAfterClick only changes whether the dialog opens at all;
// kParamsPeak and kParamsHalo choose what rows 4 and 5 of it ask for.
enum : int { kParamsPeak = 1, kParamsHalo = 2, kParamsMosaic = 4, kParamsAfterClick = 8 };

// The format must hold exactly one conversion for a double. Output longer than 63 characters is
// cut off, never written past the buffer.
std::string Formatted(const char *format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

} // namespace

// --- parameters and the RAW-dark question -----------------------------------------------------

bool BitmapView::ReflexParamsDialog(ReflexParams &p, int flags) {
  // After a click on a peak the stored ask-again flag decides: when it is 0 the call succeeds at
  // once and p keeps its values. A call from a menu command sets the flag back to 1, so a choice
  // made during an earlier series of clicks does not silence the next one.
  if (flags & kParamsAfterClick) {
    if (!ReflexAskAgain())
      return true;
  } else {
    ReflexAskAgain() = 1;
  }
  const bool halo = flags & kParamsHalo, peak = flags & kParamsPeak;
  // The dialog edits the copies v and ask. Both are stored only after confirmation, so a cancelled
  // dialog leaves the record and the ask-again flag as they were.
  ReflexParams v = p;
  int32_t ask = ReflexAskAgain();
  AutoEditItem rows[8];
  rows[0].InitInt(&v.radius, 1, 1000, 1);
  rows[1].InitDbl(&v.strength, 1e-10, 1e8, 1);
  rows[2].InitDbl(&v.redFactor, 0, 111, 1);
  rows[3].InitDbl(&v.greenFactor, 0, 111, 1);
  // Rows 4 and 5 are shared by the variants. A halo asks for the exponent where a reflex asks for
  // the angle, and a peak command asks for the FWHM where the image-wide one asks for the lower
  // limit. The conditions here must match those that choose the texts below, or a value gets the
  // wrong label.
  if (halo)
    rows[4].InitDbl(&v.exponent, 1e-6, 111, 1);
  else
    rows[4].InitDbl(&v.angle, 0, 11, 1);
  if (peak)
    rows[5].InitDbl(&v.fwhm, 0, 100, 1);
  else
    rows[5].InitDbl(&v.lowerLimit, 0, 256, 1);
  rows[6].InitInt(&v.extrapolatedOnly, 0, 1, peak ? 1 : -1);
  rows[7].InitInt(&ask, 0, 1, 1);
  // The null pointer ends the list, as the empty entry ends the texts. Both run in row order, and
  // their length of 8 must equal the row count given to RegisterCorrectionRows, which adds
  // templates for 4, 6 and 8 rows only.
  AutoEditItem *list[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4],
                          &rows[5], &rows[6], &rows[7], nullptr};
  const AutoLabel texts[] = {
      {"Korrektur-&Radius", 0},
      {"Korrektur-&Stärke", 0},
      {"&Farbkorrekturfaktor für Rot", 0},
      {"Farbkorrekturfaktor für &Grün", 0},
      {halo ? "&Exponent für den radialen Abfall" : "Koeffizient für die &Winkelkorrektur", 0},
      {peak ? "&Peak-Breite (FWHM) für gesättigte Peaks vorgeben\n (0 für automatische "
              "Bestimmung)"
            : "&Untergrenze für die Berücksichtigung schwacher Pixel\n (Rohdatenwert, "
              "0.04..256)",
       0},
      {"&Nur für den extrapolierten (abgeschnittenen) Teil des Peaks korrigieren", 1},
      {".Parameter nach Klick auf Peak erneut abfragen", 1},
      {}};
  AutoNEditDialog(this, DialogInfo{0, RegisterCorrectionRows(8)}, list, texts,
                  halo ? "Streukegel-Korrektur:" : "Reflex-Korrektur:")
      .RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return false;
  p = v;
  ReflexAskAgain() = ask;
  return true;
}

// Returns true when the command may go on: either no raw dark is in use, so there is nothing to
// ask, or the user agreed and the dark master was deleted. False means the user declined and
// nothing was changed. Callers ask this before the parameter dialog.
bool BitmapView::AskRawDarkDelete(bool halo) {
  CalibMaster &dark = Master(MasterDark);
  if (!(settingsInUse_->options & DsOptApplyDark) || !dark.HasImage() ||
      !dark.Has(CalibMaster::Raw))
    return true;
  if (MsgBoxEx(this, 0, kRawDarkQuestion, halo ? "Streukegel-Korrektur" : "Reflex-Korrektur",
               MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  DeleteMaster(MasterDark);
  return true;
}

// Called after values were added to the dark's samples. The caches derived from the old samples
// must go before the master is switched on. The result is that of EnableMaster, whether or not the
// picture was refreshed.
bool BitmapView::CorrectionDarkOn(bool freshDarkShown) {
  // The dark scaling of the settings stays as it is.
  DropMasterCaches(MasterDark);
  const bool on = EnableMaster(MasterDark, 1);
  // A fresh dark is 0 wherever nothing was written; the scaling would make it something else.
  const DecodeSettings &s = *settingsInUse_;
  // The refresh is skipped only if all four conditions hold: the caller says the picture already
  // shows a fresh dark, the master does not act during reading, the dark scaling is inactive, and
  // a zero dark leaves the picture as it is. If one fails, pixels outside the corrected area could
  // differ too.
  const bool restStays = freshDarkShown && !MasterActsOnRead(MasterDark) &&
                         DarkScalingOf(s).Inactive() &&
                         ZeroDarkKeepsPicture(s, RenderIntensityScale());
  if (!restStays)
    RefreshForMaster(MasterDark);
  MarkModified();
  return on;
}

// Gives the pattern number for a mosaic and -1 for other pictures. Pattern 0 is valid, so callers
// must test for >= 0 and not for nonzero.
int32_t BitmapView::ShownBayerCode() const {
  const uint16_t mode = settingsInUse_->decodeMode;
  return (mode & DsModeBayer) ? int32_t((mode & DsModePatternMask) >> DsModePatternShift) : -1;
}

// --- the image-wide correction ----------------------------------------------------------------

void BitmapView::CmReflexImage(int id) { ReflexImageCorrection(id == 17858); }

// Everything that can be cancelled comes first: the raw-dark question, the parameters and the
// accumulation. The dark is fetched only once the sums are complete, so an aborted run adds
// nothing to it.
void BitmapView::ReflexImageCorrection(bool halo) {
  try {
    if (!AskRawDarkDelete(halo))
      return;
    const int32_t bayer = ShownBayerCode();
    // This is a reference to the stored record, so confirmed values stay there and are offered
    // again next time. Reflex and halo are looked up separately through the flag.
    ReflexParams &p = ReflexRecord(halo);
    if (!ReflexParamsDialog(p, (halo ? kParamsHalo : 0) | (bayer >= 0 ? kParamsMosaic : 0)))
      return;
    // Bits 2 to 4 of the options say which colours are shown, red lowest. Options of 0x14 give 5,
    // that is red and blue without green; 0 means there is no colour to work on.
    const unsigned shown = (settingsInUse_->options >> 2) & 7u;
    const Arry *image = CurrentImage();
    if (!image || !shown) {
      MsgBoxEx(this, 0, kNoPeak, halo ? "Streukegel-Korrektur" : "Reflex-Korrektur",
               MB_OK | MB_ICONINFORMATION);
      return;
    }
    const Arry &raw = *image;
    // The area is {x, y, width, height}, the whole image unless a partial sub-field is current.
    // The same four numbers must go to AccumulateStrayLight and AddStrayLight, or the correction
    // lands in the wrong place.
    int32_t area[4] = {0, 0, int32_t(raw.DimSize(0)), int32_t(raw.DimSize(1))};
    if (PartialCurrentSubField())
      if (const ArryRange *r = SubFieldRange())
        area[0] = r[0].start, area[1] = r[1].start, area[2] = r[0].count, area[3] = r[1].count;
    const RadialKernel kernel = halo ? HaloKernel(p.radius, p.exponent) : ReflexKernel(p.radius);
    StrayAccumulator acc;
    {
      // The block closes the progress dialog before the dark is fetched and the picture refreshed.
      SimpleProgressDialog progress(this, 0, halo ? "Streukegel-Korrektur" : "Reflex-Korrektur");
      // The pattern code belongs to the image origin. An area starting at an odd column or row
      // sees another colour on its first pixel, hence the shift by area[0] and area[1].
      if (!AccumulateStrayLight(raw, area, kernel, halo ? 0.0 : p.angle, p, shown,
                                bayer >= 0 ? ShiftBayerPattern(bayer, area[0], area[1]) : -1, acc,
                                &progress))
        return;
    }
    Arry *dark = DarkForCorrection(image, true);
    if (!dark)
      return;
    AddStrayLight(*dark, area, acc, bayer >= 0);
    CalibMaster &m = Master(MasterDark);
    // The parameters are appended to the dark's description, so successive corrections form a
    // chain. Radius 50, angle 0.1, strength 2, factors 1 and limit 4 add
    // "Reflex(r=50,w=0.1,s=2,R*1,G*1,Limit=4)", with " + " in front if a text was there already.
    std::string text = m.description.text && *m.description.text
                           ? std::string(m.description.text) + " + "
                           : std::string();
    text += (halo ? "Streukegel(r=" : "Reflex(r=") + std::to_string(p.radius);
    text += halo ? Formatted(",Expon=%g", p.exponent) : Formatted(",w=%g", p.angle);
    text += Formatted(",s=%g", p.strength) + Formatted(",R*%g", p.redFactor) +
            Formatted(",G*%g", p.greenFactor) + Formatted(",Limit=%g)", p.lowerLimit);
    m.description.Assign(text.c_str());
    CorrectionDarkOn();
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  }
}

// --- peaks ------------------------------------------------------------------------------------

void BitmapView::CmPeakCorrection(int id) { PeakCorrectionCommand(id == 17854 ? 17 : 27); }

void BitmapView::CmPeakAnalysis() { SetMouseMode(16); }

// Only prepares the correction: it settles the raw dark and the parameters, then switches the
// mouse mode. The work is done by PeakReflexCorrection once a peak is marked.
void BitmapView::PeakCorrectionCommand(int mode) {
  const bool halo = mode == 27;
  if (!AskRawDarkDelete(halo))
    return;
  const int flags =
      kParamsPeak | (halo ? kParamsHalo : 0) | (ShownBayerCode() >= 0 ? kParamsMosaic : 0);
  if (ReflexParamsDialog(ReflexRecord(halo), flags))
    SetMouseMode(mode);
}

namespace {

// The search area around a marked rectangle: {x, y, w, h} clipped to the image.
void PeakArea(const SubField &marked, int32_t width, int32_t height, bool mosaic, double angle,
              int32_t radius, int32_t area[4]) {
  double centre[2];
  int32_t size[2];
  const int32_t extent[2] = {width, height};
  for (int a = 0; a < 2; ++a) {
    size[a] = int32_t(marked.axis[a].count);
    centre[a] = marked.axis[a].start + size[a] / 2.0;
    // A mere click has a count below 2 and gets a default size. A click at 400 in a plain picture,
    // with radius 0 and angle 0, gives size 20 and half = 0 + 10 + 3 = 13, so the area runs from
    // 387 to 413 and is 26 wide. The centre is taken first, so the default size does not move it.
    if (size[a] < 2)
      size[a] = mosaic ? 30 : 20;
    // Moves the centre away from the middle of the image in proportion to its distance from it.
    // With an extent of 1000, a centre at 700 and an angle of 0.1 the area moves by 20 to 720.
    centre[a] += std::round((centre[a] - extent[a] / 2.0) * angle);
    const int32_t half = radius + (size[a] + 1) / 2 + 3;
    const int32_t lo = std::max(0, int32_t(centre[a]) - half);
    const int32_t hi = std::min(extent[a], int32_t(centre[a]) + half);
    area[a] = lo;
    // A moved centre can lie so far outside that hi falls below lo; the size then becomes 0
    // instead of negative.
    area[a + 2] = std::max(0, hi - lo);
  }
}

} // namespace

// Serves both the analysis, with a null acc, and the correction, where acc also receives the
// spread light. The result says whether a plane gave a usable peak. An empty report means stop
// without a question: an abort clears it, and the early exit leaves it untouched, so callers must
// pass in an empty string.
bool BitmapView::PeakFitsReport(const SubField &marked, int mode, std::string &report,
                                StrayAccumulator *acc, int32_t area[4], ProgressInfo *progress) {
  const unsigned shown = (settingsInUse_->options >> 2) & 7u;
  const Arry *image = CurrentImage();
  if (!image || !shown) {
    MsgBoxEx(this, 0, kNoPeak, "Peak-Analyse", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  const bool halo = mode == 27 || mode == 28;
  const ReflexParams &p = ReflexRecord(halo);
  const int32_t bayer = ShownBayerCode();
  const bool mosaic = bayer >= 0;
  // Neighbouring samples of one mosaic plane lie two image pixels apart. The pitch converts
  // between steps in a plane and image pixels.
  const int32_t pitch = mosaic ? 2 : 1;
  const int32_t width = int32_t(image->DimSize(0)), height = int32_t(image->DimSize(1));
  PeakArea(marked, width, height, mosaic, acc && !halo ? p.angle : 0.0, acc ? p.radius : 0, area);
  const RadialKernel kernel =
      halo ? HaloKernel(p.radius, p.exponent) : ReflexKernel(p.radius / pitch);
  const double shift = halo ? 0.0 : p.angle / pitch;
  if (acc)
    acc->Size(area[2], area[3]);
  // The divisor comes from the halo record for reflexes too, while the other parameters come from
  // the record of the chosen kind.
  const int divisor = ReflexRecord(true).thresholdDivisor;
  // Indexed by plane, not by colour: planes 1 and 3 are the two greens of a mosaic and share a
  // factor. Blue is the fixed reference of 1.
  const double factors[4] = {p.redFactor, p.greenFactor, 1.0, p.greenFactor};
  report = kReportHeader;
  bool any = false;
  const int planes = mosaic ? 4 : 3;
  if (progress) {
    progress->SetRangeText("%d Prozent berechnet", 0, 100);
    progress->Start();
  }
  // Each plane takes an equal share of the per cent: its fit first, then its spreading.
  auto advance = [&](int plane, double part) {
    if (!progress)
      return true;
    // With four planes, plane 1 at part 0.5 gives 1.5 * 100 / 4, cut to 37 per cent. Planes that
    // are skipped do not report, so the bar jumps over their share.
    progress->SetPos(int64_t((plane + part) * 100 / planes));
    if (!progress->Aborted())
      return true;
    report.clear();
    return false;
  };
  for (int plane = 0; plane < planes; ++plane) {
    const int colour = plane == 3 ? 1 : plane;
    if (!(shown & (1u << colour)))
      continue;
    PlaneColorPeak peak;
    if (!peak.Extract(*image, bayer, plane, area))
      continue;
    // A preset peak width is used only for the correction; the analysis passes 0, which asks for
    // automatic determination.
    const PeakFit fit = FitPlanePeak(peak, acc ? p.fwhm : 0.0, acc == nullptr);
    if (!advance(plane, acc ? 0.5 : 1.0))
      return false;
    report += std::string("\n") + "RGBG"[plane];
    report += mosaic && plane == 1 ? "1:" : mosaic && plane == 3 ? "2:" : ":  ";
    if (fit.failed) {
      report += fit.error.empty() ? std::string(" ..") : fit.error;
      continue;
    }
    if (!PeakReportLine(report, fit, height, peak))
      continue;
    any = true;
    if (!acc)
      continue;
    // The fitted light above the background, or above the data when only the clipped part
    // counts, spread by the kernel from every pixel brighter than I / divisor.
    double q[5] = {0, fit.p[1], fit.p[2], fit.p[3], fit.p[4]};
    // q[0] is the background term. It stays 0 when the whole peak counts, so the model holds the
    // peak's light alone. For the clipped part it must be included, because the model is then
    // compared with measured data that contain the background.
    if (p.extrapolatedOnly)
      q[0] = fit.p[0];
    Arry model;
    GaussPeakSum(peak.X, peak.Y, model, q, 5);
    const auto *mv = reinterpret_cast<const double *>(model.Data());
    const auto *zv = reinterpret_cast<const double *>(peak.Z.Data());
    const double threshold = divisor > 0 ? fit.p[1] / divisor : fit.p[1];
    const double cx = width / 2.0, cy = height / 2.0;
    for (int32_t i = 0; i < peak.columns; ++i) {
      for (int32_t j = 0; j < peak.rows; ++j) {
        // The row index runs fastest, in the model as in the measured Z.
        const size_t k = size_t(i) * size_t(peak.rows) + size_t(j);
        double v = mv[k];
        if (p.extrapolatedOnly)
          v = std::max(0.0, v - zv[k]);
        // The strength is applied before the threshold test and so also affects which pixels
        // count: at strength 0.5 a value of 1000 becomes 500 and fails a threshold of 600. The
        // negated comparison drops NaN as well.
        v *= p.strength;
        if (!(v > threshold))
          continue;
        const double px = peak.originX + i * pitch, py = peak.originY + j * pitch;
        // The position is shifted in image coordinates, relative to the image centre, and only
        // then made relative to the area, because the accumulator is sized to the area.
        const auto sx = int32_t(std::lround(px + (px - cx) * shift)) - area[0];
        const auto sy = int32_t(std::lround(py + (py - cy) * shift)) - area[1];
        // All planes of a mosaic go into accumulator plane 0, since they occupy different pixels
        // of one picture; the pitch is passed along for the spacing.
        acc->Spread(kernel, mosaic ? 0 : plane, sx, sy, v * factors[plane] / 65536.0, pitch);
      }
      if (!advance(plane, 0.5 + 0.5 * (i + 1) / peak.columns))
        return false;
    }
  }
  return any;
}

// Runs for one marked peak: parameters if wanted, fit and spreading, then the report with a
// question. The dark is fetched only after a Yes, so neither an abort nor a No changes it.
void BitmapView::PeakReflexCorrection(const SubField &marked, int mode) {
  const bool halo = mode == 27 || mode == 28;
  const int next = halo ? 28 : 18;
  try {
    const int flags = kParamsAfterClick | kParamsPeak | (halo ? kParamsHalo : 0) |
                      (ShownBayerCode() >= 0 ? kParamsMosaic : 0);
    if (!ReflexParamsDialog(ReflexRecord(halo), flags))
      return;
    std::string report;
    StrayAccumulator acc;
    int32_t area[4];
    bool any;
    {
      SimpleProgressDialog progress(this, 0, "Reflex/Streu-Korrektur für Gauss-Peaks");
      any = PeakFitsReport(marked, mode, report, &acc, area, &progress);
    }
    if (report.empty())
      return;
    report += any ? "\n\nPeak korrigieren?" : "\n\nNochmal versuchen?";
    const int answer =
        MsgBoxEx(this, 0, report.c_str(), kCorrectionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    // With a peak found, Yes corrects it and No skips it, and both stay ready for the next peak.
    // Without one, only Yes goes on, for another try. Cancel leaves without setting the next mouse
    // mode.
    if (answer == IDCANCEL || (!any && answer != IDYES))
      return;
    if (any && answer == IDYES) {
      Arry *dark = DarkForCorrection(nullptr, true);
      if (!dark)
        return;
      AddStrayLight(*dark, area, acc, ShownBayerCode() >= 0);
      CorrectionDarkOn();
    }
    SetMouseMode(next);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  }
}

// Without an accumulator the fits only produce the report, and no dark is touched. The area is
// filled in but not needed here. Yes sets mode 16 again for a further peak.
void BitmapView::PeakAnalysis(const SubField &marked) {
  try {
    std::string report;
    int32_t area[4];
    PeakFitsReport(marked, 16, report, nullptr, area);
    if (report.empty())
      return;
    if (MsgBoxEx(this, 0, report.c_str(), kAnalysisCaption, MB_YESNOCANCEL | MB_ICONINFORMATION) ==
        IDYES)
      SetMouseMode(16);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const AnyError &e) {
    ShowImageError(e.GetText());
  }
}
