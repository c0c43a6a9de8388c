// The border fade ("Randabblendung", commands 18447, 17993, 17978) and the pixel-weight commands
// of the "&Gewichtung" menu (17930-17992): the dialogs, the area they act on and the history.

#include "image/edit/image_edit_ops.h"
#include "image/pixels/drgb16.h"
#include "imagewin/postproc/res/correction_resources.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

using namespace platform;

namespace {

constexpr const char *kNewWindowCheck = "Ergebnis in einem &neuen Fenster anzeigen";
constexpr const char *kGaussQuestion =
    "Soll die Skalierung der Gewichtung auf das gesamte Bild angewandt werden?";
constexpr const char *kGaussCaption = "Gewichte mit einer Gauss-Funktion skalieren:";
constexpr const char *kInconsistent =
    "Wenn nur für einen Ausschnitt des Bildes Gewichte definiert oder entfernt werden, entsteht "
    "ein inkonsistenter Zustand!\n\nSoll die Gewichtung auf das gesamte Bild angewandt werden?";
constexpr const char *kDefineCaption = "Gewichte definieren:";

// Bits of the weight operation word.
constexpr uint32_t kWeightOpMask = 0x7F, kWeightRegions = 0x80, kWeightOutside = 0x100,
                   kWeightNewWindow = 0x200;
// The tag that keeps an image weighted when its first pixel is left without a weight.
constexpr uint16_t kWeightedFirstPixel = 0xBF8C;

// Dialog values of the border fade. The initialisers are what the first call proposes; afterwards
// the last confirmed values replace them.
struct FadeSettings {
  int32_t width = 20;
  int32_t outside = 0;
  int32_t fringe = 25;
  int32_t random = 0;
  double limit = 50.0;
  int32_t raw = 0;
  int32_t weights = 0;
  int32_t newWindow = 1;
};
// One instance lives for the whole run of the program, so all windows share the remembered values.
// FadeBorders edits a copy and writes it back only after confirmation.
FadeSettings &LastFade() {
  static FadeSettings s;
  return s;
}

// Inputs of the weight dialogs, one field per kind of question, except that scaling and the Gauss
// function share factor. newWindow is common to all of them.
struct WeightSettings {
  int32_t constant = 1;
  double factor = 1.0;
  int32_t limit = 1;
  int32_t deleteBelow = 1;
  double brightness = 1.0;
  bool newWindow = false;
};
WeightSettings &LastWeights() {
  static WeightSettings s;
  return s;
}

// The menu's command ids and their operation words.
struct WeightRow {
  int id;
  uint32_t word;
};
// Each operation has four entries in the order plain, in the region list, outside the region list,
// outside the sub-field. The low seven bits carry the operation: 17956 gives 0x183, which is
// operation 3 with kWeightRegions and kWeightOutside set. WeightCommand splits the word again, so
// a new row needs no further code as long as its operation is handled there.
constexpr WeightRow kWeightRows[] = {
    {17985, 0x000}, {17930, 0x080}, {17950, 0x180}, {17970, 0x100}, {17987, 0x001}, {17932, 0x081},
    {17952, 0x181}, {17972, 0x101}, {17990, 0x002}, {17935, 0x082}, {17955, 0x182}, {17975, 0x102},
    {17991, 0x003}, {17936, 0x083}, {17956, 0x183}, {17976, 0x103}, {17992, 0x004}, {17937, 0x084},
    {17957, 0x184}, {17977, 0x104}, {17988, 0x005}, {17933, 0x085}, {17953, 0x185}, {17973, 0x105},
    {17989, 0x006}, {17934, 0x086}, {17954, 0x186}, {17974, 0x106},
};

// The format must consume exactly one int. Output beyond 63 characters is cut off by snprintf, so
// only short phrases belong here.
void Appendf(std::string &text, const char *format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  text += buffer;
}

} // namespace

// Translates the command into the bits of kind: 2 fades the weights without asking, 1 presets the
// box for fading outside the sub-field. 18447 gives 0, 17993 gives 2 and any other id gives 3.
void BitmapView::CmFadeBorders(int id) { FadeBorders(id == 18447 ? 0 : id == 17993 ? 2 : 3); }

// Ids absent from the table are ignored. The loop has no break, so ids must stay unique or a
// command would run twice.
void BitmapView::CmWeight(int id) {
  for (const WeightRow &r : kWeightRows)
    if (r.id == id)
      WeightCommand(r.word);
}

// Asks for the settings, picks this window or a duplicate as target, then fades either the raw
// data in place or a freshly rendered picture. Both ways end with a history text that records the
// settings used.
void BitmapView::FadeBorders(int kind) {
  if (!display_)
    return;
  FadeSettings v = LastFade();
  const bool sub = HasActiveSubField();
  // The choice between weight and intensity exists only if the image has weights and the command
  // has not already decided for them.
  const bool weightsBox = hasWeights_ && !(kind & 2);
  if (kind & 1)
    v.outside = 1;
  // A border can take at most half the shorter side: 4000 x 3000 pixels allow 1500. The remembered
  // width may come from a larger picture, so it is clamped before the dialog shows it. The inner
  // max keeps the upper bound from dropping below 0, which std::clamp requires.
  const int32_t most = static_cast<int32_t>(std::min(display_->width, display_->height) / 2);
  v.width = std::clamp(v.width, 0, std::max(0, most));
  AutoEditItem rows[8];
  rows[0].InitInt(&v.width, 0, std::max(0, most), 1);
  rows[1].InitInt(&v.outside, 0, 1, sub ? 1 : -1);
  rows[2].InitInt(&v.fringe, 0, 100, 1);
  rows[3].InitInt(&v.random, 0, 1, 1);
  rows[4].InitDbl(&v.limit, 0.01, 255.9961, 1);
  rows[5].InitInt(&v.raw, 0, 1, 1);
  rows[6].InitInt(&v.weights, 0, 1, weightsBox ? 1 : -1);
  rows[7].InitInt(&v.newWindow, 0, 1, 1);
  // The list ends with a null pointer, and its order must match both the variables above and the
  // labels below.
  AutoEditItem *list[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4],
                          &rows[5], &rows[6], &rows[7], nullptr};
  const AutoLabel texts[] = {
      {"Rand&breite (Pixel):", 0},
      {"&Außerhalb des angezeigten Ausschnitts abblenden,\n bis ganz außen mit Breite 0", 1},
      {"&Fransentiefe in Prozent der Randbreite:", 0},
      {"&Zufallsverteilung", 1},
      {"&Helligkeit, über der Pixel unverändert bleiben:\n (0.01...255)", 0},
      {"&Rohdaten bearbeiten, Einstellungen und Außenbereich beibehalten", 1},
      {"&Gewichtung statt Intensität abblenden", 1},
      {kNewWindowCheck, 1},
      {}};
  AutoNEditDialog(this, DialogInfo{18447, RegisterCorrectionRows(8)}, list, texts, "Randabblendung")
      .RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return;
  LastFade() = v;
  // Even a command meant for weights falls back to intensity when the image has none.
  const bool weights = hasWeights_ && ((kind & 2) || v.weights);
  // Without an active sub-field there is no outside, whatever the box or the remembered value
  // says.
  const bool outside = sub && v.outside;
  FadeParams p;
  // Brightness is scaled by 768, so 50.0 becomes 38400. From 255 upwards the limit is switched off
  // with -1, which the history text checks again below.
  p.limit = v.limit >= 255 ? -1 : static_cast<int32_t>(v.limit * 768);
  p.weights = weights;
  p.fringe = v.fringe > 0;
  p.random = v.random != 0;
  // Integer percentage of the width less one: width 20 and 25 percent give 19 * 25 / 100 = 4.
  // Width 0 gives depth 0 instead of a negative one.
  p.fringeDepth = (std::max(0, v.width - 1) * v.fringe) / 100;

  BitmapView *target = this;
  // From here on everything goes through target, so that with a new window this view keeps its
  // image.
  if (v.newWindow) {
    target = DuplicateEdit(nullptr);
    if (!target)
      return;
  }
  try {
    EditRecord record;
    Arry rendered;
    Arry *image = nullptr;
    int32_t area[4] = {0, 0, 0, 0};
    // The range is read from target, not from this view. A null pointer means no sub-field, and
    // subRect then stays all zero. Both rectangles are stored as x, y, width, height.
    const ArryRange *r = target->SubFieldRange();
    int32_t subRect[4] = {0, 0, 0, 0};
    if (r)
      subRect[0] = r[0].start, subRect[1] = r[1].start, subRect[2] = int32_t(r[0].count),
      subRect[3] = int32_t(r[1].count);
    // Raw editing changes localImage_ directly and therefore has to confine the fade to the
    // sub-field itself, unless the outside is to be faded.
    if (v.raw) {
      if (!target->PrepareEdit(record, false))
        return;
      image = &target->localImage_;
      area[2] = static_cast<int32_t>(image->DimSize(0));
      area[3] = static_cast<int32_t>(image->DimSize(1));
      if (r && !outside)
        std::copy(subRect, subRect + 4, area);
    } else {
      // Fading outside needs the whole picture rendered; otherwise the default rendering is
      // enough. Either way area covers everything that was rendered.
      if (!target->RenderImage(&rendered, outside ? uint32_t{RenderWhole} : 0u))
        return;
      image = &rendered;
      area[2] = static_cast<int32_t>(rendered.DimSize(0));
      area[3] = static_cast<int32_t>(rendered.DimSize(1));
    }
    // Must run before the fade: the border distances in p come from here and are used by the
    // history text as well.
    FadeZones(p, v.width, outside, subRect, static_cast<int32_t>(image->DimSize(0)),
              static_cast<int32_t>(image->DimSize(1)));
    ::FadeBorders(*image, area, p);

    std::string history = weights ? "\r\nRandabblendung der Gewichtung" : "\r\nRandabblendung";
    const int32_t *d = p.distance;
    // Four numbers are written only if the sides differ, for example " 10, 20, 20, 10 Pixel
    // (L,R,U,O)". Equal sides are covered by the width from the dialog.
    if (outside && !(d[0] == d[1] && d[1] == d[2] && d[2] == d[3])) {
      for (int k = 0; k < 3; ++k)
        Appendf(history, " %d,", d[k]);
      Appendf(history, " %d Pixel (L,R,U,O)", d[3]);
    } else {
      Appendf(history, " %d Pixel", v.width);
    }
    std::string description;
    target->AreasText(description, 0);
    // AreasText may begin with a line break, which would split the sentence the description is
    // inserted into.
    if (description.rfind("\r\n", 0) == 0)
      description.erase(0, 2);
    if (outside)
      history += " um " + description + ", Außenbereich ausgeblendet";
    if (p.limit >= 0) {
      char text[64];
      // Small limits keep two decimals because the dialog accepts values down to 0.01: 0.5 is
      // written as 0.50, 50 as 50.
      std::snprintf(text, sizeof text,
                    v.limit >= 10 ? " (Grenzhelligkeit %.0f)" : " (Grenzhelligkeit %.2f)", v.limit);
      history += text;
    }
    if (p.fringe) {
      Appendf(history, ", Fransentiefe %d%%", v.fringe);
      if (p.random)
        history += " (Zufall)";
    }
    if (v.raw) {
      if (!outside && r)
        history += " innerhalb " + description;
      std::string info;
      target->InfoTextInto(info, history.c_str(), 1);
      target->SetImageHistory(info.c_str());
      target->ShowLocalImage();
      target->FinishEdit(record, !v.newWindow);
      if (v.newWindow)
        target->list_.active = 0;
    } else {
      std::string info;
      target->InfoTextInto(info, history.c_str(), outside ? ~2u : ~0u);
      // If the result is not accepted, the option bit, the redraw and the modified mark below are
      // skipped.
      if (!target->TakeResultHere(rendered, info.c_str(), false, !outside))
        return;
      // This is the bit edit_objects.cpp calls kOptResultImage and clears when a field from a file
      // becomes the image.
      target->settings_.options |= 0x2000;
      target->RequestRedraw(true);
      target->MarkModified();
    }
  } catch (const std::bad_alloc &) {
    target->ShowImageError(nullptr);
  }
}

// Asks for the one number the operation needs, remembers it and passes the word on to ApplyWeights
// of this view or of a duplicate. The area bits only affect the caption and the early exit here;
// the area itself is worked out in ApplyWeights.
void BitmapView::WeightCommand(uint32_t word) {
  const bool regionOp = (word & kWeightRegions) != 0;
  const bool outside = (word & kWeightOutside) != 0;
  // An empty region list leaves nothing to work on, so the command ends before any dialog appears.
  if (regionOp && regions::RegionCount(regionList_) == 0)
    return;
  const char *caption = "Pixelgewichtung";
  if (regionOp)
    caption = outside ? "Pixelgewichtung außerhalb der Bereichsliste"
                      : "Pixelgewichtung in der Bereichsliste";
  else if (HasActiveSubField())
    caption = outside ? "Pixelgewichtung außerhalb des aktuellen Ausschnitts"
                      : "Pixelgewichtung im aktuellen Ausschnitt";
  // The dialogs change only the copy v, so cancelling leaves the remembered values as they were.
  WeightSettings &s = LastWeights();
  WeightSettings v = s;
  const int op = static_cast<int>(word & kWeightOpMask);
  InputInfo info;
  // The type of value selects the dialog: double fields get the floating-point one, the rest the
  // integer one. The state of the new-window box travels in info.flags, which is read after the
  // dialog has closed.
  const auto ask = [&](const char *prompt, auto &value, auto min, auto max) {
    info.InitHelpText(caption, prompt, nullptr, kNewWindowCheck);
    info.SetFlag(kInputChecked, v.newWindow);
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, double>)
      return DblInputDialog(this, info, value, min, max).RunModal() == IDOK;
    else
      return IntInputDialog(this, info, value, min, max).RunModal() == IDOK;
  };
  bool ok = true;
  switch (op) {
  case WeightSet:
    ok = ask("Pixelgewichte auf einen festen Wert setzen:", v.constant, 0, 65535);
    break;
  case WeightScale:
    ok = ask("Pixelgewichte skalieren mit einem Faktor:", v.factor, 0.0, 65535.0);
    break;
  case WeightLimit:
    ok = ask("Pixelgewichte begrenzen auf:\n(Negativ, um eine Untergrenze anzugeben)", v.limit,
             -65535, 65534);
    break;
  case WeightDeleteBelow:
    ok = ask("Pixel löschen, wenn Gewicht kleiner als:\n (Nur Gewicht auf 0, wenn negativer "
             "Eingabe, sonst auch schwarz setzen.)",
             v.deleteBelow, -65535, 65534);
    break;
  case WeightBrightness:
    ok = ask("Pixelgewichte skalieren mit ihrer Helligkeit (0..1) x k:\n (Invers, wenn k < 0)",
             v.brightness, -65535.0, 65535.0);
    break;
  case WeightGauss:
    // The factor is shared with the scaling, whose 1 lies outside the Gauss range.
    v.factor = std::clamp(v.factor, -0.999, 0.999);
    ok = ask(HasActiveSubField()
                 ? "Pixelgewichte skalieren mit einer Gauss-Funktion,\n Skalierungsfaktor an der "
                   "Rand-Mitte des Ausschnitts:\n -- Negativ für Skalierung mit (1 - Gauss)"
                 : "Pixelgewichte skalieren mit einer Gauss-Funktion,\n Skalierungsfaktor an der "
                   "Rand-Mitte des Bildes:\n -- Negativ für Skalierung mit (1 - Gauss)",
             v.factor, -0.999, 0.999);
    break;
  case WeightRemove:
    // Nothing to ask: without a dialog there is no new-window box either.
    break;
  default:
    return;
  }
  if (!ok)
    return;
  // Removal shows no dialog, so it must not look at info.flags and works in this window.
  const bool newWindow = op != WeightRemove && (info.flags & kInputChecked) != 0;
  // The whole copy is stored, so a factor clamped for the Gauss function is also what the scaling
  // proposes next time: 1 becomes 0.999.
  if (op != WeightRemove) {
    v.newWindow = newWindow;
    s = v;
  }
  BitmapView *target = this;
  if (newWindow) {
    target = DuplicateEdit(nullptr);
    if (!target)
      return;
    // Tells ApplyWeights that it runs in the duplicate, which it finishes differently.
    word |= kWeightNewWindow;
  }
  // All numbers are handed over and ApplyWeights picks by operation. Only the brightness scaling
  // has a factor of its own.
  target->ApplyWeights(word, v.deleteBelow, v.limit, v.constant,
                       op == WeightBrightness ? v.brightness : v.factor);
}

// Turns the area bits into a list of rectangles, lets ApplyWeightOp work on them, then brings
// hasWeights_, the tag of the first pixel and the history into line with the result. PrepareEdit
// has to succeed first, since localImage_ is changed in place.
void BitmapView::ApplyWeights(uint32_t word, int32_t deleteBelow, int32_t limit, int32_t constant,
                              double factor) {
  try {
    EditRecord record;
    if (!PrepareEdit(record, false))
      return;
    const int op = static_cast<int>(word & kWeightOpMask);
    const bool regionOp = (word & kWeightRegions) != 0;
    const bool outside = (word & kWeightOutside) != 0;
    const ArryRange *r = SubFieldRange();
    const bool sub = r != nullptr && HasActiveSubField();
    bool whole = !regionOp && !sub;
    if (!whole) {
      const char *question = nullptr, *questionCaption = nullptr;
      // Only a partial area can lead to a question. For the Gauss function it is asked inside an
      // area. For the others it appears when a part would get weights in an image without any, or
      // lose them in an image that has them.
      if (op == WeightGauss && !outside) {
        question = kGaussQuestion;
        questionCaption = kGaussCaption;
      } else if ((op == WeightSet && !hasWeights_) || (op == WeightRemove && hasWeights_)) {
        question = kInconsistent;
        questionCaption = kDefineCaption;
      }
      if (question) {
        const int answer =
            MsgBoxEx(this, 0, question, questionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
          return;
        // No keeps the partial area and carries on; only Cancel stops the operation.
        whole = answer == IDYES;
      }
    }
    Arry &image = localImage_;
    const WeightRect all{0, 0, static_cast<int32_t>(image.DimSize(0)),
                         static_cast<int32_t>(image.DimSize(1))};
    WeightRect subRect = all;
    if (sub)
      subRect = {r[0].start, r[1].start, static_cast<int32_t>(r[0].count),
                 static_cast<int32_t>(r[1].count)};
    std::vector<WeightRect> rects;
    // Set only for a plain sub-field. For the whole image and for region lists it keeps its
    // default value.
    WeightRect gauss;
    bool walkOutside = false;
    std::string areaText;
    if (whole) {
      rects.push_back(all);
    } else if (regionOp) {
      areaText = " in Bereichsliste\r\n  ";
      bool first = true;
      for (const regions::Region &g : regions::ReadRegions(regionList_)) {
        // With an active sub-field each region is cut down to it. A region from x 50 with width
        // 100 in a sub-field starting at 100 becomes x 100, width 50. Regions without overlap are
        // dropped and do not appear in the history either.
        WeightRect q{g.x, g.y, g.width, g.height};
        if (sub) {
          const int32_t x0 = std::max(q.x, subRect.x), y0 = std::max(q.y, subRect.y);
          const int32_t x1 = std::min(q.x + q.w, subRect.x + subRect.w);
          const int32_t y1 = std::min(q.y + q.h, subRect.y + subRect.h);
          if (x1 <= x0 || y1 <= y0)
            continue;
          q = {x0, y0, x1 - x0, y1 - y0};
        }
        rects.push_back(q);
        char text[96];
        // The heading already ends with a line break and indent, so the first region goes without
        // a separator.
        std::snprintf(text, sizeof text, "%s%d,%d  %dx%d", first ? "" : "\r\n  ", q.x, q.y, q.w,
                      q.h);
        areaText += text;
        first = false;
      }
      walkOutside = outside;
    } else {
      rects.push_back(subRect);
      // The rectangle list is the same for inside and outside; this flag alone reverses its
      // meaning.
      walkOutside = outside;
      gauss = subRect;
      std::string description;
      AreasText(description, 0);
      if (description.rfind("\r\n", 0) == 0)
        description.erase(0, 2);
      areaText = " im " + description;
    }
    WeightOp o;
    o.op = op;
    // One field serves three operations; for those that work with factor it merely carries
    // deleteBelow.
    o.value = op == WeightSet ? constant : op == WeightLimit ? limit : deleteBelow;
    o.factor = factor;
    ApplyWeightOp(image, o, rects, walkOutside, gauss);
    // Only removal from the whole image clears the flag. After a partial removal the remaining
    // pixels may still carry weights.
    if (whole && op == WeightRemove) {
      hasWeights_ = false;
    } else {
      if (op == WeightSet)
        hasWeights_ = true;
      // A plain tag in the fourth word of the first pixel would make a weighted image look
      // unweighted, which can happen when the operation spares or clears that pixel. An image the
      // iterator cannot be set up for is skipped.
      Arr2DIter first;
      if (hasWeights_ && first.Init(&image) && dRGB16Word(first.address, 3) == dRGB16PlainTag)
        SetdRGB16Word(first.address, 3, kWeightedFirstPixel);
    }
    std::string info;
    // For the whole image areaText is empty, so the history names just the operation.
    InfoTextInto(info, (WeightOpText(o) + areaText).c_str(), 1);
    SetImageHistory(info.c_str());
    ShowLocalImage();
    FinishEdit(record, !(word & kWeightNewWindow));
    if (word & kWeightNewWindow)
      list_.active = 0;
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
}
