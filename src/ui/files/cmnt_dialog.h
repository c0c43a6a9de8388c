#pragma once
// The comments that go into a saved file: one long comment, or up to four lines (the comment
// lines of exported data sets), with an optional check box whose meaning the caller chooses and
// a "&Übergehen" button that skips one file of a batch. Resizable; Ctrl with '+' and '-' (also
// on the keypad) enlarge and reduce the comments' font.
//
// Results of RunModal: 1 (OK): every comment is stored back, and the check box's state when
// the record's state was not negative; 2 (cancel) and 4 ("&Übergehen"): nothing is stored.

#include "platform/accelerator.h"
#include "platform/font.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <string>

class NewStr;
class TxtEdit;

// The check box of the dialog: state > 0 checked, 0 unchecked, < 0 shown disabled and left as
// it is; text its label.
struct CmntCheckBox {
  int32_t state = 0;
  const char *text = "";
};

// Four comment lines of 80 characters (79 and the terminator).
struct CommentLines {
  static constexpr int kLength = 80;
  // Empties the four lines; line 0 becomes first (null: empty).
  void Clear(const char *first);
  // Line i (i < 4; others are ignored), cut to 79 bytes at a character boundary.
  void Set(int i, const char *text);
  char line[4][kLength] = {};
};

inline constexpr int kCmntSkipped = 4;

class CmntDialog : public HDialog {
public:
  // A null caption keeps the template's ("Datei-Kommentare").
  // Template 15432: one unlimited comment, with the check box when one is given.
  CmntDialog(platform::Window *parent, NewStr &text, CmntCheckBox *checkBox, const char *caption);
  // Template 15433 with the dialog's help topic.
  CmntDialog(platform::Window *parent, NewStr &text, const char *caption, int32_t helpContext);
  // The template and help of info.
  CmntDialog(platform::Window *parent, NewStr &text, const DialogInfo &info, const char *caption);
  // Template 15430: one line of 80 characters (79 and the terminator) in line.
  CmntDialog(platform::Window *parent, char *line, CmntCheckBox *checkBox, const char *caption);
  // Template 15430: min(count, 4) lines of the table.
  CmntDialog(platform::Window *parent, int count, CommentLines &lines, CmntCheckBox *checkBox,
             const char *caption);
  // Template 15430: one line of length bytes (terminator included).
  CmntDialog(platform::Window *parent, char *line, int length, CmntCheckBox *checkBox,
             const char *caption);

  // Enables "&Übergehen" when asked; a caption replaces its text. Also before the window exists.
  void EnableSkip(bool enable, const char *caption = nullptr);
  // Whether the dialog has a caption of its own (given, or taken from a file name).
  bool HasOwnCaption() const { return captionGiven_; }
  // The caption from now on.
  void SetOwnCaption(const char *caption);

  int FieldCount() const { return count_; }
  TxtEdit *Field(int i) const { return i >= 0 && i < count_ ? edits_[i] : nullptr; }
  const platform::Font *CommentFont() const { return font_.get(); }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool PreProcessMessage(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void SetupLayout() override;
  bool CanClose() override;

private:
  void Init(const char *caption, CmntCheckBox *checkBox);
  void CmSkip();
  void CmZoomIn() { Zoom(0.1); }
  void CmZoomOut() { Zoom(-0.1); }
  void Zoom(double step);

  int count_ = 0;
  int length_ = -1; // -1: one unlimited comment
  TxtEdit *edits_[4] = {};
  CmntCheckBox *checkBox_ = nullptr;
  bool captionGiven_ = false;
  std::string caption_;
  bool skipEnabled_ = false;
  std::string skipCaption_;
  platform::FontHolder font_;
  platform::AcceleratorTable zoomKeys_;
};
