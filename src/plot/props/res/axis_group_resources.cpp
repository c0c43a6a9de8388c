/*
 * Lays out two dialogs as control tables, one to add and delete axes and one to assign curves to
 * axis groups, and registers them as templates. Each table row gives a control's kind, id, text,
 * rectangle in dialog units and style. The Register functions hand their table over on the first
 * call and return the template id on every call, so repeated calls add no second copy.
 */
#include "plot/props/res/axis_group_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "plot/props/res/prop_resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

using propres::kButton;
using propres::kCheck;
using propres::kDefButton;
using propres::kList;
// LBS_EXTENDEDSEL lets Shift and Ctrl select several rows; both lists of the assignment use it,
// since several curves can go to several groups in one step.
constexpr std::uint32_t kMultiList = kList | LBS_EXTENDEDSEL;
constexpr ControlKind kBtn = ControlKind::Button;
constexpr ControlKind kStatic = ControlKind::Static;

// Delete and create buttons run X, Y, Z from their first id, so the difference gives the axis:
// 1559 - 1558 = 1 is Y. Keep this order if rows move.
const ControlSpec kNewAxisControls[] = {
    {kBtn, kNewAxisDeleteFirstId, "X-Achse löschen >", DluRect(7, 10, 78, 14), kButton},
    {kBtn, kNewAxisDeleteFirstId + 1, "Y-Achse löschen >", DluRect(7, 30, 78, 14), kButton},
    {kBtn, kNewAxisDeleteFirstId + 2, "Z-Achse löschen >", DluRect(7, 50, 78, 14), kButton},
    {ControlKind::ListBox, kNewAxisGroupListId, "", DluRect(91, 7, 89, 66), kList},
    {kBtn, kNewAxisCreateFirstId, "<  Neue  &X-Achse ", DluRect(186, 10, 78, 14), kButton},
    {kBtn, kNewAxisCreateFirstId + 1, "<  Neue  &Y-Achse ", DluRect(186, 30, 78, 14), kButton},
    {kBtn, kNewAxisCreateFirstId + 2, "<  Neue  &Z-Achse ", DluRect(186, 50, 78, 14), kButton},
    {kBtn, IDOK, "&Ok", DluRect(91, 81, 43, 14), kDefButton},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(137, 81, 43, 14), kButton},
};

// Row order is also the Tab order: curve list, assign button, options, group list, then the
// closing buttons.
const ControlSpec kAssignControls[] = {
    {ControlKind::ListBox, kAssignCurveListId, "", DluRect(7, 7, 120, 104), kMultiList},
    {kStatic, -1, "Kurven einer\noder mehreren Achsengruppen zuordnen:", DluRect(132, 8, 64, 34),
     SS_CENTER},
    {kBtn, kAssignButtonId, "--  &Zuordnen  ->", DluRect(132, 44, 64, 14), kButton},
    {kStatic, -1, "Kurvenfarbe mit- übertragen auf:", DluRect(132, 64, 64, 18), 0},
    {kBtn, kAssignLabelsId, "&Achsenlabels", DluRect(134, 84, 62, 10), kCheck},
    {kBtn, kAssignTitlesId, "A&chsentext", DluRect(134, 95, 62, 10), kCheck},
    {kBtn, kAssignOrdinatesOnlyId, "&nur Ordinaten", DluRect(134, 106, 62, 10), kCheck},
    {ControlKind::ListBox, kAssignGroupListId, "", DluRect(201, 7, 119, 104), kMultiList},
    {kBtn, IDOK, "&Schließen", DluRect(160, 117, 52, 14), kDefButton},
    {kBtn, kCmdApply, "&Übernehmen", DluRect(214, 117, 52, 14), kButton},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(268, 117, 52, 14), kButton},
};

} // namespace

int RegisterNewAxisResources() {
  // A local static is initialised once, even when threads race; if the lambda throws, the next
  // call tries again.
  static const bool done = [] {
    propres::AddTemplate(kNewAxisTemplateId, "Achsenverwaltung", {271, 101}, kNewAxisControls);
    return true;
  }();
  (void)done;
  return kNewAxisTemplateId;
}

int RegisterAssignResources() {
  static const bool done = [] {
    propres::AddTemplate(kAssignTemplateId, "Kurvenzuordnung", {327, 137}, kAssignControls);
    return true;
  }();
  (void)done;
  return kAssignTemplateId;
}
