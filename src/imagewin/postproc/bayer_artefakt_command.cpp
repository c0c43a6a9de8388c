// Command 17857 "Ba&yer-Artefakte korrigieren": measures the display bitmap, lets the user tune
// the strengths in dialog 18800 with a live preview, and multiplies the rendered image by the
// factors of each cell position.

#include "image/pixels/bayer_artefacts.h"
#include "image/pixels/dib.h"
#include "imagewin/postproc/artefakt_dialog.h"
#include "imagewin/postproc/res/artefakt_resources.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/controls/range_controls.h"
#include "platform/messages.h"
#include "platform/paint.h"
#include "platform/response_table.h"
#include "ui/controls/bit_check.h"
#include "ui/dialog/value_slider.h"

using namespace platform;

// A set plain pointer is itself the sign that a preview is active; display_ then holds a corrected
// copy.
struct BitmapView::ArtefaktState {
  ArtefaktRecord record;
  std::unique_ptr<::Dib> plain; // the display bitmap while a preview shows in its place
};

// --- the dialog --------------------------------------------------------------------------------

ArtefaktDialog::ArtefaktDialog(BitmapView &view, ArtefaktRecord &record)
    : HDialog(&view, DialogInfo{kArtefaktHelpContext, RegisterArtefaktResources()}), view_(view),
      record_(record) {
  // Mask 31 covers bits 0 to 4, the same five that StoreFlags replaces in the record.
  checks_ = new BitCheck(this, kArtefaktRedCheckId, 31);
  const int ids[3] = {kArtefaktRedSliderId, kArtefaktGreenSliderId, kArtefaktBlueSliderId};
  for (int c = 0; c < 3; ++c)
    sliders_[c] =
        new dHSlider(this, ids[c], &record_.exponent[c], 400, 0, kSliderSqrt, kSliderShowStatic);
}

void ArtefaktDialog::SetupWindow() {
  HDialog::SetupWindow();
  for (dHSlider *s : sliders_) {
    // The ranges are set before ShowRecord places the sliders, so that positions are worked out
    // against the final range.
    s->SetRange(0, kArtefaktSliderMax);
    s->SetPageSize(30);
  }
  checks_->EnableBit(4, view_.HasActiveSubField());
  ShowRecord();
  view_.ShowArtefaktPreview(&record_);
}

void ArtefaktDialog::ShowRecord() {
  // EvScroll ignores messages while this is set. Otherwise a scroll message raised by the refresh
  // could be taken for user input and start a preview in the middle of the update.
  blocked_ = true;
  checks_->SetBits(record_.flags);
  for (dHSlider *s : sliders_)
    s->Refresh();
  blocked_ = false;
}

void ArtefaktDialog::Neutral() {
  for (double &e : record_.exponent)
    e = 1.0;
  ShowRecord();
  view_.ShowArtefaktPreview(&record_);
}

void ArtefaktDialog::StoreFlags() {
  // Bits above the five boxes survive: flags 0xE5 with boxes 0x02 become 0xE2.
  record_.flags = static_cast<uint8_t>((record_.flags & ~31u) | checks_->GetBits());
}

void ArtefaktDialog::ChannelChanged(int) {
  StoreFlags();
  view_.ShowArtefaktPreview(&record_);
}

// These options decide where the result goes and how much is corrected, not how the preview looks,
// so no redraw follows.
void ArtefaktDialog::OptionChanged(int) { StoreFlags(); }

LResult ArtefaktDialog::EvScroll(const Message &m) {
  if (blocked_)
    return 0;
  Window *from = Window::FromHandle(static_cast<Handle>(m.lParam));
  for (dHSlider *s : sliders_)
    if (from == s) {
      // The preview is rebuilt only when the slider reports that it took a position.
      if (s->TakePosition())
        view_.ShowArtefaktPreview(&record_);
      break;
    }
  return 0;
}

std::optional<LResult> ArtefaktDialog::Respond(const Message &m) {
  static const ResponseTable<ArtefaktDialog> table{
      OnCommand(kArtefaktNeutralId, &ArtefaktDialog::Neutral),
      OnCommandRange(kArtefaktRedCheckId, kArtefaktRedCheckId + 2, &ArtefaktDialog::ChannelChanged),
      OnCommandRange(kArtefaktNewWindowId, kArtefaktSubFieldId, &ArtefaktDialog::OptionChanged),
      OnMessage(WM_HSCROLL, &ArtefaktDialog::EvScroll),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

// --- the command -------------------------------------------------------------------------------

BitmapView::ArtefaktState &BitmapView::Artefakt() {
  if (!artefakt_)
    artefakt_ = std::make_shared<ArtefaktState>();
  return *artefakt_;
}

// Shows the correction for a record, or with null puts the plain bitmap back. Each preview starts
// again from the plain bitmap, so strengths do not pile up: a factor of 1.1 followed by 1.2 shows
// 1.2, not 1.32.
void BitmapView::ShowArtefaktPreview(const ArtefaktRecord *record) {
  ArtefaktState &s = Artefakt();
  if (!record) {
    if (s.plain)
      display_ = std::move(s.plain);
    InvalidateRect(*this, nullptr, false);
    return;
  }
  if (!s.plain) {
    if (!display_)
      return;
    s.plain = std::make_unique<::Dib>(*display_);
  }
  try {
    auto shown = std::make_unique<::Dib>(*s.plain);
    ArtefaktFactors f;
    f.Build(*record, true, ActiveSubField());
    ApplyArtefaktFactors(*shown, f);
    // The finished copy replaces the display last, so if memory runs out before that, the previous
    // picture stays.
    display_ = std::move(shown);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
  InvalidateRect(*this, nullptr, false);
}

bool BitmapView::ArtefaktPreviewActive() const { return artefakt_ && artefakt_->plain; }

void BitmapView::CorrectBayerArtefacts() {
  if (!display_)
    return;
  ArtefaktState &s = Artefakt();
  // A preview still showing is removed first, because the measurement must read the uncorrected
  // bitmap.
  ShowArtefaktPreview(nullptr);
  MeasureBayerArtefacts(s.record, *display_, ActiveSubField());
  ArtefaktDialog dialog(*this, s.record);
  if (dialog.RunModal() != IDOK) {
    ShowArtefaktPreview(nullptr);
    return;
  }
  // Without the sub-field box the whole image is corrected.
  const bool whole = ActiveSubField() && !(s.record.flags & ArtefaktKeepSubField);
  const int current = subFields_.current;
  // Sub-field -1 makes both the rendering and the factors cover the whole image; the saved index
  // is put back after the delivery.
  if (whole)
    subFields_.current = -1;
  ShowArtefaktPreview(nullptr);
  Arry image;
  if (RenderImage(&image, 0)) {
    ArtefaktFactors f;
    // The preview builds its factors with true for the display bitmap, this call with false for
    // the rendered image.
    f.Build(s.record, false, ActiveSubField());
    ApplyArtefaktFactors(image, f);
    ShowResultWithInfo(image, (s.record.flags & ArtefaktNewWindow) != 0,
                       ", Bayer-Artefaktkorrektur", false, !whole);
  }
  if (whole)
    subFields_.current = current;
  RequestRedraw(false);
}
