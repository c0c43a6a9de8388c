/*
 * Edits a diagram's legend and its curves' entries beside a small live preview. BindControls fills
 * the controls and ShowCurveEntry binds the entry edits to the selected curve; typed text has to
 * be stored before another curve is bound, which CurveChanged sees to. Changes of position, size
 * or placement flags pass through PreviewIfValid to UpdatePreview, which computes the box with
 * LegendPreviewBox and hands it to the PositionControl. A click there comes back as a command and
 * sets the position edits.
 */
#include "plot/props/legend_dialog.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/dc.h"
#include "platform/paint.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/legend_resources.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/bit_check.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr uint32_t kLegendFlagMask = 0xF1; // bits 0, 4, 5, 6, 7

// Rounds to the nearest pixel on both sides of zero, where a plain cast would cut towards zero:
// -2.6 gives -3, not -2.
int ToPixel(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

} // namespace

bool LegendPreviewBox(const Diagram &d, double x, double y, uint16_t flags, uint16_t symbolWidth,
                      uint16_t textSize, PageRect &box) {
  // The negated comparisons also reject NaN.
  if (!(d.effHeight > 0) || !(d.charWidth > 0))
    return false;
  const double p = textSize / 100.0, c = d.charWidth;
  double n, w;
  if (d.legendShown && d.legendLines > 0) {
    n = d.legendLines;
    w = d.legendWidest;
  } else {
    n = d.curveCount + 1;
    w = c * p * 15;
  }
  const double k = symbolWidth == 0 ? 0.75 : symbolWidth + 1.25;
  // Example: text size 100, charWidth 0.02, symbol width 3 and two curves without a measured
  // legend give w = 0.3 + (4.25 + 0.75) * 0.02 = 0.4 and a height of 3.5 lines. Unless the legend
  // is placed in the page, a data area width of 0.8 then turns w into 0.5.
  w += (k + 0.75) * c * p;
  double h = d.SpacedLineHeight() * (n + 0.5) * p;
  if (!(flags & LegendInPage)) {
    w /= d.width > 0 ? d.width : 1;
    h /= d.effHeight;
  }
  box = {x, y, x, y};
  // The point (x, y) is a corner of the box, and y grows upwards: with neither flag set, x = 0.1,
  // y = 0.9, w = 0.5 and h = 0.25 give 0.1 to 0.6 across and 0.65 to 0.9 up.
  if (flags & LegendLeftwards)
    box.x0 = x - w;
  else
    box.x1 = x + w;
  if (flags & LegendUpwards)
    box.y1 = y + h;
  else
    box.y0 = y - h;
  return true;
}

// ---- PositionControl ----

PositionControl::PositionControl(Window *parent, int id) : Static(parent, id) {}

void PositionControl::SetBox(const PageRect &box, uint16_t anchorFlags) {
  box_ = box;
  anchors_ = anchorFlags & (LegendLeftwards | LegendUpwards);
  if (Exists())
    InvalidateRect(*this);
}

void PositionControl::Paint(DeviceContext &dc) {
  const Rect r = GetClientRect();
  dc.FillRect(r, Brush{BS_SOLID, 0xFFFFFF});
  // Only the first pen and brush returned belong to the caller; they are put back at the end,
  // while those selected in between are dropped.
  const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, 0x808080});
  const Brush oldBrush = dc.SelectBrush(Brush{BS_NULL, 0});
  dc.Rectangle(r);
  const double W = r.Width(), H = r.Height();
  const int left = r.left + ToPixel(box_.x0 * W);
  const int right = left + ToPixel((box_.x1 - box_.x0) * W);
  // Box y grows upwards and pixel y downwards: at H = 100 a box from 0.65 to 0.9 has its top at
  // pixel 10 and its bottom at 35.
  const int top = r.top + ToPixel((1 - box_.y1) * H);
  const int bottom = top + ToPixel((box_.y1 - box_.y0) * H);
  dc.SelectPen(Pen{PS_SOLID, 1, 0xC00000});
  dc.Rectangle({left, top, std::max(right, left + 1), std::max(bottom, top + 1)});
  const int cx = anchors_ & LegendLeftwards ? right : left;
  const int cy = anchors_ & LegendUpwards ? bottom : top;
  dc.SelectPen(Pen{PS_SOLID, 1, 0});
  dc.MoveTo({cx - 2, cy});
  dc.LineTo({cx + 3, cy});
  dc.MoveTo({cx, cy - 2});
  dc.LineTo({cx, cy + 3});
  dc.SelectBrush(oldBrush);
  dc.SelectPen(old);
}

void PositionControl::Click(Point p) {
  const Rect r = GetClientRect();
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  const double d = static_cast<double>(p.x) / r.Width();
  const double e = 1 - static_cast<double>(p.y) / r.Height();
  // The far edges move first, while x0 and y1 still hold the old corner; this keeps the size. A
  // box from 0.1 to 0.6 clicked at 0.3 becomes 0.3 to 0.8.
  box_.x1 += d - box_.x0;
  box_.x0 = d;
  box_.y0 += e - box_.y1;
  box_.y1 = e;
  InvalidateRect(*this);
  if (Window *parent = GetParent())
    parent->SendMessage(WM_COMMAND, CommandWParam(GetId(), BN_CLICKED),
                        static_cast<LParam>(GetHandle()));
}

std::optional<LResult> PositionControl::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    if (auto *dc = reinterpret_cast<DeviceContext *>(m.wParam)) {
      Paint(*dc);
      return 0;
    }
    break;
  // Paint fills the whole client area itself, so erasing first would only cause flicker.
  case WM_ERASEBKGND:
    return 1;
  case WM_LBUTTONDOWN:
    Click({static_cast<int16_t>(LowWord(static_cast<std::uintptr_t>(m.lParam))),
           static_cast<int16_t>(HighWord(static_cast<std::uintptr_t>(m.lParam)))});
    return 0;
  default:
    break;
  }
  return Static::Respond(m);
}

// ---- LegendeDialog ----

LegendeDialog::LegendeDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, int lineRequest,
                             const char *caption)
    : DiagPropDialog(owner, target, plot, kLegendPickerId, ChangeLegend,
                     DialogInfo{kLegendHelp, RegisterLegendResources()}),
      caption_(caption ? caption : ""), lineRequest_(lineRequest) {
  shownCheck_ = new V16Check(this, kLegendShownId);
  frame_ = new V16Check(this, kLegendFrameId);
  curveColours_ = new V16Check(this, kLegendCurveColoursId);
  transparent_ = new V16Check(this, kLegendTransparentId);
  background_ = new ColorPickControl(this, kLegendBackgroundId, 0, 0);
  x_ = new DblEdit(this, kLegendXId);
  y_ = new DblEdit(this, kLegendYId);
  textSize_ = new U16Edit(this, kLegendTextSizeId);
  symbolWidth_ = new U16Edit(this, kLegendSymbolWidthId);
  for (ValueEdit *e : {static_cast<ValueEdit *>(x_), static_cast<ValueEdit *>(y_),
                       static_cast<ValueEdit *>(textSize_), static_cast<ValueEdit *>(symbolWidth_)})
    AddCheckedEdit(e);
  flags_ = new BitCheck(this, kLegendFlagsFirstId, kLegendFlagMask);
  title_ = new TxtEdit(this, kLegendTitleId, Diagram::kTextRoom);
  entry_ = new TxtEdit(this, kLegendEntryId, Curve::kTextRoom);
  polyEntry_ = new TxtEdit(this, kLegendPolyEntryId, Curve::kTextRoom);
  curves_ = new CrvList(this, kLegendCurveListId);
  preview_ = new PositionControl(this, kLegendPreviewId);
}

LegendeDialog::~LegendeDialog() = default;

void LegendeDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  AttachKeyList(curves_, true);
}

void LegendeDialog::BindControls() {
  Diagram &d = *Target();
  shownCheck_->Bind(reinterpret_cast<int16_t *>(&d.legendShown));
  frame_->Bind(reinterpret_cast<int16_t *>(&d.legendFrame));
  curveColours_->Bind(reinterpret_cast<int16_t *>(&d.legendCurveColours));
  transparent_->Bind(reinterpret_cast<int16_t *>(&d.legendTransparent));
  background_->Bind(reinterpret_cast<Colour *>(&d.legendBackground));
  x_->Bind(&d.legendX, -1000, 1000);
  y_->Bind(&d.legendY, -1000, 1000);
  textSize_->Bind(&d.legendTextSize, 1, 10000);
  symbolWidth_->Bind(&d.legendSymbolWidth, 0, 999);
  flags_->Bind(&d.legendFlags);
  title_->Bind(d.legendTitle, Diagram::kTextRoom);
  int curve = 0;
  const int r = lineRequest_;
  // The request is used once: a later refresh finds -1, shows curve 0 and leaves the focus alone.
  lineRequest_ = -1;
  if (r <= -10) {
    curve = -r - 10;
  } else if (r >= 0) {
    // LegendEntryAt answers with a signed number counted from 1: 3 means the entry of curve 2, -3
    // the polynomial entry of curve 2, and 0 the title.
    const int32_t owner = d.LegendEntryAt(r);
    if (owner > 0) {
      curve = owner - 1;
      RequestFocus(kLegendEntryId);
    } else if (owner < 0) {
      curve = -owner - 1;
      RequestFocus(kLegendPolyEntryId);
    } else {
      RequestFocus(kLegendTitleId);
    }
  }
  curves_->Refill(&d, false, curve);
  curves_->RememberSel();
  shown_ = nullptr;
  ShowCurveEntry();
  // Reset after the edits are filled, so a text change reported while filling does not count as
  // the user's.
  touched_ = false;
  UpdatePreview();
}

// Without a curve, or without a polynomial, the edit is bound to the one-byte none_ and disabled,
// so it keeps no pointer to the curve shown before. Typed text is not saved here; a caller that
// wants to keep it must store it first.
void LegendeDialog::ShowCurveEntry() {
  shown_ = curves_->SelectedCurve();
  if (shown_) {
    char label[64] = "&Datensatzkommentar:";
    if (Picker())
      std::snprintf(label, sizeof label, "&Eintrag zu Kurve %d:", Target()->CurveIndex(shown_) + 1);
    SetDlgItemText(*this, kLegendEntryLabelId, label);
    EnableDlgItem(*this, kLegendEntryId, true);
    entry_->Bind(shown_->legend, Curve::kTextRoom);
  } else {
    SetDlgItemText(*this, kLegendEntryLabelId, "");
    EnableDlgItem(*this, kLegendEntryId, false);
    entry_->Bind(none_, sizeof none_);
  }
  polyBound_ = shown_ && shown_->polyOrder >= 0;
  EnableDlgItem(*this, kLegendPolyEntryId, polyBound_);
  EnableDlgItem(*this, kLegendPolyLabelId, polyBound_);
  if (polyBound_)
    polyEntry_->Bind(shown_->text2, Curve::kTextRoom);
  else
    polyEntry_->Bind(none_, sizeof none_);
}

void LegendeDialog::StoreShownEntries() {
  if (!shown_)
    return;
  entry_->Store();
  if (polyBound_)
    polyEntry_->Store();
}

// Leaving a curve stores its texts at once, without waiting for OK. The snapshot comes before the
// store so that it holds the old texts, and the new curve is bound last, since StoreShownEntries
// writes to shown_.
void LegendeDialog::CurveChanged() {
  if (curves_->GetSelIndex() == curves_->position)
    return;
  if (Diagram *d = Target()) {
    d->TakeUndoSnapshot();
    StoreShownEntries();
    d->MarkWindowChanged();
  }
  curves_->RememberSel();
  ShowCurveEntry();
  // Every change after the first display takes the focus to the entry.
  if (shown_)
    entry_->SetFocus();
}

void LegendeDialog::StoreControls() {
  StoreShownEntries();
  DiagPropDialog::StoreControls();
  shownCheck_->Store();
  frame_->Store();
  curveColours_->Store();
  transparent_->Store();
  background_->Store();
  flags_->Store();
  title_->Store();
  Target()->layoutDirty = true;
}

bool LegendeDialog::CanClose() {
  if (!DiagPropDialog::CanClose())
    return false;
  // Posted rather than sent, so the preview is recomputed after the current message is done.
  PostMessage(WM_COMMAND, CommandWParam(kCmdLegendPreview), 0);
  return true;
}

// The first text change ticks the check that shows the legend. A click on that check sets touched_
// too, so later typing does not overrule the user's choice.
void LegendeDialog::Touch() {
  if (touched_)
    return;
  touched_ = true;
  shownCheck_->SetChecked(1);
}

void LegendeDialog::UpdatePreview() {
  const Diagram *d = Target();
  if (!d)
    return;
  PageRect box;
  const uint16_t flags =
      static_cast<uint16_t>(flags_->Exists() ? flags_->GetBits() : d->legendFlags);
  // The values come from the edits, not the diagram, so the preview shows input that is not stored
  // yet. Until the diagram has a computed layout, the timer tries again every 200 ms by way of
  // kCmdLegendPreview.
  if (!LegendPreviewBox(*d, x_->value, y_->value, flags, symbolWidth_->value, textSize_->value,
                        box)) {
    SetTimer(kLegendPreviewTimer, 200);
    return;
  }
  preview_->SetBox(box, flags);
}

void LegendeDialog::PreviewIfValid() {
  // A half-typed number leaves the last preview standing.
  for (ValueEdit *e : {static_cast<ValueEdit *>(x_), static_cast<ValueEdit *>(y_),
                       static_cast<ValueEdit *>(textSize_), static_cast<ValueEdit *>(symbolWidth_)})
    if (!e->CheckInput(true))
      return;
  UpdatePreview();
}

void LegendeDialog::PreviewClicked() {
  // Each value shown recomputes the preview: take the corner first.
  const PageRect clicked = preview_->Box();
  x_->ShowValue(clicked.x0);
  y_->ShowValue(clicked.y1);
  UpdatePreview();
}

void LegendeDialog::RefreshEntry(int reason, const Curve *curve) {
  if (reason == 0 && curve && curve == shown_)
    entry_->Refresh();
}

void LegendeDialog::SelectLine(int lineRequest) {
  // Before the window exists the request simply waits for BindControls.
  lineRequest_ = lineRequest;
  if (Exists())
    Refresh();
}

std::optional<LResult> LegendeDialog::Respond(const Message &m) {
  if (m.msg == WM_TIMER && m.wParam == kLegendPreviewTimer) {
    // Killed on its first tick; UpdatePreview starts it again if the layout is still missing.
    KillTimer(kLegendPreviewTimer);
    PostMessage(WM_COMMAND, CommandWParam(kCmdLegendPreview), 0);
    return 0;
  }
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    switch (id) {
    case kCmdLegendPreview:
      UpdatePreview();
      return 0;
    case kLegendCurveListId:
      if (code == LBN_SELCHANGE)
        CurveChanged();
      return 0;
    case kLegendShownId:
      if (code == BN_CLICKED)
        touched_ = true;
      break;
    case kLegendTitleId:
    case kLegendEntryId:
    case kLegendPolyEntryId:
      if (code == HEN_TEXTCHANGED)
        Touch();
      return 0;
    case kLegendXId:
    case kLegendYId:
    case kLegendTextSizeId:
    case kLegendSymbolWidthId:
      if (code == EN_CHANGE || code == HEN_CHANGED)
        PreviewIfValid();
      return 0;
    case kLegendFlagsFirstId + 1:
    case kLegendFlagsFirstId + 2:
    case kLegendFlagsFirstId + 3:
      if (code == BN_CLICKED)
        PreviewIfValid();
      break;
    case kLegendPreviewId:
      if (code == BN_CLICKED)
        PreviewClicked();
      return 0;
    default:
      break;
    }
  }
  return DiagPropDialog::Respond(m);
}
