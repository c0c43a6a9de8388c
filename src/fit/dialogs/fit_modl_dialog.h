#pragma once
// "Fitmodell auswählen": the catalogue of built-in models with the user-defined function at the
// top, the formula of the selected model and its help topic; and the steps of a model choice
// that need no fit window: the dialog, the new model and the question for its order.

#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <memory>

class FitModel;
class HListBox;
struct FitModelDef;

class FitModlDialog : public HDialog {
public:
  // value: in the id of the current model (0 none), out the catalogue index chosen.
  FitModlDialog(platform::Window *parent, int32_t &value);

  // The list row of a catalogue index and back (the user-defined entry stands first).
  int RowOf(int catalogueIndex) const;
  int CatalogueIndexOf(int row) const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void EvSelChange();
  void EvDoubleClick();
  void CmHelpDetails();

  int32_t &value_;
  HListBox *list_;
  int userRow_ = -1; // catalogue index of the user-defined entry, -1 when there is none
  int32_t help_ = 0;
};

// Runs the model choice for a window whose model has currentId (0 none): the dialog, then a
// model of the chosen entry with its defaults, asking for the order of models that have one.
// Null when the person cancelled either question.
std::unique_ptr<FitModel> AskNewFitModel(platform::Window *parent, int16_t currentId);

// The comment follows the model's name when it is empty or still the old model's name.
bool CommentFollowsModel(const char *comment, const FitModel *old);
