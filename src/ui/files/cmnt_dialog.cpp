/*
 * Edits the caller's comment texts in a modal dialog and writes them back when it is accepted.
 * Each constructor picks a template and binds text fields to the caller's buffers, then Init takes
 * over the caption, the optional check box and the zoom keys. SetupWindow applies the state
 * collected until then, and CanClose stores fields and check state. Buffers and check-box record
 * are held by pointer, so they must outlive the dialog.
 */
#include "ui/files/cmnt_dialog.h"

#include "base/text/new_str.h"
#include "base/text/text_encoding.h"
#include "platform/controls/button.h"
#include "ui/edit/txt_edit.h"
#include "ui/edit/window_font.h"
#include "ui/files/res/cmnt_resources.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// Called while the base-class argument is built, so the templates are registered before HDialog
// receives the id.
DialogInfo InfoOf(int templateId, int32_t helpContext = 0) {
  RegisterCmntResources();
  return DialogInfo{helpContext, templateId, nullptr, nullptr};
}

// At most room - 1 bytes of text, cut at a character boundary, and the terminator.
void CopyCut(char *to, const char *text, std::size_t room) {
  // room must be at least 1: room - 1 is unsigned and would wrap at 0. A null text gives n = 0 and
  // leaves just the terminator.
  const std::size_t n = text ? Utf8FitLength(text, room - 1) : 0;
  if (n)
    std::memcpy(to, text, n);
  to[n] = '\0';
}

} // namespace

void CommentLines::Clear(const char *first) {
  std::memset(line, 0, sizeof line);
  Set(0, first);
}

void CommentLines::Set(int i, const char *text) {
  if (i >= 0 && i < 4)
    CopyCut(line[i], text, kLength);
}

CmntDialog::CmntDialog(Window *parent, NewStr &text, CmntCheckBox *checkBox, const char *caption)
    : HDialog(parent, InfoOf(kCmntTextDialog), nullptr) {
  count_ = 1;
  edits_[0] = new TxtEdit(this, kCmntFirstEditId, &text);
  Init(caption, checkBox);
}

CmntDialog::CmntDialog(Window *parent, NewStr &text, const char *caption, int32_t helpContext)
    : HDialog(parent, InfoOf(kCmntHelpDialog, helpContext), nullptr) {
  count_ = 1;
  edits_[0] = new TxtEdit(this, kCmntFirstEditId, &text);
  Init(caption, nullptr);
}

// The comma expression registers the templates before HDialog's constructor runs, as InfoOf does
// elsewhere.
CmntDialog::CmntDialog(Window *parent, NewStr &text, const DialogInfo &info, const char *caption)
    : HDialog(parent, (RegisterCmntResources(), info), nullptr) {
  count_ = 1;
  edits_[0] = new TxtEdit(this, kCmntFirstEditId, &text);
  Init(caption, nullptr);
}

CmntDialog::CmntDialog(Window *parent, char *line, CmntCheckBox *checkBox, const char *caption)
    : CmntDialog(parent, line, CommentLines::kLength, checkBox, caption) {}

CmntDialog::CmntDialog(Window *parent, int count, CommentLines &lines, CmntCheckBox *checkBox,
                       const char *caption)
    : HDialog(parent, InfoOf(kCmntLinesDialog), nullptr) {
  // A count of 0 still gives one field, and 7 gives four, the size of edits_ and of the table.
  count_ = std::clamp(count, 1, 4);
  length_ = CommentLines::kLength;
  for (int i = 0; i < count_; ++i)
    edits_[i] = new TxtEdit(this, kCmntFirstEditId + i, lines.line[i], CommentLines::kLength);
  Init(caption, checkBox);
}

CmntDialog::CmntDialog(Window *parent, char *line, int length, CmntCheckBox *checkBox,
                       const char *caption)
    : HDialog(parent, InfoOf(kCmntLinesDialog), nullptr) {
  count_ = 1;
  length_ = std::max(length, 1);
  edits_[0] = new TxtEdit(this, kCmntFirstEditId, line, length_);
  Init(caption, checkBox);
}

void CmntDialog::Init(const char *caption, CmntCheckBox *checkBox) {
  checkBox_ = checkBox;
  if (checkBox_)
    new CheckBox(this, kCmntCheckId);
  // An empty string counts as given, so SetupWindow blanks the title for it.
  captionGiven_ = caption != nullptr;
  caption_ = caption ? caption : "";
  zoomKeys_ = AcceleratorTable::Load(kCmntAccelerators);
}

void CmntDialog::EnableSkip(bool enable, const char *caption) {
  skipEnabled_ = enable;
  if (caption)
    skipCaption_ = caption;
  // Before the window exists only the members change; SetupWindow calls this again to apply them.
  if (Window *skip = Exists() ? GetControl(kCmntSkipId) : nullptr) {
    skip->Enable(skipEnabled_);
    if (!skipCaption_.empty())
      skip->SetCaption(skipCaption_);
  }
}

void CmntDialog::SetOwnCaption(const char *caption) {
  captionGiven_ = true;
  caption_ = caption ? caption : "";
  if (Exists())
    SetCaption(caption_);
}

void CmntDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (captionGiven_)
    SetCaption(caption_);
  for (int i = 0; i < count_; ++i)
    edits_[i]->Show(SW_SHOW);
  if (Window *box = GetControl(kCmntCheckId)) {
    if (checkBox_) {
      auto *check = static_cast<Button *>(box);
      check->SetCheck(checkBox_->state > 0 ? 1 : 0);
      check->SetCaption(checkBox_->text ? checkBox_->text : "");
      check->Show(SW_SHOW);
      check->Enable(checkBox_->state >= 0);
    } else {
      box->Show(SW_HIDE); // nothing for the caller to choose
    }
  }
  EnableSkip(skipEnabled_, nullptr);
}

void CmntDialog::SetupLayout() {
  if (edits_[0])
    SetChildLayout(edits_[0], 0, 0, 1, 1);
  // Looked up by id instead of through edits_, so line fields of the template beyond count_ get a
  // layout too.
  for (int i = 1; i < 4; ++i)
    if (Window *edit = GetControl(kCmntFirstEditId + i))
      SetChildLayout(edit, 0, 1, 1, 0);
  if (Window *check = GetControl(kCmntCheckId))
    SetChildLayout(check, 0, 1, 1, 0);
  for (int id : {kCmdHelp, static_cast<int>(IDOK), static_cast<int>(IDCANCEL), kCmntSkipId})
    if (Window *button = GetControl(id))
      SetChildLayout(button, 2, 1, 2, 0);
  for (int id : {65534, 65533})
    if (Window *grip = GetControl(id))
      SetChildLayout(grip, 1, 1, 0, 0);
}

// When the base class refuses to close, this returns before any field is stored.
bool CmntDialog::CanClose() {
  if (!HDialog::CanClose())
    return false;
  for (int i = 0; i < count_; ++i)
    edits_[i]->Store();
  // A checked box writes 1, so a state that came in as 5 goes back as 1.
  if (checkBox_ && checkBox_->state >= 0)
    if (auto *check = dynamic_cast<Button *>(GetControl(kCmntCheckId)))
      checkBox_->state = check->GetCheck() == 1 ? 1 : 0;
  return true;
}

void CmntDialog::CmSkip() { EndDialog(kCmntSkipped); }

void CmntDialog::Zoom(double step) {
  if (!edits_[0])
    return;
  // step must not be 0 here: a cancelled font dialog could leave font_ empty for the loop below.
  // With 0.1 a height of -13 becomes -15, the tenth being rounded up to 2. The other fields must
  // follow at once, because the font object they were showing has been replaced.
  ChangeWindowFont(font_, *edits_[0], step);
  for (int i = 1; i < count_; ++i)
    edits_[i]->SendMessage(WM_SETFONT, font_->GetHandle(), 1);
}

bool CmntDialog::PreProcessMessage(const Message &m) {
  // The zoom keys get the first look at a message; what they don't translate goes on to the normal
  // dialog handling.
  if (Exists() && zoomKeys_.Translate(*this, m))
    return true;
  return HDialog::PreProcessMessage(m);
}

std::optional<LResult> CmntDialog::Respond(const Message &m) {
  static const ResponseTable<CmntDialog> table{
      OnCommand(kCmntSkipId, &CmntDialog::CmSkip),
      OnCommand(kCmntZoomIn, &CmntDialog::CmZoomIn),
      OnCommand(kCmntZoomOut, &CmntDialog::CmZoomOut),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
