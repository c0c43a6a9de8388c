#pragma once
// "Datei im Textformat laden": the user describes the layout of a text file (rows, columns,
// matrix, triples or free order), which rows or columns hold X, Y and Z, how many ordinate series
// there are, the comment lines, the placeholder for missing values and its replacement.

#include "exchange/text/text_import.h"
#include "ui/dialog/hdialog.h"

#include <functional>

class DblEdit;
class IntEdit;
class RadioGroup;
class TxtEdit;
class BitCheck;

inline constexpr int kTextInHelp = 7700;
// The pop-up topics of the dialog's controls.
extern const HelpIdPair kTextInHelpTable[];

class TextInDialog : public HDialog {
public:
  TextInDialog(platform::Window *parent, TextImportOptions &options);
  ~TextInDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

  // What "Datei-&Info anzeigen" does with the file's name; null: the file-information window.
  static void SetFileInfoOpener(std::function<void(platform::Window *, const char *)> opener);

protected:
  void SetupWindow() override;

private:
  void LayoutClicked(int id);
  void LayoutChanged();
  void CmOkForAll();
  void CmFileInfo();

  TextImportOptions &options_;
  int32_t x_, y_, z_, sets_, comments_;
  int16_t layout_ = 0;
  int16_t decimal_ = 0;
  uint16_t flags2_ = 0;
  double replacement_ = 0;
  char placeholder_[10] = {};
  RadioGroup *layoutGroup_ = nullptr;
  RadioGroup *decimalGroup_ = nullptr;
  IntEdit *xEdit_ = nullptr;
  IntEdit *yEdit_ = nullptr;
  IntEdit *zEdit_ = nullptr;
  IntEdit *setsEdit_ = nullptr;
  IntEdit *commentsEdit_ = nullptr;
  TxtEdit *placeholderEdit_ = nullptr;
  DblEdit *replacementEdit_ = nullptr;
  BitCheck *separateX_ = nullptr;
  bool okForAll_ = false;
};
