#pragma once
// The editor control of the text editor and of the project description: a rich-edit control
// bound to a file, in plain-text or RTF mode, with the file commands (open, insert, save in the
// automatic or the chosen format, the save question), character and paragraph formatting, the
// caption with a user title and the recent lists of section "Edit".
//
// Texts in files: RTF as the control writes it, plain text as UTF-8 (a file that is not valid
// UTF-8 is read as Windows-1252).

#include "app/print/page_margins.h"
#include "base/text/new_str.h"
#include "platform/controls/rich_edit.h"
#include "platform/font.h"

#include <string>

namespace platform {
class CommandEnabler;
}

class EditFrame;

inline constexpr int kFileEditId = 1;

// Commands of the editor control.
inline constexpr int kCmEditNew = 24331;
inline constexpr int kCmEditOpen = 24332;
inline constexpr int kCmEditSave = 24333;
inline constexpr int kCmEditSaveAs = 24334;
inline constexpr int kCmEditUndo = 24321;
inline constexpr int kCmEditCut = 24322;
inline constexpr int kCmEditCopy = 24323;
inline constexpr int kCmEditPaste = 24324;
inline constexpr int kCmEditDelete = 24325;
inline constexpr int kCmEditClear = 24326;
inline constexpr int kCmEditRedo = 24329;
inline constexpr int kCmEditFind = 24351;
inline constexpr int kCmEditReplace = 24352;
inline constexpr int kCmEditFindNext = 24353;
inline constexpr int kCmInsertOrOpen = 16210;
inline constexpr int kCmSaveChosenFormat = 16211;
inline constexpr int kCmSelectAllText = 16218;
inline constexpr int kCmUserTitle = 16219;
inline constexpr int kCmBold = 16220;
inline constexpr int kCmItalic = 16221;
inline constexpr int kCmUnderline = 16222;
inline constexpr int kCmStrikeOut = 16223;
inline constexpr int kCmHighlight = 16231;
inline constexpr int kCmTextColour = 16232;
inline constexpr int kCmFont = 16233;
inline constexpr int kCmFontLargerStep = 16234;
inline constexpr int kCmFontSmallerStep = 16235;
inline constexpr int kCmAlignLeft = 16236;
inline constexpr int kCmAlignCentre = 16237;
inline constexpr int kCmAlignRight = 16238;
inline constexpr int kCmBullets = 16239;
inline constexpr int kCmPlainFormat = 16241;
inline constexpr int kCmRtfFormat = 16242;

// The stream format words of the text mode.
inline constexpr unsigned kPlainMode = 1; // SF_TEXT
inline constexpr unsigned kRtfMode = 2;   // SF_RTF

class FileEdit : public platform::RichEdit {
public:
  static constexpr char kFilter[] =
      "Text- und Befehlsdateien (*.txt;*.rtf;*.qcm)|*.txt;*.rtf;*.qcm|Rich Text Dokumente "
      "(*.rtf)|*.rtf|Unformatierter Text (*.txt)|*.txt|Befehlsdateien (*.qcm)|*.qcm|Alle Dateien  "
      "(*.*)|*.*|";
  static constexpr char kUntitled[] = "Unbenannt";

  // insertMode: the control of the project description (starts in RTF, inserts files, binds
  // nothing, never asks before closing).
  FileEdit(EditFrame *owner, bool insertMode);
  ~FileEdit() override;

  EditFrame *Owner() const { return owner_; }
  bool InsertMode() const { return insertMode_; }

  // --- Text mode ----------------------------------------------------------------------------
  unsigned Mode() const { return mode_; }
  bool IsRich() const { return mode_ == kRtfMode; }
  // Records the mode and switches the control (which takes it only while empty).
  void SetMode(unsigned mode);
  // Empties the control without touching the modified flag or the undo history.
  void ClearText();
  void ToRichText();
  void ToPlainText();

  // --- Files --------------------------------------------------------------------------------
  // The bound file (empty: none).
  const std::string &BoundName() const { return bound_; }
  // Binds name (empty: drops the binding) and rebuilds the caption.
  void Bind(const std::string &name);
  const std::string &DialogName() const { return dialogName_; }
  void SetDialogName(const std::string &name) { dialogName_ = name; }
  int FilterIndex() const { return filterIndex_; }
  const std::string &DefaultExt() const { return defaultExt_; }

  // The question before the text is given up: true when the operation may go on.
  bool DiscardCheck();
  void NewFile();
  bool OpenFile(bool showDialog, bool automatic);
  bool LoadFile(const std::string &name);
  // name null: the bound file. Replaces the text (or, while inserting, the selection).
  bool ReadFile(const std::string *name);
  void InsertOrOpen();
  // The framework's save: nothing when unmodified, SaveFileAs without a binding.
  bool Save();
  bool SaveFileAs(bool automatic);
  // Streams the text into name in the current mode through a safe save; clears the modified
  // flag on success.
  bool WriteFile(const std::string &name);
  bool WriteFile(const std::string &name, unsigned mode);
  void PresetFilter();
  void AddToRecent();

  // --- Caption ------------------------------------------------------------------------------
  NewStr userTitle;
  bool fromFile = false;
  void SetUserTitle();
  // docName null: rebuild from the state.
  bool SetDocTitle(const char *docName, int index);

  // --- Formatting ---------------------------------------------------------------------------
  PageMargins margins;
  // step 0: the font dialog; +0.1 / -0.1: one step larger or smaller.
  void ChangeFont(double step);
  void ChooseTextColor();
  void ChooseHighlight();
  void SetAlignment(int alignment);
  void ToggleBullets();
  void ShowContextMenu(platform::Point client);

  // --- Search -------------------------------------------------------------------------------
  // The search the find commands repeat: what, with what, FR_DOWN, FR_MATCHCASE, FR_WHOLEWORD.
  std::string findWhat, replaceWith;
  unsigned findFlags = platform::FR_DOWN;
  // The next match from the selection is selected; false (after telling the user) when none.
  bool FindNext();
  // A selected match is replaced, then the next one is found.
  bool ReplaceNext();
  // Every match replaced; how many.
  int ReplaceEverywhere();
  const platform::Font *WindowFont() const { return windowFont_.get(); }
  // In plain-text mode the window font shows the whole text (and what is typed); the modified
  // flag stays as it was.
  void ApplyWindowFont(bool redraw);

  bool CanClose() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void ToggleEffect(std::uint32_t effect);
  void CeEffect(platform::CommandEnabler &ce);
  void CeRichOnly(platform::CommandEnabler &ce);
  void CeAlignment(platform::CommandEnabler &ce);
  void CeBullets(platform::CommandEnabler &ce);
  void CeSave(platform::CommandEnabler &ce);
  void CeUndo(platform::CommandEnabler &ce);
  void CeSelection(platform::CommandEnabler &ce);
  void CePaste(platform::CommandEnabler &ce);
  void CeClear(platform::CommandEnabler &ce);
  void CeFindNext(platform::CommandEnabler &ce);
  void CeUserTitle(platform::CommandEnabler &ce);
  void CeFormat(platform::CommandEnabler &ce);
  void CmNew() { NewFile(); }
  void CmOpen() { OpenFile(true, true); }
  void CmSave() { Save(); }
  void CmSaveAs() { SaveFileAs(true); }
  void CmSaveChosen() { SaveFileAs(false); }
  void CmInsertOrOpen() { InsertOrOpen(); }
  void CmUndo() { Undo(); }
  void CmRedo() { Redo(); }
  void CmCut();
  void CmCopy();
  void CmPaste();
  void CmDelete();
  void CmClear();
  void CmSelectAll() { SetSelection(0, -1); }
  void CmUserTitle() { SetUserTitle(); }
  void CmEffect(int id);
  void CmTextColour() { ChooseTextColor(); }
  void CmHighlight() { ChooseHighlight(); }
  void CmFont(int id);
  void CmAlignment(int id);
  void CmBullets() { ToggleBullets(); }
  void CmPlain() { ToPlainText(); }
  void CmRich() { ToRichText(); }
  void CmFind(int id);
  platform::LResult EvRButtonDown(platform::WParam, platform::LParam lParam);
  platform::LResult EvContextMenu(platform::WParam, platform::LParam lParam);
  // The whole text copied out and set again in the current mode, keeping the modified flag.
  void Refill(const std::string &text);
  // The framework's save question answered Yes: save and go on when it worked.
  bool SaveForQuestion();

  EditFrame *owner_;
  bool insertMode_;
  unsigned mode_;
  bool inserting_ = false; // the stream format's insert bit
  std::string bound_;
  std::string dialogName_;
  int filterIndex_ = 1;
  std::string defaultExt_ = "txt";
  platform::FontHolder windowFont_;
};
