// The save and load commands of image edits, the choice among several edits of one file and the
// question before an edit replaces the window's state.
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"

#include <cstring>

using namespace platform;

namespace {

constexpr int kImageGroup = 6; // recent lists of the image windows
constexpr const char *kSaveTitle = "Bildbearbeitung speichern (*.qim)";
constexpr const char *kLoadTitle = "Bildbearbeitung laden (*.qim)";
constexpr const char *kNoEdits = "Die Datei enthält keine Bildbearbeitungsobjekte!";

std::string Caption(BitmapFrame *frame) { return frame ? frame->GetCaption() : std::string(); }

} // namespace

// Returns true if the edit was written, or for mode 3, which writes nothing and just resets the
// frame's state. On success the window becomes bound to the file, so later calls without askName
// need no dialog.
bool BitmapView::SaveEdit(bool askName, int mode, bool askComment) {
  if (mode == 3) {
    if (frame_)
      frame_->StateQuery(0);
    return true;
  }
  // A window bound to its file saves there without a dialog.
  if (!askName && editBound_)
    editName_.Set(editName_.Text(), 0x04);
  bool generated = false;
  std::string generatedText;
  // The comment dialog starts with a generated text when there is no history. A copy is kept so
  // that an unchanged text can be recognised at the end and removed again, leaving the history
  // empty as before.
  if (askComment && !(history_.text && *history_.text)) {
    InfoText(history_, nullptr, 15);
    generated = true;
    generatedText = history_.text ? history_.text : "";
  }
  CmntDialog comment(this, history_, "Bildbearbeitung speichern:", 0);
  static constexpr uint32_t kModes[3] = {SaveAskAppend, SaveCreate, SaveAppendOrCreate};
  editName_.SetFormat(FNameXdf);
  editName_.SetOwner(this);
  // Modes outside 0 to 2 are clamped, so 5 acts like 2. Without askComment no comment dialog is
  // attached.
  std::unique_ptr<DataFile> file = editName_.CreateSaveFile(
      kModes[std::clamp(mode, 0, 2)] | SaveOpenAtOnce, kSaveTitle, askComment ? &comment : nullptr);
  bool ok = false;
  // The cast also yields null when no file was created, for example after a cancelled dialog; the
  // result is then false without a message.
  if (auto *xdf = dynamic_cast<xdfile *>(file.get())) {
    const char *error = WriteEdit(*xdf, false);
    // A failed write leaves the file as it was: the container is discarded, not closed.
    error = error ? error : xdf->Close(true);
    // Resetting the state waits until writing and closing have both succeeded, so a failed save
    // does not pass for a saved one.
    if (!error) {
      ok = true;
      if (frame_)
        frame_->StateQuery(0);
      RecentLists::Instance().Add(kImageGroup, editName_.Text());
      editBound_ = true;
    } else {
      editName_.Error(error);
    }
    UpdateTitle();
  } else {
    editName_.SetExternal(nullptr);
  }
  if (generated && history_.text && generatedText == history_.text)
    history_.Assign("");
  return ok;
}

// n is passed on to ChooseEdit. A null or empty name opens the file dialog. A cancelled choice
// comes back as an empty error text: the result is false but no message appears.
bool BitmapView::LoadEditFile(const char *name, int32_t n, bool confirm) {
  if (confirm && !ConfirmReplaceEdit(name))
    return false;
  if (name)
    editName_.Set(name, 0x01);
  editName_.SetOwner(this);
  editName_.SetFormat(FNameXdf);
  if (!name || !*name) {
    editName_.SetDlgFlags(OFN_FILEMUSTEXIST);
    if (editName_.AskOpen(kLoadTitle) == 0)
      return false;
  }
  XtdDataFile file;
  const char *error = file.Open(editName_.Text(), false);
  if (!error) {
    error = ChooseEdit(file, n, nullptr);
    file.Close(false);
  }
  if (error && *error)
    editName_.Error(error);
  return !error;
}

// Valid n are taken directly, -2 means the last edit, and other values ask the user unless there
// is just one. With three edits, -2 gives 2 and -1 asks. Returns null on success and an empty text
// if the user cancels, so callers must test both.
const char *BitmapView::ChooseEdit(xdfile &file, int32_t n, const char *name) {
  const int c = static_cast<int>(file.CountEntries(XDF_IMAGE_EDIT));
  if (c == 0)
    return kNoEdits;
  if (n < 0 || n >= c) {
    if (n == -2) {
      n = c - 1;
    } else if (c == 1) {
      n = 0;
    } else {
      n = AskItemNumber(this, c - 1, c, "Welche Bildbearbeitung soll geladen werden?",
                        "Bildbearbeitungs-Auswahl");
      if (n < 0)
        return "";
    }
  }
  // A name is given only by callers that have not yet asked about replacing the current edit;
  // LoadEditFile passes null because it handles that itself.
  if (name) {
    if (!ConfirmReplaceEdit(name))
      return "";
    editName_.Set(name, 0x01);
  }
  // A copy, so the name stays valid for the recent list even if editName_ changes during reading.
  const std::string data = editName_.Text();
  const char *error = ReadEdit(file, n, 0, data.c_str());
  editBound_ = error == nullptr;
  if (!error) {
    RecentLists::Instance().Add(kImageGroup, data.c_str());
    if (frame_) {
      // Changed since the project was saved, but in step with its own file.
      frame_->StateQuery(1);
      frame_->StateQuery(0);
    }
  }
  UpdateTitle();
  return error;
}

// True means the current edit may be replaced. Reopening the very file the window is bound to gets
// its own question without an offer to save, as saving would overwrite the version to be reopened.
bool BitmapView::ConfirmReplaceEdit(const char *name) {
  const bool modified = frame_ && frame_->StateQuery(-1);
  if (name && modified && editBound_ && std::strcmp(name, editName_.Text()) == 0)
    return MsgBoxEx(this, 0,
                    "Aktuelle Bildbearbeitung unter Verlust aller Änderungen erneut öffnen?",
                    Caption(frame_).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (!modified)
    return true;
  switch (MsgBoxEx(this, 0, "Bildbearbeitungsdatei öffnen: Aktuelle Bildbearbeitung speichern?",
                   Caption(frame_).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    // A failed or cancelled save returns false and thereby also stops the loading.
    return SaveEdit(false, 0, false);
  case IDNO:
    return true;
  default:
    return false;
  }
}
