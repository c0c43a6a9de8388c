/*
 * Lets the user pick an entry from the model catalogue and turns the pick into a ready model.
 * AskNewFitModel passes the current model's id in an int that the dialog holds by reference; after
 * OK the same int holds a catalogue index, which is looked up and built into a FitModel. The list
 * shows the user-defined entry first wherever the catalogue holds it, so rows and indexes are
 * converted in both directions.
 */
#include "fit/dialogs/fit_modl_dialog.h"

#include "fit/dialogs/res/fit_dialog_resources.h"
#include "fit/models/fit_model.h"
#include "fit/models/fit_model_catalogue.h"
#include "ui/controls/idx_list.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/help/help.h"

#include <cstring>

using namespace platform;

namespace {

int CatalogueSize() {
  int n = 0;
  for (const FitModelDef *const *e = FitModelCatalogue::List(); *e; ++e)
    ++n;
  return n;
}

const FitModelDef *EntryAt(int index) {
  return index >= 0 && index < CatalogueSize() ? FitModelCatalogue::List()[index] : nullptr;
}

// The formula shown for an entry: the user's notation, else the command language's.
const char *ShownFormula(const FitModelDef *e) {
  if (!e)
    return "";
  return e->formula ? e->formula : e->formula2 ? e->formula2 : "";
}

} // namespace

FitModlDialog::FitModlDialog(Window *parent, int32_t &value)
    : HDialog(parent, DialogInfo{kFitModlHelp, RegisterFitModlResources()}), value_(value),
      list_(new HListBox(this, kFitModlListId)) {
  const FitModelDef *const *list = FitModelCatalogue::List();
  for (int i = 0; list[i]; ++i)
    if (list[i]->id == kUserFitModelId)
      userRow_ = i;
}

// Entries before the user-defined one move down a row to make room for it, later ones keep their
// number. With userRow_ 3, indexes 0, 1, 2, 3, 4 become rows 1, 2, 3, 0, 4; CatalogueIndexOf must
// stay the exact inverse.
int FitModlDialog::RowOf(int index) const {
  if (userRow_ < 0)
    return index;
  if (index == userRow_)
    return 0;
  return index < userRow_ ? index + 1 : index;
}

int FitModlDialog::CatalogueIndexOf(int row) const {
  if (userRow_ < 0)
    return row;
  if (row == 0)
    return userRow_;
  return row - 1 < userRow_ ? row - 1 : row;
}

void FitModlDialog::SetupWindow() {
  HDialog::SetupWindow();
  const FitModelDef *const *list = FitModelCatalogue::List();
  // Preselected when no entry has the id in value_. That id must be compared before EvSelChange
  // below overwrites it with an index.
  int selected = userRow_ >= 0 ? userRow_ : 0;
  for (int i = 0; list[i]; ++i) {
    list_->InsertString(list[i]->name, i == userRow_ ? 0 : -1);
    if (list[i]->id == value_)
      selected = i;
  }
  list_->SetSelIndex(RowOf(selected));
  // Selecting from code sends no LBN_SELCHANGE, so formula, help topic and value_ are filled by
  // this call.
  EvSelChange();
}

void FitModlDialog::EvSelChange() {
  const int row = list_->GetSelIndex();
  if (row < 0)
    return;
  const int index = CatalogueIndexOf(row);
  const FitModelDef *e = EntryAt(index);
  if (Window *text = GetControl(kFitModlFormulaId))
    text->SetCaption(ShownFormula(e));
  help_ = e ? e->help : 0;
  value_ = index;
}

void FitModlDialog::EvDoubleClick() {
  EvSelChange();
  RequestClose(IDOK);
}

void FitModlDialog::CmHelpDetails() { ShowHelpContext(this, help_); }

std::optional<LResult> FitModlDialog::Respond(const Message &m) {
  static const ResponseTable<FitModlDialog> table{
      OnNotify(kFitModlListId, LBN_SELCHANGE, &FitModlDialog::EvSelChange),
      OnNotify(kFitModlListId, LBN_DBLCLK, &FitModlDialog::EvDoubleClick),
      OnCommand(kCmdHelp, &FitModlDialog::CmHelpDetails),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

std::unique_ptr<FitModel> AskNewFitModel(Window *parent, int16_t currentId) {
  int32_t value = currentId;
  if (FitModlDialog(parent, value).RunModal() != IDOK)
    return nullptr;
  const FitModelDef *e = EntryAt(value);
  if (!e)
    return nullptr;
  auto model = std::make_unique<FitModel>(e);
  // A true result means that an order has to be asked for; the defaults are then loaded again for
  // the order given.
  while (model->LoadDefaults()) {
    int32_t order = model->ParameterCount();
    if (IntScrollDialog(parent, e->name, e->countLabel, order, e->countMin, e->countMax)
            .RunModal() != IDOK)
      return nullptr;
    model->SetOrder(order);
  }
  return model;
}

bool CommentFollowsModel(const char *comment, const FitModel *old) {
  if (!comment || !*comment)
    return true;
  return old && old->Entry() && std::strcmp(comment, old->Entry()->name) == 0;
}
