#pragma once
// Rows of bound number edits in option dialogs: AutoInputDialog places them on the caller's
// template, AutoNEditDialog on the generated templates 1201-1210 with one labelled row per value.
//
//   int32_t radius = 5; double limit = 0.5; int32_t clip = 1;
//   AutoEditItem r, l, c;
//   r.InitInt(&radius, 0, 50, 1);
//   l.InitDbl(&limit, 0, 255.99, 1);
//   c.InitInt(&clip, 0, 1, 1);
//   AutoEditItem *rows[] = {&r, &l, &c, nullptr};
//   const AutoLabel texts[] = {{"&Radius", 0}, {"&Grenze", 0}, {"&Abschneiden", 1}, {}};
//   AutoNEditDialog(window, DialogInfo{}, rows, texts, "Einstellungen:").RunModal();
//   if (AutoNEditDialog::WasConfirmed()) ...

#include "ui/dialog/auto_dialog.h"

#include <cstdint>
#include <vector>

class Check16;

// Kinds of a row.
inline constexpr int32_t kAutoRowInt = 0; // IntEdit
inline constexpr int32_t kAutoRowS32 = 1; // S32Edit
inline constexpr int32_t kAutoRowDbl = 2; // DblEdit

struct AutoEditItem {
  int32_t kind = kAutoRowInt;
  // The edit's control id; negative: the row is shown disabled.
  int32_t editId = 0;
  // 0: none; else the check box |id| shows the sign: with a positive id ticked means negative,
  // with a negative id ticked means positive. The edit then shows the magnitude.
  int32_t signBoxId = 0;
  // Negative: the row is a check box on -check (ticked when the value is not 0); positive on a
  // double row: the edit's display precision.
  int32_t check = 0;
  void *bound = nullptr; // int32_t or double
  platform::Window *control = nullptr;
  Check16 *signBox = nullptr;
  int32_t intMin = 0, intMax = 0;
  double dblMin = 0, dblMax = 0;

  void InitInt(int32_t *variable, int32_t min, int32_t max, int32_t id);
  void InitDbl(double *variable, double min, double max, int32_t id);
  void SetSignBox(int32_t id) { signBoxId = id; }

  bool IsCheckRow() const { return check < 0; }
  // Creates the row's controls on parent (made by the dialog's constructor).
  void Create(platform::Window *parent);
  // Shows the bound value; enables the row when its edit id is positive.
  void Show();
  // Validates the typed value (the edit's own box); the variable is not written.
  bool Commit();
  // Writes the variable: 1 or 0 for a check row, the value with the sign box's sign, or the
  // value.
  void Store();
};

class AutoInputDialog : public AutoDialog {
public:
  AutoInputDialog(platform::Window *parent, const DialogInfo &info, AutoOptions &options,
                  AutoEditItem &row, const AutoLabel *texts = nullptr);
  // rows: null-terminated.
  AutoInputDialog(platform::Window *parent, const DialogInfo &info, AutoOptions &options,
                  AutoEditItem *const *rows, const AutoLabel *texts = nullptr);

protected:
  AutoInputDialog(platform::Window *parent, const DialogInfo &info, AutoOptions &options,
                  std::vector<AutoEditItem *> rows, const AutoLabel *texts);
  void SetupWindow() override;
  // The children's check, then every row validated, and only then every variable written.
  bool CanClose() override;

  std::vector<AutoEditItem *> rows_;
};

class AutoNEditDialog : public AutoInputDialog {
public:
  // rows: null-terminated, at most ten are used. Row i gets edit 1221 + i (negated when its edit
  // id was negative), label 1211 + i and check box 1231 + i; a text entry i with control id 1
  // makes row i a check row labelled by it, every other entry labels static 1211 + i. The
  // template is info's, else 1200 + rows; without help context and help text the context is
  // 7699.
  AutoNEditDialog(platform::Window *parent, const DialogInfo &info, AutoEditItem *const *rows,
                  const AutoLabel *texts = nullptr, const char *caption = nullptr);

  // The last one run ended with OK.
  static bool WasConfirmed();

protected:
  void SetupWindow() override;

private:
  static AutoOptions &SharedOptions();

  std::vector<AutoLabel> labels_;
  bool showHelp_;
};

// Control help of the generated templates: edits 6550, check boxes 6551.
extern const HelpIdPair kAutoRowsHelpTable[];
