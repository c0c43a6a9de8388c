// The editor control's text mode, its files and its caption.

#include "app/texts/file_edit.h"

#include "app/texts/edit_frame.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/file_names.h"
#include "base/text/text_encoding.h"
#include "platform/application.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/settings_key.h"

#include <cstdint>
#include <cstdio>

using namespace platform;

namespace {

constexpr int kEditGroup = 2; // the editors' recent lists
constexpr uint32_t kOpenFlags = 0x28100C;
constexpr uint32_t kSaveFlags = 0x28000E;

constexpr char kChanged[] =
    "Der Text in der Datei %s wurde geändert.\n\nSpeichern vor Schließen des Fensters?";
constexpr char kCannotWrite[] = "Datei %s kann nicht auf Diskette/Festplatte geschrieben werden.";
constexpr char kReadFailed[] = "Die Datei konnte nicht gelesen werden";
constexpr char kOnlyAsText[] = "Die Datei konnte nur als Text geöffnet werden";
constexpr char kRtfCaption[] = "Datei im RTF-Format öffnen:";
constexpr char kWriteFailed[] = "Kann Datei nicht schreiben!";
constexpr char kToPlainQuestion[] =
    "Achtung: Bei der Umwandlung in reines Textformat gehen die meisten Rich-Text "
    "Formatierungen verloren!\nTrotzdem fortsetzen?";
constexpr char kToPlainCaption[] = "Textformat wählen:";

bool HasRtfExtension(const std::string &name) { return HasExtension(name.c_str(), "rtf"); }

std::string Formatted(const char *format, const std::string &text) {
  // The first pass only measures. The second may write size() + 1 bytes because the string keeps
  // room for the terminator. format must hold exactly one %s.
  const int n = std::snprintf(nullptr, 0, format, text.c_str());
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, text.c_str());
  return out;
}

std::string Caption() {
  Application *app = Application::Current();
  return app && !app->GetName().empty() ? app->GetName() : std::string("Orvalis");
}

} // namespace

FileEdit::FileEdit(EditFrame *owner, bool insertMode)
    : RichEdit(nullptr, kFileEditId, "", Rect{0, 0, 100, 100},
               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                   ES_WANTRETURN | ES_NOHIDESEL),
      owner_(owner), insertMode_(insertMode), mode_(insertMode ? kRtfMode : kPlainMode) {}

FileEdit::~FileEdit() = default;

// --- text mode --------------------------------------------------------------------------------

void FileEdit::SetMode(unsigned mode) {
  // Any value other than kRtfMode counts as plain.
  mode_ = mode == kRtfMode ? kRtfMode : kPlainMode;
  SetTextMode(mode_ == kRtfMode ? TM_RICHTEXT : TM_PLAINTEXT);
}

void FileEdit::ClearText() {
  if (GetTextLength() == 0)
    return;
  // ReplaceSel marks the text as modified, so the flag is saved around it.
  const bool modified = IsModified();
  SetSelection(0, -1);
  ReplaceSel("", false);
  SetModified(modified);
}

void FileEdit::Refill(const std::string &text) {
  const bool modified = IsModified();
  SetSelection(0, -1);
  ReplaceSel("", false);
  // The caller has already set mode_ and taken the text out. The control must be empty at this
  // point to accept the mode, and streaming as plain text drops all formats.
  SetMode(mode_);
  StreamIn(text, SF_TEXT);
  ApplyWindowFont(true);
  SetModified(modified);
}

void FileEdit::ToRichText() {
  // Asking for the mode already in use switches to the other one, as in ToPlainText. The two
  // cannot call each other endlessly, since their conditions exclude one another.
  if (IsRich()) {
    ToPlainText();
    return;
  }
  if (GetTextLength() == 0) {
    SetMode(kRtfMode);
    return;
  }
  // Taken out before Refill, which empties the control.
  const std::string text = StreamOut(SF_TEXT);
  mode_ = kRtfMode;
  Refill(text);
}

void FileEdit::ToPlainText() {
  if (!IsRich()) {
    ToRichText();
    return;
  }
  const bool hasText = GetTextLength() > 0;
  // Asked only when there is text to lose formats from. Any answer but Yes, closing the box
  // included, changes nothing.
  if (hasText && GetPrompter().MessageBox(owner_, kToPlainQuestion, kToPlainCaption,
                                          MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (!hasText) {
    SetMode(kPlainMode);
    return;
  }
  const std::string text = StreamOut(SF_TEXT);
  mode_ = kPlainMode;
  Refill(text);
}

// --- files ------------------------------------------------------------------------------------

void FileEdit::Bind(const std::string &name) {
  bound_ = name;
  // SetDocTitle reads bound_, so the binding is set first.
  SetDocTitle(name.empty() ? kUntitled : name.c_str(), 0);
}

bool FileEdit::DiscardCheck() {
  if (!IsModified())
    return true;
  const std::string text = Formatted(kChanged, bound_.empty() ? kUntitled : bound_);
  switch (GetPrompter().MessageBox(owner_, text, Caption(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    // A failed or cancelled save counts as a no, so the caller keeps the text.
    return Save();
  case IDNO:
    return true;
  default:
    return false;
  }
}

void FileEdit::NewFile() {
  if (!DiscardCheck())
    return;
  // Cleared before Bind rebuilds the caption; otherwise the remembered dialog name would still be
  // shown as the text's file.
  fromFile = false;
  SetSelection(0, -1);
  ReplaceSel("", false);
  // Otherwise undo could reach back into the text just given up.
  EmptyUndoBuffer();
  SetModified(false);
  Bind("");
}

bool FileEdit::OpenFile(bool showDialog, bool automatic) {
  if (!DiscardCheck())
    return false;
  if (showDialog) {
    FileDialogSpec spec;
    // The parts share "atei öffnen": "RTF-D" gives "RTF-Datei öffnen" and "Textd" gives "Textdatei
    // öffnen".
    spec.title = Formatted("%satei öffnen", automatic  ? "Text- oder RTF-D"
                                            : IsRich() ? "RTF-D"
                                                       : "Textd");
    spec.filter = kFilter;
    spec.filterIndex = filterIndex_;
    spec.initialName = dialogName_;
    spec.defaultExt = defaultExt_;
    spec.flags = kOpenFlags;
    const auto chosen = GetPrompter().AskOpenFile(owner_, spec);
    if (!chosen || chosen->Paths().empty())
      return false;
    dialogName_ = chosen->Paths().front();
    filterIndex_ = chosen->filterIndex;
  }
  // mode_ now runs ahead of the control. ReadFile compares it with the control's real mode and
  // does the switch itself.
  const unsigned previous = mode_;
  // The control takes the mode when the read replaces its text.
  if (automatic)
    mode_ = HasRtfExtension(dialogName_) ? kRtfMode : kPlainMode;
  if (LoadFile(dialogName_))
    return true;
  mode_ = previous; // the failed read left the control as it was
  return false;
}

bool FileEdit::ReadFile(const std::string *name) {
  const std::string file = name ? *name : bound_;
  // A regular file only: a folder would open as an empty text, a FIFO or a device never ends.
  std::string data;
  // ReadWholeFile returns nonzero on failure, so true leads to the error exit, before the control
  // is touched.
  if (file.empty() || ReadWholeFile(file.c_str(), data, INT32_MAX))
    return false;
  const bool rich = mode_ == kRtfMode;
  // RTF goes in byte for byte; plain text is brought to UTF-8 first.
  const std::string bytes = rich ? data : ToUtf8(data);
  const unsigned format = rich ? SF_RTF : SF_TEXT;
  if (inserting_) {
    if (!StreamIn(bytes, format | SFF_SELECTION))
      return false;
    SetModified(false);
    return true;
  }
  // The control takes a new mode only while empty; a failed read puts the old text back.
  const unsigned wanted = rich ? TM_RICHTEXT : TM_PLAINTEXT;
  // Asked of the control, not of mode_, which OpenFile or LoadFile may already have changed.
  const unsigned oldMode = GetTextMode();
  const bool modified = IsModified();
  std::string before;
  if (wanted != oldMode) {
    // Saved as RTF so that formats survive if the old text has to go back.
    before = StreamOut(SF_RTF);
    SetSelection(0, -1);
    ReplaceSel("", false);
    SetTextMode(wanted);
  }
  if (!StreamIn(bytes, format)) {
    if (wanted != oldMode) {
      SetTextMode(oldMode);
      StreamIn(before, SF_RTF);
      ApplyWindowFont(false);
    }
    SetModified(modified);
    return false;
  }
  ApplyWindowFont(true);
  SetModified(false);
  return true;
}

bool FileEdit::LoadFile(const std::string &name) {
  bool ok = ReadFile(&name);
  // A file that is not valid RTF gets a second try as text. On success the mode stays plain, so a
  // later save writes plain text; if both tries fail, RTF is restored. A missing file skips the
  // second try.
  if (!ok && FileExists(name.c_str()) && mode_ == kRtfMode) {
    mode_ = kPlainMode;
    ok = ReadFile(&name);
    if (ok)
      FileWarningBox(owner_, name.c_str(), kOnlyAsText, kRtfCaption, 0);
    else
      mode_ = kRtfMode;
  }
  if (!ok) {
    FileErrorBox(owner_, name.c_str(), kReadFailed, nullptr, 0);
    return false;
  }
  // Bind comes before AddToRecent, which records bound_. name may be dialogName_ itself, as when
  // OpenFile calls; assigning it to itself does no harm.
  Bind(name);
  dialogName_ = name;
  AddToRecent();
  if (owner_)
    owner_->MarkChanged();
  return true;
}

void FileEdit::InsertOrOpen() {
  if (!insertMode_) {
    PresetFilter();
    OpenFile(true, false);
    return;
  }
  FileDialogSpec spec;
  spec.title = "Datei einfügen:";
  spec.filter = kFilter;
  spec.filterIndex = filterIndex_;
  spec.initialName = dialogName_;
  spec.defaultExt = defaultExt_;
  spec.flags = kOpenFlags;
  const auto chosen = GetPrompter().AskOpenFile(owner_, spec);
  if (!chosen || chosen->Paths().empty())
    return;
  dialogName_ = chosen->Paths().front();
  filterIndex_ = chosen->filterIndex;
  // Makes ReadFile replace the selection instead of the whole text. It must hold for both tries
  // and be reset afterwards, or a later load would insert too.
  inserting_ = true;
  bool ok = ReadFile(&dialogName_);
  if (!ok && FileExists(dialogName_.c_str()) && mode_ == kRtfMode) {
    mode_ = kPlainMode;
    ok = ReadFile(&dialogName_);
    // Restored whatever the result: plain applied to this one read, while the control stayed in
    // RTF.
    mode_ = kRtfMode;
  }
  inserting_ = false;
  if (!ok)
    FileErrorBox(owner_, dialogName_.c_str(), kReadFailed, nullptr, 0);
}

bool FileEdit::Save() {
  if (!IsModified())
    return true;
  // The automatic format applies here, so the chosen extension decides between RTF and plain text.
  if (bound_.empty())
    return SaveFileAs(true);
  if (WriteFile(bound_))
    return true;
  GetPrompter().MessageBox(owner_, Formatted(kCannotWrite, bound_), Caption(),
                           MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void FileEdit::PresetFilter() {
  if (IsRich()) {
    // The indexes count the entries of kFilter from 1: 2 is *.rtf, 3 is *.txt and 4 is *.qcm.
    // Reordering kFilter means changing them here.
    filterIndex_ = 2;
    defaultExt_ = "rtf";
  } else if (HasExtension(dialogName_.c_str(), "qcm")) {
    filterIndex_ = 4;
    defaultExt_ = "qcm";
  } else {
    filterIndex_ = 3;
    defaultExt_ = "txt";
  }
}

bool FileEdit::SaveFileAs(bool automatic) {
  if (!bound_.empty())
    dialogName_ = bound_;
  PresetFilter();
  const char *kind = automatic ? "D" : IsRich() ? "RTF-D" : "Textd";
  FileDialogSpec spec;
  const int n =
      std::snprintf(nullptr, 0, "%satei speichern unter... (*.%s)", kind, defaultExt_.c_str());
  spec.title.resize(static_cast<size_t>(n));
  std::snprintf(spec.title.data(), spec.title.size() + 1, "%satei speichern unter... (*.%s)", kind,
                defaultExt_.c_str());
  spec.filter = kFilter;
  spec.filterIndex = filterIndex_;
  spec.initialName = dialogName_;
  spec.defaultExt = defaultExt_;
  spec.flags = kSaveFlags;
  const auto chosen = GetPrompter().AskSaveFile(owner_, spec);
  if (!chosen || chosen->Paths().empty())
    return false;
  dialogName_ = chosen->Paths().front();
  filterIndex_ = chosen->filterIndex;
  // Automatic goes by the extension: "a.rtf" is written as RTF and "a.txt" or "a.qcm" as plain
  // text. Otherwise the current mode stays, whatever the name.
  const unsigned wanted =
      automatic ? (HasRtfExtension(dialogName_) ? kRtfMode : kPlainMode) : mode_;
  // Kept because WriteFile clears the flag.
  const bool modified = IsModified();
  // Written in the new mode first: a failed write leaves mode and formatting as they were.
  if (!WriteFile(dialogName_, wanted)) {
    FileErrorBox(owner_, dialogName_.c_str(), kWriteFailed, nullptr, 0);
    return false;
  }
  if (wanted != mode_) {
    // The switch keeps the characters and drops their formats, as the control does.
    const std::string text = StreamOut(SF_TEXT);
    mode_ = wanted;
    Refill(text);
  }
  if (insertMode_)
    SetModified(modified); // the text still has to reach the project
  else
    Bind(dialogName_);
  AddToRecent();
  return true;
}

bool FileEdit::WriteFile(const std::string &name) { return WriteFile(name, mode_); }

bool FileEdit::WriteFile(const std::string &name, unsigned mode) {
  const std::string target = name.empty() ? bound_ : name;
  if (target.empty())
    return false;
  // Written aside and put in place at the end: a failed write keeps the old file.
  if (WriteFileSafely(target, StreamOut(mode == kRtfMode ? SF_RTF : SF_TEXT)) != 0)
    return false;
  // Reached only after the file is in place, so a failed write leaves the text marked as modified.
  SetModified(false);
  return true;
}

void FileEdit::AddToRecent() {
  if (insertMode_ || bound_.empty())
    return;
  RecentMenu &files = RecentLists::Instance().FileMenu(kEditGroup);
  // Without a list set up by the frame's AttachRecentLists there is nowhere to record the file.
  if (!files.HasList())
    return;
  files.Section()->WriteRecentDir(bound_.c_str());
  RecentLists::Instance().Add(kEditGroup, bound_.c_str());
}

// --- caption ----------------------------------------------------------------------------------

bool FileEdit::SetDocTitle(const char *docName, int index) {
  // A user title comes first, then a remembered but unbound file, then docName or the bound file.
  // With frame title "Editor 3", name "a.txt" and index 2 the caption is "Editor 3 - a.txt:2";
  // index 0 adds nothing.
  if (!owner_)
    return false;
  const std::string &frameTitle = owner_->FrameTitle();
  auto documentCaption = [&](const std::string &name) {
    std::string c = frameTitle + " - " + name;
    if (index > 0)
      c += ":" + std::to_string(index);
    return c;
  };
  auto filePart = [&] { return std::string("(~ ") + GetFileName(dialogName_.c_str()) + ")"; };
  const std::string title = userTitle.text ? userTitle.text : "";
  std::string caption;
  if (!title.empty()) {
    if (fromFile && (!bound_.empty() || !dialogName_.empty())) {
      // User title "Brief" and bound file "a.txt" give "Brief - a.txt". Without a binding, the
      // file part is added only when the title ends in a blank: "Brief " gives "Brief (~ a.txt)".
      if (!bound_.empty())
        caption = title + " - " + bound_;
      else if (title.back() == ' ')
        caption = title + filePart();
      else
        caption = title;
    } else {
      caption = title;
    }
  } else if (!dialogName_.empty() && fromFile && bound_.empty()) {
    caption = documentCaption(filePart());
  } else {
    // Bind("") passes "Unbenannt", which is then shown; null with no binding leaves the frame
    // title alone.
    const std::string name = docName ? std::string(docName) : bound_;
    caption = name.empty() ? frameTitle : documentCaption(name);
  }
  owner_->SetCaption(caption);
  return true;
}

// --- closing and set-up -----------------------------------------------------------------------

bool FileEdit::CanClose() {
  // This text is stored with the project, so closing needs no question about a file.
  if (insertMode_)
    return true;
  return DiscardCheck();
}

void FileEdit::SetupWindow() {
  RichEdit::SetupWindow();
  SetSelection(0, 2);
  CharFormat typing = GetCharFormat(SCF_DEFAULT);
  // The mask limits the change to face and bold; the other values read from the control are not
  // applied. With the bold effect cleared, bold is switched off.
  typing.mask = CFM_FACE | CFM_BOLD;
  typing.face = "Courier New";
  typing.effects &= ~CFE_BOLD;
  SetCharFormat(typing, SCF_SELECTION);
  SetCharFormat(typing, SCF_DEFAULT);
  SetSelection(0, 0);
  LimitText(0x0FFFFFFF);
  // The formatting above may have set the flag, and a new window would then ask to save on
  // closing.
  SetModified(false);
  // Works because the control is still empty. In insert mode it stays in rich text, a rich-edit
  // control's default, which matches the mode_ set by the constructor.
  if (!insertMode_)
    SetMode(kPlainMode);
  if (!windowFont_)
    if (const Font *gui = GetStockFont(DEFAULT_GUI_FONT))
      windowFont_ = std::make_unique<Font>(gui->GetDescription());
  ApplyWindowFont(false);
}
