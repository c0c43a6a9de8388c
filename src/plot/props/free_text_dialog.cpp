/*
 * Edits the free texts of one curve at a time, together with text colour settings that belong to
 * the whole diagram. The edits are bound to the fields of the curve in shown_, and their contents
 * reach it only through WriteCurveTexts. Choosing another curve first checks and stores the old
 * one, then LoadCurve rebinds the controls to the new one. The colour settings are bound in
 * BindControls and written by StoreControls, so a change of curve leaves them alone.
 */
#include "plot/props/free_text_dialog.h"

#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "platform/controls/button.h"
#include "plot/props/element_pickers.h"
#include "plot/props/res/free_text_resources.h"
#include "ui/colour/color_pick_button.h"
#include "ui/controls/bit_check.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr double kPositionLimit = 10000;
constexpr int kNoPicker = kTexteTemplateId + 5; // the template has no diagram picker

} // namespace

// A negative curve becomes 0. The text index is limited to -1 to 2, where -1 means that no text
// edit asks for the focus.
TexteDialog::TexteDialog(DiagWindow *owner, Diagram *target, int curve, int text,
                         const char *caption)
    : DiagPropDialog(owner, target, nullptr, kNoPicker, ChangeFreeTexts,
                     DialogInfo{kTexteHelp, RegisterTexteResources()}),
      caption_(caption ? caption : ""), curve_(std::max(curve, 0)),
      textFocus_(std::clamp(text, -1, 2)) {
  curves_ = new CrvList(this, kTexteCurveListId);
  for (int k = 0; k < 3; ++k) {
    xEdit_[k] = new DblEdit(this, kTexteXFirstId + k);
    yEdit_[k] = new DblEdit(this, kTexteYFirstId + k);
    text_[k] = new TxtEdit(this, kTexteTextFirstId + k, Curve::kTextRoom);
    relative_[k] = new CheckBox(this, kTexteRelativeFirstId + k);
  }
  // Only two boxes, because the first text has none before it to chain to: box k stands for text k
  // + 1.
  for (int k = 0; k < 2; ++k)
    chained_[k] = new CheckBox(this, kTexteChainedFirstId + k);
  colour_ = new ColorPickControl(this, kTexteColourId, 0, 0);
  inCurveColour_ = new V16Check(this, kTexteInCurveColourId);
}

TexteDialog::~TexteDialog() = default;

void TexteDialog::SetupWindow() {
  if (!caption_.empty())
    SetCaption(caption_);
  DiagPropDialog::SetupWindow();
  AttachKeyList(curves_, true);
}

void TexteDialog::BindControls() {
  Diagram &d = *Target();
  colour_->Bind(reinterpret_cast<Colour *>(&d.freeTextColour));
  inCurveColour_->Bind(reinterpret_cast<int16_t *>(&d.freeTextInCurveColour));
  // On a later binding the curve selected in the list is kept; curve_ counts only while the list
  // does not exist or has no selection.
  const int keep = curves_->Exists() && curves_->GetSelIndex() >= 0 ? curves_->GetValue() : curve_;
  curves_->Refill(&d, false, keep);
  curves_->RememberSel();
  LoadCurve();
}

void TexteDialog::LoadCurve() {
  shown_ = curves_->SelectedCurve();
  for (int k = 0; k < 3; ++k) {
    CurveText *t = shown_ ? &shown_->texts[k] : nullptr;
    // Without a curve the edits are bound to the dialog's own x_, y_ and none_, so that they hold
    // no pointer into a curve shown earlier.
    xEdit_[k]->Bind(t ? &t->x : &x_[k], -kPositionLimit, kPositionLimit);
    yEdit_[k]->Bind(t ? &t->y : &y_[k], -kPositionLimit, kPositionLimit);
    if (t)
      text_[k]->Bind(t->text, Curve::kTextRoom);
    else
      text_[k]->Bind(none_, sizeof none_);
    // The flag is the inverse of the box: a set bit k means an absolute position. With textFlags
    // 2, text 1 is absolute and the boxes of texts 0 and 2 are checked.
    relative_[k]->SetCheck(shown_ && !(shown_->textFlags & (1 << k)) ? BST_CHECKED : BST_UNCHECKED);
  }
  for (int k = 0; k < 2; ++k)
    chained_[k]->SetCheck(shown_ && shown_->IsTextChained(k + 1) ? BST_CHECKED : BST_UNCHECKED);
  if (textFocus_ >= 0) {
    RequestFocus(kTexteTextFirstId + textFocus_);
    // The focus request is used up here, so later curve changes do not move the focus out of the
    // list.
    textFocus_ = -1;
  }
}

// Checks the positions of all three texts before anything is written, so one bad value leaves the
// whole curve unchanged.
bool TexteDialog::CheckInputs() {
  if (!shown_)
    return true;
  for (int k = 0; k < 3; ++k)
    if (!xEdit_[k]->CheckInput(false) || !yEdit_[k]->CheckInput(false))
      return false;
  return true;
}

void TexteDialog::WriteCurveTexts() {
  if (!shown_)
    return;
  for (int k = 0; k < 3; ++k) {
    xEdit_[k]->Store();
    yEdit_[k]->Store();
    text_[k]->Store();
    shown_->SetTextAbsolute(k, relative_[k]->GetCheck() != BST_CHECKED);
  }
  for (int k = 0; k < 2; ++k)
    shown_->SetTextChained(k + 1, chained_[k]->GetCheck() == BST_CHECKED);
}

void TexteDialog::StoreControls() {
  WriteCurveTexts();
  colour_->Store();
  inCurveColour_->Store();
}

// Used when the curve changes while the dialog stays open. With nothing to store it returns true,
// so the caller can go on.
bool TexteDialog::StoreCurveTexts() {
  Diagram *d = Target();
  if (!d || !shown_)
    return true;
  if (!CheckInputs())
    return false;
  // The snapshot must precede the writing, or undo would bring back the new texts.
  d->TakeUndoSnapshot();
  WriteCurveTexts();
  d->MarkWindowChanged();
  return true;
}

void TexteDialog::CurveChanged() {
  // A notification for the curve already shown is dropped; it would otherwise store the texts and
  // take an undo snapshot for nothing.
  if (curves_->GetSelIndex() == curves_->position)
    return;
  if (!StoreCurveTexts()) {
    // The list goes back to the old curve, whose rejected input is still in the edits.
    curves_->Reselect();
    return;
  }
  curves_->RememberSel();
  // Must follow the storing, since it replaces shown_ and the edits' contents.
  LoadCurve();
}

bool TexteDialog::CanClose() {
  if (!shown_)
    return true;
  return DiagPropDialog::CanClose();
}

std::optional<LResult> TexteDialog::Respond(const Message &m) {
  if (m.msg == WM_COMMAND) {
    const int id = LowWord(m.wParam), code = HighWord(m.wParam);
    if (id == kTexteCurveListId) {
      if (code == LBN_SELCHANGE)
        CurveChanged();
      return 0;
    }
    if (id == kTexteColourId && code == CPN_COLORCHANGED) {
      // A picked colour ends the use of the curve's colour, so the box is cleared along with the
      // choice.
      inCurveColour_->Uncheck();
      return 0;
    }
  }
  return DiagPropDialog::Respond(m);
}
