#pragma once
// The dialog "Einträge neu anordnen:" around a reorderable list (control 1305): the model fills
// the list at set-up, "&Übernehmen" (1111) applies and refills, auto-apply (1117) tells the
// model, OK applies and closes, Cancel closes without applying.
//
//   ImageListData data(images);
//   DragListDialog(frame, &data, "Bilder ordnen:").RunModal();

#include "ui/controls/drag_list.h"
#include "ui/dialog/hdialog.h"

#include <string>

// The pop-up topic of the list, used when the caller gives no table.
extern const HelpIdPair kDragListHelpTable[];

class DragListDialog : public HDialog {
public:
  // Template 1360 with an HDragList. helpContext 0 means 7730, a null helpTable the dialog's
  // default table; a null caption keeps the template's.
  DragListDialog(platform::Window *parent, DragListData *model, const char *caption = nullptr,
                 int32_t helpContext = 0, const HelpIdPair *helpTable = nullptr);
  // Any template with a ChkDragList on control 1305 (an owner-drawn list box with strings).
  DragListDialog(platform::Window *parent, const platform::ResourceId &templateId,
                 uint32_t listFlags, DragListData *model, const char *caption = nullptr,
                 int32_t helpContext = 0, const HelpIdPair *helpTable = nullptr);

  HDragList *GetList() const { return list_; }
  DragListData *GetModel() const { return model_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;
  void SetupLayout() override;
  // Applies; always closes.
  bool CanClose() override;

private:
  void CmApply();
  void CmAutoApply();
  platform::LResult EvDragList(const platform::DragListInfo &info);

  DragListData *model_;
  HDragList *list_;
  std::string caption_;
};
