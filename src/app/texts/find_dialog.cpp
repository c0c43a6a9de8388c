/*
 * Keeps one modeless search dialog alive and passes its fields to an editor, which does the
 * searching itself. Show reuses or replaces the dialog held in current, and SetupWindow fills the
 * fields from the editor's search settings. Each button first runs TakeFields, which writes the
 * fields back, and then calls the editor's search methods. The editor is remembered by its window
 * handle and looked up anew through Editor, so its absence shows as nullptr.
 */
#include "app/texts/find_dialog.h"

#include "app/texts/edit_frame.h"
#include "app/texts/file_edit.h"
#include "app/texts/res/editor_resources.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/response_table.h"

using namespace platform;

namespace {
FindDialog *current = nullptr;
} // namespace

FindDialog::FindDialog(FileEdit &edit, bool replace)
    : HDialog(edit.Owner() ? static_cast<Window *>(edit.Owner()) : &edit,
              DialogInfo{0, replace ? kReplaceDialogId : kFindDialogId, nullptr, nullptr}),
      edit_(edit.GetHandle()), replace_(replace) {
  SetDeleteOnClose(true);
}

FindDialog::~FindDialog() {
  if (current == this)
    current = nullptr;
}

FindDialog *FindDialog::Current() { return current; }

FindDialog *FindDialog::Show(FileEdit &edit, bool replace) {
  RegisterEditorResources();
  // Closing clears current through Destroy or the destructor, so the next test falls through to
  // making a new dialog.
  if (current && (current->edit_ != edit.GetHandle() || current->replace_ != replace))
    current->CloseModeless(IDCANCEL);
  if (current) {
    current->SetFocus();
    return current;
  }
  auto *dialog = new FindDialog(edit, replace);
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  // The qualification is needed because the static Show of this class hides the inherited one.
  dialog->Window::Show(SW_SHOW);
  // Set only after Create has succeeded, so a failed dialog is never handed out.
  current = dialog;
  return dialog;
}

FileEdit *FindDialog::Editor() const { return dynamic_cast<FileEdit *>(Window::FromHandle(edit_)); }

void FindDialog::SetupWindow() {
  HDialog::SetupWindow();
  FileEdit *edit = Editor();
  if (!edit)
    return;
  // A selection on one line is what the user most likely looks for.
  std::string what = edit->GetSelectedText();
  // An empty or multi-line selection gives way to the text searched for last.
  if (what.empty() || what.find_first_of("\r\n") != std::string::npos)
    what = edit->findWhat;
  if (auto *e = dynamic_cast<platform::Edit *>(GetControl(kFindWhatId)))
    e->SetText(what);
  if (auto *e = dynamic_cast<platform::Edit *>(GetControl(kReplaceWithId)))
    e->SetText(edit->replaceWith);
  // Controls that the dialog lacks are passed over.
  auto check = [&](int id, bool on) {
    if (auto *b = dynamic_cast<Button *>(GetControl(id)))
      b->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  };
  check(kFindMatchCaseId, edit->findFlags & FR_MATCHCASE);
  check(kFindWholeWordId, edit->findFlags & FR_WHOLEWORD);
  check(kFindDownId, (edit->findFlags & FR_DOWN) != 0);
  check(kFindUpId, (edit->findFlags & FR_DOWN) == 0);
}

bool FindDialog::TakeFields() {
  FileEdit *edit = Editor();
  if (!edit)
    return false;
  if (auto *e = dynamic_cast<platform::Edit *>(GetControl(kFindWhatId)))
    edit->findWhat = e->GetText();
  // Without a replacement field the editor keeps its earlier replacement text.
  if (auto *e = dynamic_cast<platform::Edit *>(GetControl(kReplaceWithId)))
    edit->replaceWith = e->GetText();
  auto checked = [&](int id) {
    auto *b = dynamic_cast<Button *>(GetControl(id));
    return b && b->GetCheck() == BST_CHECKED;
  };
  // Starts from 0 so that cleared boxes drop their old flags: match case with up gives
  // FR_MATCHCASE alone.
  unsigned flags = 0;
  if (checked(kFindMatchCaseId))
    flags |= FR_MATCHCASE;
  if (checked(kFindWholeWordId))
    flags |= FR_WHOLEWORD;
  // The replace dialog always searches downwards.
  if (replace_ || !checked(kFindUpId))
    flags |= FR_DOWN;
  edit->findFlags = flags;
  return !edit->findWhat.empty();
}

void FindDialog::CmFindNext() {
  // A true result also means that the editor exists, so the pointer needs no test of its own.
  if (TakeFields())
    Editor()->FindNext();
}

void FindDialog::CmReplace() {
  if (TakeFields())
    Editor()->ReplaceNext();
}

void FindDialog::CmReplaceAll() {
  if (!TakeFields())
    return;
  FileEdit *edit = Editor();
  if (edit->ReplaceEverywhere() == 0) {
    // From position 0 the downward search covers the whole text again.
    edit->SetSelection(0, 0);
    edit->FindNext(); // tells the user that there is nothing to replace
  }
}

void FindDialog::Destroy(int code) {
  // Done before the base call, since the dialog is deleted on closing. The comparison keeps an
  // older dialog from clearing the pointer to a newer one.
  if (current == this)
    current = nullptr;
  HDialog::Destroy(code);
}

std::optional<LResult> FindDialog::Respond(const Message &m) {
  static const ResponseTable<FindDialog> table{
      OnCommand(kFindNextButtonId, &FindDialog::CmFindNext),
      OnCommand(kReplaceButtonId, &FindDialog::CmReplace),
      OnCommand(kReplaceAllButtonId, &FindDialog::CmReplaceAll),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
