/*
 * Builds and runs small prompts, with the common parts in one base class and a subclass for each
 * kind of value. The base constructor picks the template, then the subclass creates its edits,
 * bound to the caller's variables, before the dialog runs. SetupWindow fills in texts and check
 * box in the base before the subclass sets the focus. On OK, CanClose saves the check box and then
 * writes the edits back; the extra button goes through MarkExtra and ends as a cancel. Variables,
 * InputInfo and strings are held by reference or pointer and must outlive the dialog.
 */
#include "ui/dialog/input_dialogs.h"

#include "platform/controls/button.h"
#include "platform/dc.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/edit/edit_companions.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/typed_edit.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform;

namespace {

DialogInfo InfoOf(const InputTemplate &t) {
  return DialogInfo{t.helpContext, t.resId, t.helpText, nullptr};
}

// The child's place in the client coordinates of the parent, the form MoveWindow needs for a child
// window.
Rect RectIn(const Window &parent, const Window &child) {
  const Rect r = child.GetWindowRect();
  const Point tl = parent.ScreenToClient({r.left, r.top});
  return {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
}

// A check-box text wider or with more lines than the box grows the dialog around it: the lines
// that start where the box starts widen, what ends where it ends moves along, the buttons below
// keep the middle and move down.
void FitCheckBox(Window &dialog, Window &box, const char *text) {
  // Used for measuring only, so a tiny bitmap is enough; the font must be the one the box is shown
  // with.
  MemoryDC dc({8, 8});
  dc.SelectFont(box.GetShownFont());
  const int lineHeight = dc.GetTextExtent("M").cy;
  int width = 0, lines = 0;
  for (const char *p = text; p && *p;) {
    const char *end = std::strchr(p, '\n');
    std::string line(p, end ? end : p + std::strlen(p));
    // The & is removed before measuring, as it marks the shortcut letter and takes no room of its
    // own.
    std::erase(line, '&');
    width = std::max(width, dc.GetTextExtent(line).cx);
    ++lines;
    // After the last line the pointer is null and ends the loop. A line break at the very end adds
    // no line, because the loop also stops at an empty rest.
    p = end ? end + 1 : nullptr;
  }
  // Taken before anything moves; the tests in the loop below all compare with this old place.
  const Rect at = RectIn(dialog, box);
  // The box and its gap take about a character height.
  const int dx = std::max(0, width + lineHeight + 8 - at.Width());
  // Zero at least, so a short text never shrinks the dialog. With line height 16, a text 200 wide
  // on two lines and a box of 180 by 18, dx is 200 + 16 + 8 - 180 = 44 and dy is 32 + 2 - 18 = 16;
  // buttons below then move by 22 and 16.
  const int dy = std::max(0, lines * lineHeight + 2 - at.Height());
  if (dx == 0 && dy == 0)
    return;
  // The order of the tests matters: what lies below is only moved, whatever its width, and a line
  // that reaches from the left edge to the right one is widened, not moved.
  for (Window *c : dialog.GetChildren()) {
    Rect r = RectIn(dialog, *c);
    if (c == &box) {
      r.right += dx;
      r.bottom += dy;
    } else if (r.top >= at.bottom) {
      r = {r.left + dx / 2, r.top + dy, r.right + dx / 2, r.bottom + dy};
    } else if (r.left <= at.left) {
      r.right += dx;
    } else if (r.right >= at.right) {
      r = {r.left + dx, r.top, r.right + dx, r.bottom};
    }
    c->MoveWindow(r, false);
  }
  // The frame keeps its thickness, so the outer size grows by the same amounts as the client area.
  const Rect outer = dialog.GetWindowRect();
  dialog.SetWindowPos(HWND_TOP, 0, 0, outer.Width() + dx, outer.Height() + dy,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// ---- xxxInputDialog ----

xxxInputDialog::xxxInputDialog(Window *parent, InputVariant variant, InputInfo &info)
    : HDialog(parent, InfoOf(PickInputTemplate(variant, info))), info_(&info),
      caption_(info.caption), prompt_(info.prompt),
      extraButton_(PickInputTemplate(variant, info).extraButton) {}

// This form leaves info_ and extraButton_ null, which turns off the check box and the handling of
// the extra button.
xxxInputDialog::xxxInputDialog(Window *parent, InputVariant variant, const char *caption,
                               const char *prompt, int helpValue, const char *helpText)
    : HDialog(parent, InfoOf(PickInputTemplate(variant, helpValue, helpText))), caption_(caption),
      prompt_(prompt) {}

void xxxInputDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption(caption_ ? caption_ : "");
  if (extraButton_)
    SetDlgItemText(*this, kInputExtraId, extraButton_);
  if (info_ && info_->extraText) {
    SetDlgItemText(*this, kInputCheckId, info_->extraText);
    CheckDlgButton(*this, kInputCheckId,
                   (info_->flags & kInputChecked) ? BST_CHECKED : BST_UNCHECKED);
    // The check box appears only when there is a text for it. Its fitting moves the other controls
    // too, so it is done before the subclass shows its edit.
    ShowDlgItem(*this, kInputCheckId, true);
    if (Window *box = GetControl(kInputCheckId))
      FitCheckBox(*this, *box, info_->extraText);
  }
  SetDlgItemText(*this, kInputPromptId, prompt_ ? prompt_ : "");
}

// CanClose of the subclasses calls this before their checks, so the flag is updated even when the
// dialog then refuses to close.
void xxxInputDialog::StoreCheck() {
  if (info_ && info_->extraText)
    info_->SetFlag(kInputChecked, IsDlgButtonChecked(*this, kInputCheckId) == BST_CHECKED);
}

// The check box is read before the dialog ends. The result is the same IDCANCEL as for Cancel, so
// the caller tells the two apart by ExtraPressed.
void xxxInputDialog::OnExtraButton() {
  StoreCheck();
  extraPressed_ = true;
  MarkExtra();
  EndDialog(IDCANCEL);
}

std::optional<LResult> xxxInputDialog::Respond(const Message &m) {
  // Static, so it is built once and shared by all these dialogs; it holds member pointers and no
  // state of one dialog.
  static const ResponseTable<xxxInputDialog> table{
      OnCommand(kInputExtraId, &xxxInputDialog::OnExtraButton),
  };
  // Only the templates with an extra button have one on 1281 (elsewhere it is a label).
  if (extraButton_)
    if (auto r = table.Find(*this, m))
      return r;
  return HDialog::Respond(m);
}

// ---- IntInputDialog ----

IntInputDialog::IntInputDialog(Window *parent, InputInfo &info, int32_t &value, int32_t min,
                               int32_t max)
    : xxxInputDialog(parent, InputVariant::Number, info), value_(value), min_(min), max_(max) {
  CreateEdit((info.flags & kInputScrollBar) != 0);
}

IntInputDialog::IntInputDialog(Window *parent, const char *caption, const char *prompt,
                               int32_t &value, int32_t min, int32_t max, int helpValue)
    : IntInputDialog(parent, caption, prompt, value, min, max, helpValue, false) {}

IntInputDialog::IntInputDialog(Window *parent, const char *caption, const char *prompt,
                               int32_t &value, int32_t min, int32_t max, int helpValue, bool scroll)
    : xxxInputDialog(parent, InputVariant::Number, caption, prompt, helpValue, nullptr),
      value_(value), min_(min), max_(max) {
  CreateEdit(scroll);
}

// The edit gets the address of the caller's variable, so committing it writes there directly.
// scroll_ must agree with the class created here, because SetupWindow casts by it.
void IntInputDialog::CreateEdit(bool scroll) {
  scroll_ = scroll;
  if (scroll)
    edit_ = new IntEditScrl(this, kInputEdit2Id, kInputScrollId, &value_, min_, max_);
  else
    edit_ = new IntEdit(this, kInputEditId, &value_, min_, max_);
  valueControl_ = edit_;
}

void IntInputDialog::SetupWindow() {
  xxxInputDialog::SetupWindow();
  if (scroll_)
    static_cast<IntEditScrl *>(edit_)->SetVisible(true);
  else
    edit_->Show(SW_SHOW);
  edit_->SetFocus();
  // Selects the whole text, so that typing replaces the preset value.
  edit_->SetSelection(0, -1);
}

bool IntInputDialog::CanClose() {
  StoreCheck();
  // Commit comes last and only runs when the base class agrees to close, so a refusal there leaves
  // the variable as it was.
  return xxxInputDialog::CanClose() && edit_->Commit();
}

// Called by OnExtraButton without a Commit, so what the user typed is lost and the marker made
// from the minimum takes its place.
void IntInputDialog::MarkExtra() { value_ = ExtraButtonMarker(min_); }

// ---- DblInputDialog ----

DblInputDialog::DblInputDialog(Window *parent, InputInfo &info, double &value, double min,
                               double max)
    : xxxInputDialog(parent, InputVariant::Number, info), value_(value), min_(min), max_(max) {
  CreateEdit((info.flags & kInputScrollBar) != 0);
}

DblInputDialog::DblInputDialog(Window *parent, const char *caption, const char *prompt,
                               double &value, double min, double max, int helpValue)
    : xxxInputDialog(parent, InputVariant::Number, caption, prompt, helpValue, nullptr),
      value_(value), min_(min), max_(max) {
  CreateEdit(false);
}

// Same scheme as in IntInputDialog: the chosen edit class and scroll_ are set together, and
// SetupWindow relies on that for its cast.
void DblInputDialog::CreateEdit(bool scroll) {
  scroll_ = scroll;
  if (scroll)
    edit_ = new DblEditScrl(this, kInputEdit2Id, kInputScrollId, &value_, min_, max_);
  else
    edit_ = new DblEdit(this, kInputEditId, &value_, min_, max_);
  valueControl_ = edit_;
}

// The edit exists from the constructor on, so this can be called before the dialog runs; returning
// the dialog allows calls to be chained.
DblInputDialog &DblInputDialog::AllowNaN() {
  edit_->SetAllowNaN(true);
  return *this;
}

DblInputDialog &DblInputDialog::SetPrecision(int digitsMinusOne) {
  edit_->SetPrecision(static_cast<int16_t>(digitsMinusOne));
  return *this;
}

void DblInputDialog::SetupWindow() {
  xxxInputDialog::SetupWindow();
  if (scroll_)
    static_cast<DblEditScrl *>(edit_)->SetVisible(true);
  else
    edit_->Show(SW_SHOW);
  edit_->SetFocus();
  edit_->SetSelection(0, -1);
}

bool DblInputDialog::CanClose() {
  StoreCheck();
  // The base class is asked first, so its refusal leaves the variable unwritten. Skipping Commit
  // matters when few digits are shown: a value of 1.23456 displayed as 1.23 would otherwise come
  // back as 1.23.
  if (!xxxInputDialog::CanClose())
    return false;
  // An untouched field keeps the exact value, not the digits it showed.
  return !edit_->IsModified() || edit_->Commit();
}

void DblInputDialog::MarkExtra() { value_ = ExtraButtonMarker(min_); }

// ---- TxtInputDialog ----

TxtInputDialog::TxtInputDialog(Window *parent, InputInfo &info, NewStr &first, NewStr &second)
    : xxxInputDialog(parent, InputVariant::TwoTexts, info),
      first_(new TxtEdit(this, kInputEditId, &first)),
      second_(new TxtEdit(this, kInputEdit2Id, &second)) {
  valueControl_ = first_;
}

// second_ stays null in the forms with one text, and SetupWindow and CanClose test it for that
// reason.
TxtInputDialog::TxtInputDialog(Window *parent, InputInfo &info, NewStr &text)
    : xxxInputDialog(parent, InputVariant::OneText, info),
      first_(new TxtEdit(this, kInputEditId, &text)) {
  valueControl_ = first_;
}

TxtInputDialog::TxtInputDialog(Window *parent, const char *caption, const char *prompt,
                               NewStr &text, const char *helpText)
    : xxxInputDialog(parent, InputVariant::OneText, caption, prompt, 0, helpText),
      first_(new TxtEdit(this, kInputEditId, &text)) {
  valueControl_ = first_;
}

TxtInputDialog::TxtInputDialog(Window *parent, const char *caption, const char *prompt,
                               NewStr &text, int helpValue)
    : xxxInputDialog(parent, InputVariant::OneText, caption, prompt, helpValue, nullptr),
      first_(new TxtEdit(this, kInputEditId, &text)) {
  valueControl_ = first_;
}

void TxtInputDialog::SetupWindow() {
  xxxInputDialog::SetupWindow();
  // The label of the second text has the id kInputExtraId unless the template uses that id for its
  // extra button; then the label has an id of its own.
  if (second_ && info_)
    SetDlgItemText(*this, extraButton_ ? kInputLabel2AltId : kInputExtraId,
                   info_->secondLabel ? info_->secondLabel : "");
  first_->SetFocus();
  first_->SetSelection(0, -1);
}

bool TxtInputDialog::CanClose() {
  StoreCheck();
  if (!xxxInputDialog::CanClose())
    return false;
  // Both texts are stored only after the base class has agreed, so a refused close leaves the
  // caller's strings as they were.
  first_->Store();
  if (second_)
    second_->Store();
  return true;
}

// ---- AskItemNumber ----

int AskItemNumberInfo(Window *parent, int preset, int count, InputInfo &info) {
  // Added in 64 bits so that the largest preset cannot overflow. A preset beyond the end is pulled
  // back: 7 with 5 items starts at 5.
  const int32_t value0 = static_cast<int32_t>(std::min<int64_t>(int64_t{preset} + 1, count));
  // One item with preset 0 answers 0 at once; no items give min(1, 0) - 1 = -1, the same answer as
  // Cancel.
  if (count < 2)
    return value0 - 1;
  int32_t value = value0;
  // Must be set before the dialog is constructed, since the constructor reads the flag to choose
  // the edit. It stays set in the caller's info.
  info.SetFlag(kInputScrollBar, true);
  IntInputDialog dialog(parent, info, value, 1, count);
  // Only OK uses the number, turned back to count from 0. After the extra button the variable
  // holds the marker, so the answer comes from ExtraPressed instead.
  if (dialog.RunModal() == IDOK)
    return value - 1;
  return dialog.ExtraPressed() ? -2 : -1;
}

int AskItemNumber(Window *parent, int preset, int count, const char *prompt, const char *caption,
                  const char *extraButton) {
  InputInfo info;
  // InitHelpText takes the caption before the prompt, the reverse of this function's own
  // parameters.
  info.InitHelpText(caption, prompt, extraButton, nullptr, kInputScrollBar);
  return AskItemNumberInfo(parent, preset, count, info);
}
