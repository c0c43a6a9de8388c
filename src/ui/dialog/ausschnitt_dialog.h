#pragma once
// "Datenausschnitt": chooses the part of a one-dimensional data array that a command works on,
// by value bounds or by element indexes (first, last, step), and applies it as the view range
// of the array's first dimension, and of a second array of the same length when one is given.
// The ranges change only on OK or "&Übernehmen"; Cancel afterwards keeps what was applied.
// The curve-fit data dialog derives from it with a template of its own.

#include "ui/dialog/hdialog.h"

#include <cstdint>

class Arry;
class ASTEdit;
class DblEdit;

class AusschnittDialog : public HDialog {
public:
  // Template 15360 with the help context.
  AusschnittDialog(platform::Window *parent, int32_t helpContext, Arry &data,
                   Arry *second = nullptr);
  AusschnittDialog(platform::Window *parent, const DialogInfo &info, Arry &data,
                   Arry *second = nullptr);

  // Shows the range of array (null: the data array) in the edits.
  void ShowRange(const Arry *array = nullptr);
  // The close check of OK, also run by "&Übernehmen": takes the edits, turns edited bounds into
  // element indexes and applies the range. False keeps the dialog open.
  virtual bool CheckInput();
  // Bounds a and b in the data's direction, applied to a full view of the data array and shown.
  void SetBounds(double a, double b);

  bool IsDescending() const { return descending_; }
  uint32_t First() const { return first_; }
  uint32_t Last() const { return last_; }
  uint32_t Step() const { return step_; }
  uint32_t Count() const { return count_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;
  void DetectDirection();
  // Over a full view of the data array.
  void SetFirstFromValue(double x);
  void SetLastFromValue(double x);
  // The conflict box, then the range shown again; false.
  bool RangeConflictBox(const char *text);

  Arry &data_;
  Arry *second_;

private:
  void CreateControls();
  void OnAllElements();
  void OnApply();
  // Range record of the first dimension: {first, count, step, full length}, and the last index.
  void Apply(Arry &array) const;

  uint32_t first_ = 0;
  uint32_t count_ = 0;
  uint32_t step_ = 1;
  uint32_t full_ = 0;
  uint32_t last_ = 0;
  bool descending_ = false;
  ASTEdit *firstEdit_ = nullptr;
  ASTEdit *lastEdit_ = nullptr;
  ASTEdit *stepEdit_ = nullptr;
  DblEdit *lowerEdit_ = nullptr;
  DblEdit *upperEdit_ = nullptr;
};

// Control help of template 15360.
extern const HelpIdPair kAusschnittHelpTable[];
