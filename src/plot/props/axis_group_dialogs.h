#pragma once
// "Achsenverwaltung" (NewAxisDialog) creates and deletes single axes of an axis group, and new
// groups by an axis in the entry "Neue Achsengruppe"; "Kurvenzuordnung" (ZuordnDialog) assigns
// curves to axis groups and may carry a curve's colour over to the texts of those groups' axes.
// Both act on the diagram at once, each action after an undo snapshot.

#include "plot/props/prop_dialog.h"

#include <string>

class AxGrpList;
class Check16;
class CrvXList;

inline constexpr int kNewAxisHelp = 4495;
inline constexpr int kAssignHelp = 4415;

// text with the colour code of colour in front: a leading colour code ("\c" with digits, and a
// "\ " after it) is replaced, and "\ " separates the code from a text that begins with '%' or a
// digit. room bounds the result in bytes with its terminating zero (cut at a character).
std::string ColouredAxisText(const char *text, int colour, std::size_t room);

class NewAxisDialog : public DiagPropDialog {
public:
  NewAxisDialog(platform::Window *parent, DiagWindow *owner, Diagram *diagram,
                const char *caption);
  ~NewAxisDialog() override;

  // The group of the selected entry (the group count for "Neue Achsengruppe").
  int CurrentGroup() const { return group_; }
  // Direction k (0 X, 1 Y, 2 Z) in the current group.
  void CreateAxis(int kind);
  void DeleteAxis(int kind);
  // "&Ok" closes; every action stored itself.
  bool CanClose() override { return true; }
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void BindControls() override;

private:
  void UpdateButtons();

  std::string caption_;
  int group_ = 0;
  AxGrpList *list_;
};

class ZuordnDialog : public DiagPropDialog {
public:
  ZuordnDialog(platform::Window *parent, DiagWindow *owner, Diagram *diagram, int group,
               const char *caption);
  ~ZuordnDialog() override;

  // "--  &Zuordnen  ->": the selected groups become the mask of the selected curves.
  void Assign();
  // Only the notice: the assignment stored itself.
  bool CanClose() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void BindControls() override;

private:
  // Selects exactly the groups of the selected curves' masks.
  void SelectGroupsOfCurves();
  void ColourAxisTexts(int group, int colour);

  std::string caption_;
  int firstGroup_;
  bool filled_ = false;
  CrvXList *curves_;
  AxGrpList *groups_;
  Check16 *labels_, *titles_, *ordinatesOnly_;
};
