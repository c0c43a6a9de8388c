// How a fit window gets, changes and loses its model: the model choice, the function editor on
// the model's formula, and the frame reset that follows a new model.

#include "fit/dialogs/fit_modl_dialog.h"
#include "fit/dialogs/user_func_dialog.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "fit/window/fit_frame.h"

#include "base/text/any_error.h"
#include "ui/progress/msg_box.h"

#include <string>

using namespace platform;

namespace {
const char kSaveBeforeChoice[] = "Neues Fit-Modell wählen: aktuelles Modell speichern?";
const char kChoiceError[] = "Fehler bei der Fitmodellauswahl!";

// The editor on the model's function; after OK the model changed and the parameter dialog
// opens. False when the editor was cancelled.
bool EditModelFunction(FitFrame &frame) {
  FitModel *model = frame.Model();
  if (!model || UserFuncDialog(&frame, model->Function()).RunModal() != IDOK)
    return false;
  frame.MarkModelChanged();
  frame.ModelChanged();
  if (!frame.ParameterDialogOpen())
    frame.OpenParameterDialog(true, false);
  return true;
}
} // namespace

bool FitFrame::ChooseModel(bool editFunction) {
  try {
    if (model_ && (GetState() & Modified)) {
      const int answer = MsgBoxCentered(this, kSaveBeforeChoice, GetCaption().c_str(),
                                        MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL || (answer == IDYES && !SaveFit(false, 0, true)))
        return false;
    }
    std::unique_ptr<FitModel> chosen = AskNewFitModel(this, model_ ? model_->ModelId() : 0);
    if (!chosen)
      return false;
    const bool keepName = CommentFollowsModel(comment_, model_.get());
    CloseParameterDialog();
    model_ = std::move(chosen);
    ResetForModel(true);
    if (keepName)
      comment_[0] = '\0'; // SetComment puts in the new model's name
    SetComment(nullptr);
    if (editFunction || model_->ModelId() == kUserFitModelId)
      EditModelFunction(*this);
    return true;
  } catch (const AnyError &e) {
    MsgBoxCentered(this, e.GetText(), kChoiceError, MB_OK | MB_ICONERROR);
  } catch (const std::exception &) {
    MsgBoxCentered(this, "Ursache unklar", kChoiceError, MB_OK | MB_ICONERROR);
  }
  return false;
}

bool FitFrame::EditFitFunction() {
  if (!model_)
    return ChooseModel(true);
  return EditModelFunction(*this);
}

void FitFrame::ClearModel() {
  CloseParameterDialog();
  model_.reset();
}
