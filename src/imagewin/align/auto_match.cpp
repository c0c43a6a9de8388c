// The automatic-alignment dialog as the window runs it, and the analysis of the master.

#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "imagewin/align/auto_match_dialog.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/messages.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <climits>
#include <new>

using namespace platform;

namespace {

constexpr const char *kAttention = "Achtung:";

// The part of the axis the sub-field really covers. With size 1000, start 900 and count 300 only
// 100 remain; a start at or past the end would leave 0 and is raised to 1, which keeps the
// division in EnlargedMaxStars from dividing by zero.
int64_t AxisExtent(const SubFieldAxis &a, int64_t size) {
  const int64_t start = std::clamp<int64_t>(a.start, 0, size);
  const int64_t rest = size - start;
  const int64_t n = a.count == SubFieldAxis::kToEnd ? rest : std::min<int64_t>(a.count, rest);
  return std::max<int64_t>(n, 1);
}

// maxStars · (image area) / (sub-field area) in 64 bits, capped at the i32 range.
int32_t EnlargedMaxStars(int32_t maxStars, const Arry &image, const SubField &field) {
  // Example: 500 stars, an image of 4000 x 3000 and a field of 1000 x 1500 give 500 * 12000000 /
  // 1500000 = 4000.
  const int64_t w = image.DimSize(0), h = image.DimSize(1);
  const int64_t area = AxisExtent(field.axis[0], w) * AxisExtent(field.axis[1], h);
  const long double n = static_cast<long double>(maxStars) * w * h / area;
  // The limit is tested before the cast, because converting a floating value outside the int32_t
  // range is undefined.
  return n >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

const char *PlaneText(uint32_t checks) {
  // With two planes chosen only one is named, green before red: p = 3 or 6 reads as green, p = 5
  // as red.
  const uint32_t p = (checks >> AlignSettings::OptPlaneShift) & 7;
  if (p == 0 || p == 7)
    return "In der Luminanz";
  return (p & 2)   ? "In der grünen Farbebene"
         : (p & 1) ? "In der roten Farbebene"
                   : "In der blauen Farbebene";
}

} // namespace

// Returns the number of stars in stars_. Without force a list that already has stars is kept, and
// then neither the settings, the image nor the distortion mode has any effect.
int BitmapView::AnalyseMaster(AlignSettings *settings, const Arry *image, const SubField *crop,
                              bool force, int distortionMode) {
  if (force || stars_.Count() <= 0) {
    if (settings)
      stars_.header = settings->detect;
    const Arry *source = image ? image : CurrentImage();
    if (!source)
      return 0;
    stars_.Detect(*source, ImageFormat(), crop, 0);
    // Mode 0 uses the distortion of the master's list entry, mode 1 the window's template, and any
    // other mode leaves the positions as measured. This stays inside the detection branch so that
    // a reused list is not corrected twice.
    if (distortionMode == 0) {
      if (const ImageListEntry *m = list_.MasterEntry();
          m && m->alignment.transform.order == PolyTransform::KindDistortion)
        stars_.ApplyDistortion(m->alignment.transform);
    } else if (distortionMode == 1) {
      stars_.ApplyDistortionBlock(&distortionTemplate_);
    }
  }
  return std::max(stars_.Count(), 0);
}

// Returns 1 once the values are accepted, 0 on cancel or after an exception. The dialog is
// reopened after an analysis, after the criteria and after each failed check; v is prepared once
// before the loop, so entered values survive these rounds.
int BitmapView::AutoMatch(bool force, int mode, const Arry *image) {
  AlignSettings &s = alignSettings_;
  if (!force && stars_.Count() > 0) {
    // With a sub-field set, only the stars inside it count towards the minimum. If they suffice,
    // the dialog is skipped.
    const int32_t n = stars_.HasSubField() ? stars_.subCount : stars_.Count();
    if (n >= s.minStars)
      return 1;
  }
  try {
    AutoOptions &o = AutoMatchOptions();
    AutoMatchValues v;
    SubField *current = ActiveSubField();
    v.Prepare(o, s, mode, list_, current != nullptr, image != nullptr);
    for (;;) {
      {
        // The inner block destroys the dialog before its result is handled; o and v outlive it and
        // carry the input on.
        AutoMatchDialog dialog(this, o, v);
        dialog.RunModal();
      }
      const int button = o.result;
      if (button <= 0)
        return 0;
      // Cancel has returned before this point, but detection values stored in an earlier round of
      // the loop remain in s.
      v.StoreDetect(s, o);
      const Arry *analysed = image ? image : CurrentImage();
      const bool useField = (o.checkBits & AlignSettings::OptMasterSubField) && !image && current;
      const uint32_t undistort = AlignSettings::OptUndistortMaster;
      // Outside the template form the mode is 0. In it, the undistort box must be both ticked and
      // enabled for mode 1; otherwise mode 2 applies no correction.
      const int distortionMode = !(mode & AutoMatchTemplate)                                  ? 0
                                 : ((o.checkBits & undistort) && (o.checkEnable & undistort)) ? 1
                                                                                              : 2;
      // The analysis looks at the master's sub-field with proportionally more stars.
      const auto analyse = [&](bool forced) {
        // The enlarged star limit lives only in this copy. AnalyseMaster puts it into
        // stars_.header, so the plain limit is written back there afterwards.
        AlignSettings temp = s;
        if (useField && analysed)
          temp.detect.maxStars = EnlargedMaxStars(s.detect.maxStars, *analysed, *current);
        const int n = AnalyseMaster(&temp, image, nullptr, forced, distortionMode);
        stars_.header.maxStars = s.detect.maxStars;
        return n;
      };
      // This sets the sub-field in stars_ as well as counting, so it has to follow an analysis,
      // which refills the list.
      const auto inField = [&] { return useField ? std::max(stars_.SetSubField(current), 0) : 0; };

      if (button == AutoMatchClosedAnalyse) {
        const int n = analyse(true);
        NewStr text;
        if (n <= 0) {
          text.Assign(
              "Im Master konnten mit den aktuellen Einstellungen keine Sterne identifiziert "
              "werden.\n(Farbebenen, Schwelle und Filtereinstellung überprüfen!)");
        } else {
          text.Assign(PlaneText(o.checkBits));
          text.AppendFormat(" des Masters wurden %d Sterne identifiziert", n);
          if (useField)
            text.AppendFormat(", %d davon im aktuell eingestellten Ausschnitt.", inField());
          else
            text.AppendFormat("%s", ".");
          stars_.AppendStats(text, true);
        }
        MsgBoxEx(this, 0, text.text, "Master ausrichten:", MB_OK | MB_ICONINFORMATION);
        continue;
      }
      if (button == AutoMatchClosedCriteria) {
        // Only the low 14 bits belong to the check boxes; the higher option bits are kept. They
        // are stored before EditMatchWeights runs, and on success only OptUnmarkIfNot is taken
        // back into the boxes.
        s.options = (s.options & ~0x3FFFu) | (o.checkBits & 0x3FFF);
        if (EditMatchWeights(false))
          o.checkBits = (o.checkBits & ~AlignSettings::OptUnmarkIfNot) |
                        (s.options & AlignSettings::OptUnmarkIfNot);
        continue;
      }
      if (!(mode & AutoMatchFindStars)) {
        // Prepare clears OptNoMasterAnalysis, so the master is detected afresh unless the box gets
        // ticked; then stars already found are reused. The count is held against v.minStars
        // because s gets the new minimum only in Accept.
        const int n = analyse(!(o.checkBits & AlignSettings::OptNoMasterAnalysis));
        if (n < v.minStars) {
          MsgBoxEx(this, 0, "Im Masterframe konnten nicht genügend Sterne identifiziert werden!",
                   kAttention, MB_OK | MB_ICONWARNING);
          continue;
        }
      }
      if (useField && inField() <= 0) {
        MsgBoxEx(this, 0,
                 "Im aktuell gewählten Ausschnitt des Masterframe konnten nicht genügend Sterne "
                 "identifiziert werden!\r\nGgf. muss die maximale Sternzahl erhöht werden, damit "
                 "im Ausschnitt genügend Sterne gewählt werden.",
                 kAttention, MB_OK | MB_ICONWARNING);
        continue;
      }
      // The question comes only if both bits are set and the scaling is not anisotropic. Any
      // answer but Yes reopens the dialog.
      const uint32_t twoStage =
          AlignSettings::OptThirdOrder | AlignSettings::OptLinearThenDistortion;
      if ((o.checkBits & twoStage) == twoStage && o.radioIndex != AlignSettings::ScaleAnisotropic &&
          MsgBoxEx(this, 0,
                   "Die Bestimmung der Verzeichnungskorrektur liefert oft bessere Ergebnisse, wenn "
                   "die vorausgehende lineare Anpassung (hier und auch später bei der Ausrichtung "
                   "der Frames) anisotrop ausgeführt wird!\n\nSoll trotzdem isotrop angepasst "
                   "werden?",
                   "Lineare Transformation mit anschließender Verzeichnungskorrektur:",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        continue;
      // Scaling, minimum and the list's range are written only now, after all checks have passed.
      v.Accept(s, list_, o);
      if (useField) {
        s.masterField = *current;
      } else {
        // Without a sub-field the stored one is reset and both starts become -1, so that a field
        // from an earlier run does not linger.
        s.masterField = SubField{};
        s.masterField.axis[0].start = s.masterField.axis[1].start = -1;
      }
      return 1;
    }
  } catch (const std::bad_alloc &) {
    // bad_alloc derives from std::exception, so its handler has to come first. All three handlers
    // end in the return of 0 below.
    ShowImageError(nullptr);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  } catch (const AnyError &e) {
    ShowImageError(e.Message());
  }
  return 0;
}
