/*
 * Builds a new diagram from the chosen type and form, or takes one from a template, and passes it
 * to the caller through *result_. Both ways end in CanClose: loading a template fills *result_ and
 * then posts IDOK, while a plain OK finds it null and creates the diagram from the profile
 * settings. The dialog does not free the finished diagram when it is destroyed, so it belongs to
 * the caller.
 */
#include "plot/props/diag_style_dialog.h"

#include "diagram/diagram.h"
#include "platform/response_table.h"
#include "plot/props/new_diagram.h"
#include "plot/props/res/diag_style_resources.h"
#include "plot/settings/plot_profile.h"
#include "ui/controls/bit_check.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"

#include <memory>

using namespace platform;

DiagStyleDialog::DiagStyleDialog(Window *parent, Diagram **result, int *type, int16_t *contour)
    : HDialog(parent, DialogInfo{kDiagStyleHelp, RegisterDiagStyleResources()}), result_(result),
      type_(type), contour_(contour) {
  typeGroup_ = new RadioGroup(this, kDiagStyleTypeGroupId, 3, true);
  formGroup_ = new RadioGroup(this, kDiagStyleFormGroupId, 2, false);
  if (contour_) {
    contourCheck_ = new V16Check(this, kDiagStyleContourId, contour_);
    // Contour lines belong to the top view only.
    typeGroup_->AddDependentId(kDiagStyleContourId, 2, 0);
  }
}

DiagStyleDialog::~DiagStyleDialog() = default;

std::optional<LResult> DiagStyleDialog::Respond(const Message &m) {
  static const ResponseTable<DiagStyleDialog> table{
      OnCommand(kDiagStyleLoadId, &DiagStyleDialog::CmLoadTemplate),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

void DiagStyleDialog::SetupWindow() {
  HDialog::SetupWindow();
  formGroup_->Select(NewDiagramStandard, false);
  const int initial = type_ ? *type_ : Diag2D;
  typeGroup_->Select(initial == Diag3D ? 1 : initial == DiagTopView ? 2 : 0, true);
}

void DiagStyleDialog::CmLoadTemplate() {
  std::unique_ptr<Diagram> d = AskDiagramTemplate(this, nullptr, -1);
  if (!d)
    return;
  // Frees a diagram already held there; deleting null does nothing.
  delete *result_;
  *result_ = d.release();
  // Posted rather than called, so this handler returns before the dialog closes.
  PostMessage(WM_COMMAND, IDOK, 0);
}

bool DiagStyleDialog::CanClose() {
  // A loaded template is taken as it is, and neither the type nor the contour flag is written
  // back.
  if (*result_)
    return true;
  const int choice = typeGroup_->Selected();
  // Any selection other than 1 or 2 counts as 2-D.
  const int type = choice == 1 ? Diag3D : choice == 2 ? DiagTopView : Diag2D;
  if (type_)
    *type_ = type;
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, DiagramProfileSection(type)));
  if (!key)
    key = std::make_unique<SettingsKey>(platform::kSettingsRoot, DiagramProfileSection(type), true);
  *result_ = NewDiagramFromProfile(
      type, formGroup_->Selected() == 1 ? NewDiagramSimple : NewDiagramStandard,
      key->IsOpen() ? key.get() : nullptr);
  if (contourCheck_)
    contourCheck_->Store();
  return true;
}
