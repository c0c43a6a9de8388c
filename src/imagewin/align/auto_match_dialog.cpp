/*
 * Fills the dialog's values and the shared options record from the settings and the image list,
 * binds them to the eleven input rows, and writes them back after closing. Prepare runs first; the
 * dialog then edits the values in place, since its rows hold their addresses. StoreDetect takes
 * over the detection values after a close that was not a cancel, while Accept adds range, scaling
 * and options at the end. The options record and the remembered median radius are statics, so they
 * carry over from one run to the next.
 */
#include "imagewin/align/auto_match_dialog.h"

#include "align/autoalign/res/auto_match_resources.h"
#include "align/settings/align_settings.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr uint32_t Bit(int n) { return 1u << n; }
constexpr uint32_t kPlaneBits = Bit(8) | Bit(9) | Bit(10);
// The remembered median radius (shown when the median filter is off).
int32_t &RememberedMedian() {
  static int32_t radius = 1;
  return radius;
}

// OptionUnset is a marker and not a set of bits, so it is ruled out before the block bit is
// tested.
bool BlockOption(const ImageList &list) {
  return list.StackOptions != ImageList::OptionUnset &&
         (list.StackOptions & ImageList::OptionBlock);
}

} // namespace

AutoOptions &AutoMatchOptions() {
  static AutoOptions options;
  return options;
}

void AutoMatchValues::Prepare(AutoOptions &o, const AlignSettings &s, int form,
                              const ImageList &list, bool subField, bool imagePassed) {
  mode = form;
  listSize = list.Size();
  o.firstButton = kAmOkId;
  o.firstCheck = kAmFirstCheckId;
  o.checkCount = 14;
  o.firstRadio = kAmScalingGroupId;
  o.radioCount = 4;
  o.radioIndex = std::clamp<int16_t>(s.scaling, 0, 3);
  o.result = 0;

  // 14 check boxes, 14 bits: 0x3FFF cuts off the options that have no box here.
  uint32_t checks = s.options & 0x3FFF;
  // At least one colour plane has to be chosen; with none stored, green is used.
  if (!(checks & kPlaneBits))
    checks |= AlignSettings::OptGreen;
  checks &= ~AlignSettings::OptNoMasterAnalysis;
  uint32_t enable = 0xFFFFFFFFu;
  // The enable mask only governs whether a box can be used. The check bit itself stays, which is
  // why AutoMatch tests the sub-field conditions again.
  if (!subField || imagePassed)
    enable &= ~Bit(0);
  if (!PlainForm())
    enable &= ~(Bit(1) | Bit(2) | Bit(7));
  o.radioEnable = 0xFFFFFFFFu;
  if (FindStarsForm()) {
    enable &= ~(Bit(4) | Bit(11) | Bit(12) | Bit(13));
    o.radioEnable = 0;
  }
  if (TemplateForm()) {
    checks &= ~(Bit(2) | Bit(4) | Bit(7) | Bit(12));
    if (form & AutoMatchTemplateUndistort)
      checks |= Bit(12);
  }
  // Bit 6 follows the list's block option, whatever the settings had stored for it.
  checks = BlockOption(list) ? checks | Bit(6) : checks & ~Bit(6);
  if (listSize < 2 || !PlainForm())
    enable &= ~Bit(6);
  o.checkBits = checks;
  o.checkEnable = enable;

  // A negative value is the complement of a radius whose peak fits are off: 4 is kept as ~4 = -5
  // and comes back as 4. The complement also works for 0, which becomes -1, where a minus sign
  // would be lost.
  const int32_t r = s.detect.fitRadius;
  fitRadius = r < 0 ? ~r : r;
  if (fitRadius == 0 && !(checks & AlignSettings::OptPeakFits))
    fitRadius = 4;
  medianRadius =
      (checks & AlignSettings::OptMedianFilter) ? s.detect.medianRadius : RememberedMedian();
  medianRadius = std::clamp(medianRadius, 1, 9);
  maxStars = s.detect.maxStars;
  edge = s.detect.edge;
  threshold = s.detect.threshold;
  minDistance = s.detect.minDistance;
  maxDeviation = s.maxDeviation;
  minStars = s.minStars;
  selectLimit = s.selectLimit;
  // Capped while still unsigned, so that a huge value cannot turn negative in the cast; 999999 is
  // also the upper limit of the two edit rows.
  first = static_cast<int32_t>(std::min<uint32_t>(list.RangeFirst, 999999));
  last = static_cast<int32_t>(std::min<uint32_t>(list.RangeLast, 999999));
  // An end of 0 or beyond the list selects the whole list: with 20 entries, a stored range of 5 to
  // 25 becomes 1 to 20.
  if (list.RangeLast == 0 || list.RangeLast > static_cast<uint32_t>(listSize)) {
    first = 1;
    last = listSize;
  }
  if (first > last)
    first = 1;
}

void AutoMatchValues::StoreDetect(AlignSettings &s, const AutoOptions &o) const {
  const uint32_t checks = o.checkBits;
  s.detect.fitRadius = (checks & AlignSettings::OptPeakFits) ? fitRadius : ~fitRadius;
  // Switching the filter off stores radius 0, so the shown radius is remembered separately and
  // offered again next time.
  s.detect.medianRadius = (checks & AlignSettings::OptMedianFilter) ? medianRadius : 0;
  RememberedMedian() = medianRadius;
  s.maxDeviation = static_cast<int16_t>(maxDeviation);
  s.detect.maxStars = maxStars;
  s.detect.planes = static_cast<int32_t>((checks >> AlignSettings::OptPlaneShift) & 7);
  s.detect.edge = edge;
  s.detect.threshold = threshold;
  s.detect.minDistance = minDistance;
  // The star search disables the row of this limit, so the stored value is left alone.
  if (!FindStarsForm())
    s.selectLimit = selectLimit;
}

void AutoMatchValues::Accept(AlignSettings &s, ImageList &list, const AutoOptions &o) const {
  // The same condition under which Bind enables the range rows; otherwise the list keeps its
  // range.
  if (PlainForm() && listSize >= 2) {
    list.RangeFirst = static_cast<uint32_t>(std::max(first, 1));
    list.RangeLast = static_cast<uint32_t>(std::max(last, 0));
  }
  s.scaling = o.radioIndex;
  s.options = (s.options & ~0x3FFFu) | (o.checkBits & 0x3FFF);
  // SetRange is given the range just stored or, if that step was skipped, the list's old one. When
  // the box is off, an unset StackOptions is left alone, because clearing a bit would destroy the
  // marker.
  if (o.checkBits & Bit(6))
    list.SetRange(list.RangeFirst, list.RangeLast);
  else if (list.StackOptions != ImageList::OptionUnset)
    list.StackOptions &= static_cast<uint16_t>(~ImageList::OptionBlock);
  if (!FindStarsForm())
    s.minStars = minStars;
}

AutoEditItem *const *AutoMatchRows::Bind(AutoMatchValues &v) {
  const bool findStars = v.FindStarsForm();
  const bool blockEdits = v.listSize >= 2 && v.PlainForm();
  // A negative id shows the row disabled.
  const auto id = [](int n, bool enabled) { return enabled ? n : -n; };
  AutoEditItem *r = items;
  r[0].InitInt(&v.first, 1, 999999, id(kAmBlockFirstId, blockEdits));
  r[1].InitInt(&v.last, 1, 999999, id(kAmBlockLastId, blockEdits));
  r[2].InitDbl(&v.selectLimit, -1000, 1000, id(kAmSelectLimitId, !findStars));
  r[3].InitDbl(&v.threshold, 0, 9999, kAmThresholdId);
  r[4].InitDbl(&v.minDistance, 0, 1000, kAmDistanceId);
  r[4].SetSignBox(kAmDistanceSignId);
  // The star search allows up to 1000000 stars, the alignment 10000.
  r[5].InitInt(&v.maxStars, 3, findStars ? 1000000 : 10000, kAmMaxStarsId);
  r[6].InitInt(&v.edge, 0, 100000000, kAmEdgeId);
  r[6].SetSignBox(kAmEdgeSignId);
  r[7].InitInt(&v.medianRadius, 1, 9, kAmMedianRadiusId);
  r[8].InitInt(&v.fitRadius, 0, 50, kAmFitRadiusId);
  r[9].InitInt(&v.maxDeviation, 1, 50, id(kAmMaxDeviationId, !findStars));
  r[10].InitInt(&v.minStars, 3, 10000, id(kAmMinStarsId, !findStars));
  // The list points into this object's own items, so the object must stay in place as long as the
  // dialog uses the list.
  for (int i = 0; i < 11; ++i)
    list[i] = &items[i];
  list[11] = nullptr;
  return list;
}

// For the two modes named below, result is preset to 0x8000 | 1 << 2 = 0x8004. This has to happen
// for each new dialog, since closing replaces the value with the button's number.
AutoMatchDialog::AutoMatchDialog(Window *parent, AutoOptions &options, AutoMatchValues &values)
    : AutoInputDialog(parent, DialogInfo{kAutoMatchHelp, RegisterAutoMatchResources()}, options,
                      Bind(values), nullptr),
      values_(values) {
  // Button 19341 is not offered from the interactive alignment or for the star search.
  if (values.mode & (AutoMatchFromManual | AutoMatchFindStars))
    options.result = static_cast<int16_t>(0x8000 | (1 << (AutoMatchClosedCriteria - 1)));
}

// The base call comes first, because the captions and controls changed afterwards belong to the
// window it sets up.
void AutoMatchDialog::SetupWindow() {
  AutoInputDialog::SetupWindow();
  if (values_.TemplateForm())
    SetCaption("Bilder ausrichten mit Verzeichnungskorrekturvorlage");
  else if (values_.FindStarsForm())
    SetCaption("Sterne identifizieren");
  // 19327 and 19328 share their place.
  ShowDlgItem(*this, kAmThirdOrderId, !values_.TemplateForm());
  ShowDlgItem(*this, kAmUndistortMasterId, values_.TemplateForm());
  if (values_.mode & (AutoMatchFindStars | AutoMatchTemplate))
    EnableDlgItem(*this, kAmTwoStageId, false);
}
