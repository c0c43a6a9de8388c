/*
 * Edits where a diagram sits on its page and how it is labelled. BindControls ties controls to
 * fields of the target diagram; StoreControls writes the values back and marks the layout dirty.
 * To fit a diagram to the page, MeasureOuterBox finds the box it fills, FitDiagramGeometry
 * computes new values from that box, and FitToPage puts them into the edits, so the diagram takes
 * them over only when the dialog is stored.
 */
#include "plot/props/layout_dialogs.h"

#include "diagram/diagram.h"
#include "diagram/list/diagram_list.h"
#include "platform/dc.h"
#include "platform/prompter.h"
#include "plot/draw/diag_window.h"
#include "plot/props/arrange_diagrams.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/layout_resources.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// StoreControls raises an entered 0 to this value and BindControls shows it as 0 again, so the
// diagram's width stays positive.
constexpr double kMinWidth = 1e-8;
constexpr const char *kFitQuestion =
    "Soll das geänderte Layout als Grundlage für die Anpassung übernommen werden?";
constexpr const char *kFitPlotCaption = "Diagramm in den Plotbereich einpassen";
constexpr const char *kFitPrintableCaption = "Diagramm in den bedruckbaren Bereich einpassen";

// Colour must have the size and layout of int32_t for this, since the controls work directly on
// the diagram's fields.
Colour *AsColour(int32_t *field) { return reinterpret_cast<Colour *>(field); }

} // namespace

// Moves the outer box to the margins and shares its growth among width, height and depth. With u =
// 0.05 and an outer box from 0.1 to 0.9, dx is 0.05 and rx is 1 - 0.05 - 0.9 + 0.05 = 0.1: the box
// grows from 0.8 to 0.9, the page less both margins. Negative growth shrinks the diagram.
FitPageResult FitDiagramGeometry(const FitPageInput &in) {
  const PageRect &o = in.outer;
  double dx = o.x0 - in.u;
  double dy = o.y0 - in.v - in.labelOffset;
  double rx = 1 - in.u - o.x1 + dx;
  double ry = 1 - in.v - o.y1 + dy;
  FitPageResult r{in.x, in.y, in.width, in.height, in.depth};
  if (in.layout == 1) {
    const double px = std::fabs(in.px), py = std::fabs(in.py);
    const double pzh = std::fabs(in.pzh), pzv = std::fabs(in.pzv);
    double g;
    if (pzh > 1e-6) {
      // The horizontal growth is split in the ratio of width to depth extent. For width 0.6, pzh
      // 0.2 and rx 0.1, h is 0.75: the width gets 0.075 and the depth axis 0.025, which at px =
      // 0.5 means g = 0.05 more depth. The vertical part of that depth, py * g, is taken from ry.
      const double h = in.width / (in.width + pzh);
      g = px > 0 ? (1 - h) * rx / px : 0;
      ry -= py * g;
      rx *= h;
      // A height that would turn negative is halved instead.
      if (in.height + ry < 0)
        ry = -0.5 * in.height;
    } else {
      // With hardly any horizontal extent the depth axis shares the vertical growth: height 0.6,
      // pzv 0.2 and ry 0.08 give g = 0.02 and leave 0.06 for the height.
      g = (1 - in.height / (pzv + in.height)) * ry;
      ry -= g;
    }
    r.depth = in.depth + g;
    // A depth axis that points left grows towards the margin, so the origin moves right to make
    // room: px = -0.5 and g = 0.05 raise r.x by 0.025.
    if (in.px < 0)
      dx += in.px * g;
    if (in.py < 0)
      dy += in.py * g;
  }
  r.x = in.x - dx;
  r.y = in.y - dy;
  r.width = in.width + rx;
  if (in.layout == 2)
    r.depth = in.depth + ry / 2;
  else
    r.height = in.height + ry;
  return r;
}

// A painting pass runs first when the last drawn extent is missing or outdated, but not while the
// window already has an output DC, which the pass would replace.
bool MeasureOuterBox(Diagram &d, DiagWindow *window, PageRect &box) {
  if ((d.layoutDirty || !d.DrawnExtent(box)) && window && !window->OutputDC()) {
    // A pass into a bitmap of the window's size: the window itself is not drawn on.
    Rect client = window->Exists() ? window->GetClientRect() : Rect{};
    if (client.Width() < 16 || client.Height() < 16)
      client = {0, 0, 640, 480};
    MemoryDC dc({client.Width(), client.Height()});
    // Saved before the pass sets up its own mapping and put back at the end, so the window keeps
    // its view.
    const DiagWindow::PageMapping screen = window->GetPageMapping();
    window->SetOutputDC(&dc);
    if (window->MapPage({0, 0, client.Width(), client.Height()})) {
      window->FitPageToAspect();
      d.SetOutput(false);
      d.Paint(window, 0, 0);
      d.SetOutput(true);
    }
    window->ReleaseObjects();
    // dc ends with this block, so the window must let go of its address here.
    window->SetOutputDC(nullptr);
    window->SetPageMapping(screen);
  }
  return d.DrawnExtent(box) && box.Width() > 0;
}

// ---- LageDialog ----

LageDialog::LageDialog(DiagWindow *owner, Diagram *target, DiagramList *plot, const char *caption)
    : DiagPropDialog(owner, target, plot, kLagePickerId, ChangeLayout,
                     DialogInfo{kLageHelp, RegisterLageResources()}),
      caption_(caption ? caption : "") {
  x_ = new DblEdit(this, kLageXId);
  y_ = new DblEdit(this, kLageYId);
  width_ = new DblEdit(this, kLageWidthId);
  height_ = new DblEdit(this, kLageHeightId);
  angle_ = new DblEdit(this, kLageAngleId);
  depth_ = new DblEdit(this, kLageDepthId);
  frameDistance_ = new U16Edit(this, kLageFrameDistanceId);
  shadow_ = new U16Edit(this, kLageShadowId);
  frame_ = new V16Check(this, kLageFrameId);
  background_ = new ColorPickControl(this, kLageBackgroundId, 0, 2);
  dataArea_ = new ColorPickControl(this, kLageDataAreaColourId, 0, 2);
  extentBits_ = new BitCheck(this, kLageExtentFirstId, 0x27);
  layoutGroup_ = new RadioGroup(this, kLageTypeGroupId, 3, true, &layout_);
}

LageDialog::~LageDialog() = default;

std::optional<LResult> LageDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    const int id = static_cast<int>(m.wParam & 0xFFFF);
    if (id == kLageTypeGroupId) {
      LayoutChanged();
      return 0;
    }
    if (id == kLageFillPlotId || id == kLageFillPrintableId) {
      FitToPage(id == kLageFillPlotId ? 0 : 1);
      return 0;
    }
  }
  return DiagPropDialog::Respond(m);
}

void LageDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  EnableDlgItem(*this, kLageAspectId, false);
  EnableDlgItem(*this, kLageFillPrintableId, SendToMainWindow(this, WM_APP_PRINTER, 0, 0, 0) != 0);
}

void LageDialog::RefreshFromOwner() {
  if (Exists())
    Refresh();
}

int LageDialog::SelectedLayout() const {
  const int s = layoutGroup_->Exists() ? layoutGroup_->Selected() : layout_;
  return s < 0 ? 0 : s;
}

void LageDialog::BindControls() {
  Diagram &d = *Target();
  x_->BindVar(&d.x);
  y_->BindVar(&d.y);
  shownWidth_ = d.width <= kMinWidth ? 0 : d.width;
  width_->Bind(&shownWidth_, 0, 1e12);
  height_->Bind(&d.height, 1e-6, 1e12);
  angle_->BindVar(&d.angle);
  angle_->SetRange(DblEdit::kMin, DblEdit::kMax);
  depth_->BindVar(&d.depth);
  depth_->SetRange(DblEdit::kMin, DblEdit::kMax);
  x_->SetRange(DblEdit::kMin, DblEdit::kMax);
  y_->SetRange(DblEdit::kMin, DblEdit::kMax);
  frameDistance_->Bind(&d.frameDistance, 0, 10000);
  shadow_->Bind(&d.shadowWidth, 0, 10000);
  frame_->Bind(reinterpret_cast<int16_t *>(&d.frameDrawn));
  background_->Bind(AsColour(&d.backgroundColour));
  dataArea_->Bind(AsColour(&d.dataAreaColour));
  extentBits_->Bind(&d.frameExtentBits);
  layout_ = static_cast<int16_t>(std::clamp<int>(d.type - Diag2D, 0, 2));
  // The reference by which StoreControls and FitToPage notice that the user has picked another
  // layout.
  shownLayout_ = layout_;
  layoutGroup_->Select(layout_, true);
  LayoutChanged();
}

// Matches the edits to the selected layout: 2-D hides angle and depth, 3-D enables all of them,
// and a contour plot disables angle and height but leaves depth editable.
void LageDialog::LayoutChanged() {
  const int layout = SelectedLayout();
  for (int id : {kLageAngleId, kLageDepthId, kLageAngleLabelId, kLageDepthLabelId})
    ShowDlgItem(*this, id, layout != 0);
  EnableDlgItem(*this, kLageAngleId, layout != 2);
  EnableDlgItem(*this, kLageAngleLabelId, layout != 2);
  EnableDlgItem(*this, kLageHeightId, layout != 2);
}

bool LageDialog::CheckInputs() {
  for (ValueEdit *e : {static_cast<ValueEdit *>(x_), static_cast<ValueEdit *>(width_),
                       static_cast<ValueEdit *>(y_), static_cast<ValueEdit *>(height_)})
    if (!e->CheckInput(false))
      return false;
  // Angle and depth are hidden for 2-D, where a bad value in them would block the dialog without
  // the user seeing why.
  if (ThreeD() && (!angle_->CheckInput(false) || !depth_->CheckInput(false)))
    return false;
  return frameDistance_->CheckInput(false) && shadow_->CheckInput(false);
}

void LageDialog::StoreControls() {
  Diagram &d = *Target();
  // A stored type outside the list shows the nearest layout and stays unless another is chosen.
  if (SelectedLayout() != shownLayout_)
    d.SetType(Diag2D + SelectedLayout(), false);
  x_->Store();
  y_->Store();
  width_->Store();
  d.width = std::max(kMinWidth, shownWidth_);
  height_->Store();
  if (ThreeD()) {
    angle_->Store();
    d.SetAngle(d.angle);
    depth_->Store();
  }
  frameDistance_->Store();
  shadow_->Store();
  frame_->Store();
  background_->Store();
  dataArea_->Store();
  extentBits_->Store();
  d.layoutDirty = true;
}

void LageDialog::FitToPage(int kind) {
  Diagram *d = Target();
  if (!d)
    return;
  const char *caption = kind == 0 ? kFitPlotCaption : kFitPrintableCaption;
  const int layout = SelectedLayout();
  // The fit computes from the stored diagram, so a layout or 3-D angle that is only in the
  // controls must be settled first: Yes runs CanClose, No goes on with the stored values, Cancel
  // ends the fit.
  if (layout != shownLayout_ || (d->type == Diag3D && angle_->IsModified())) {
    const int answer =
        GetPrompter().MessageBox(this, kFitQuestion, caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return;
    if (answer == IDYES && !CanClose())
      return;
  }
  DiagWindow *window = d->window ? dynamic_cast<DiagWindow *>(d->window) : Owner();
  if (!window)
    return;
  double paper[4] = {};
  window->GetPaperSize(paper, kind == 1);
  const double W = paper[0], H = paper[1], e = paper[2], f = paper[3];
  if (!(W > 0 && H > 0))
    return;
  double &margin = SharedArrangeSettings().margin;
  double t = margin;
  // The last argument keeps at least 2 mm for the diagram: W = 210, H = 297 and e = f = 5 allow
  // min(200, 287) * 0.5 - 1 = 99 mm, and 210 - 2 * (99 + 5) leaves 2.
  DblInputDialog ask(this, caption, "Randbereich in mm:", t, 0,
                     std::min(W - 2 * e, H - 2 * f) * 0.5 - 1);
  if (ask.RunModal() != IDOK)
    return;
  margin = t;
  FitPageInput in;
  // Without a measured box the data area serves, so the labels are then not counted in.
  if (!MeasureOuterBox(*d, window, in.outer))
    in.outer = d->DataAreaRect();
  in.x = d->x, in.y = d->y, in.width = d->width, in.height = d->height, in.depth = d->depth;
  in.layout = d->type - Diag2D;
  in.u = (t + e) / W;
  in.v = (t + f) / H;
  in.px = d->pageCos, in.py = d->pageSin;
  in.pzh = d->depthDX, in.pzv = d->depthDY;
  const FitPageResult r = FitDiagramGeometry(in);
  x_->ShowValue(r.x);
  y_->ShowValue(r.y);
  width_->ShowValue(r.width);
  if (in.layout != 2)
    height_->ShowValue(r.height);
  if (in.layout != 0)
    depth_->ShowValue(r.depth);
}

// ---- BeschrDialog ----

BeschrDialog::BeschrDialog(DiagWindow *owner, Diagram *target, DiagramList *plot,
                           const char *caption, int focus)
    : DiagPropDialog(owner, target, plot, kBeschrPickerId, ChangeTitles,
                     DialogInfo{kBeschrHelp, RegisterBeschrResources()}),
      caption_(caption ? caption : "") {
  title_ = new TxtEdit(this, kBeschrTitleId, Diagram::kTextRoom);
  subtitle_ = new TxtEdit(this, kBeschrCaptionId, Diagram::kTextRoom);
  centred_ = new V16Check(this, kBeschrCentredId);
  fontSize_ = new DblEdit(this, kBeschrFontSizeId);
  lineSpacing_ = new DblEdit(this, kBeschrLineSpacingId);
  supSize_ = new DblEdit(this, kBeschrSupSizeId);
  supShift_ = new DblEdit(this, kBeschrSupShiftId);
  titleDistance_ = new DblEdit(this, kBeschrTitleDistanceId);
  captionDistance_ = new DblEdit(this, kBeschrCaptionDistanceId);
  // The numeric edits are left to the base class for checking and storing, which is why
  // StoreControls below stores only the texts and the check box itself.
  for (ValueEdit *e :
       {static_cast<ValueEdit *>(lineSpacing_), static_cast<ValueEdit *>(captionDistance_),
        static_cast<ValueEdit *>(fontSize_), static_cast<ValueEdit *>(supSize_),
        static_cast<ValueEdit *>(supShift_), static_cast<ValueEdit *>(titleDistance_)})
    AddCheckedEdit(e);
  if (focus == 0 || focus == 1)
    RequestFocus(focus == 0 ? kBeschrTitleId : kBeschrCaptionId);
}

BeschrDialog::~BeschrDialog() = default;

void BeschrDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
}

void BeschrDialog::BindControls() {
  Diagram &d = *Target();
  title_->Bind(d.title, Diagram::kTextRoom);
  subtitle_->Bind(d.caption, Diagram::kTextRoom);
  centred_->Bind(reinterpret_cast<int16_t *>(&d.captionCentred));
  fontSize_->Bind(&d.fontFactor, 1e-12, 1e12);
  lineSpacing_->Bind(&d.lineSpacing, 0, 100);
  supSize_->Bind(&d.supSize, 0.1, 1.0);
  supShift_->Bind(&d.supShift, 0.1, 1.0);
  titleDistance_->Bind(&d.titleDistance, DblEdit::kMin, DblEdit::kMax);
  captionDistance_->Bind(&d.captionDistance, DblEdit::kMin, DblEdit::kMax);
}

void BeschrDialog::StoreControls() {
  DiagPropDialog::StoreControls();
  title_->Store();
  subtitle_->Store();
  centred_->Store();
  Target()->layoutDirty = true;
}
