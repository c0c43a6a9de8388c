#pragma once
// "Datensatzauswahl": the choice of one data set, existing or new, that an import or another
// command fills. The list offers the sets 1 ... count with their comments and new ones up to
// the list length; the check box is the caller's option (overwrite or keep the sequence).

#include "ui/dialog/hdialog.h"

#include <cstdint>

class Brelix;
class IdxListBox;

inline constexpr int kTargetDialogId = 15790;
inline constexpr int kTargetPromptId = 15791;
inline constexpr int kTargetListId = 15792;
inline constexpr int kTargetCheckId = 15793;

inline constexpr const char *kTargetDialogCaption = "Datensatzauswahl";
// Room for new data sets beyond the last in the list.
inline constexpr int kTargetDialogNewSets = 3000;

struct TargetDialogOptions {
  const char *prompt = nullptr;
  int preset = 0;                  // the index selected first
  int listLength = 0;              // existing sets plus the new ones offered
  const char *checkText = nullptr; // null: no check box
  bool checked = false;            // the check box, in and out
};

class TargetDialog : public HDialog {
public:
  TargetDialog(platform::Window *parent, const Brelix &client, TargetDialogOptions &options,
               int *result);

  IdxListBox *GetList() const { return list_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  void EvDoubleClick() { RequestClose(platform::IDOK); }

  IdxListBox *list_;
  TargetDialogOptions &options_;
  int *result_;
};

// The chosen index, or -1 when cancelled or nothing was chosen.
int RunTargetDialog(platform::Window *owner, const Brelix &client, TargetDialogOptions &options);

// Registers the template (once); answers its id.
int RegisterTargetDialogResources();
