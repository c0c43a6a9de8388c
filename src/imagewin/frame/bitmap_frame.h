#pragma once
// The image window's frame: the MDI child that carries the window number of the image range, the
// icon and the state bits, with the view as its client window; and the ways an image window is
// made.

#include "app/mdi/dmdi_child.h"

#include <cstdint>
#include <optional>

struct ProjectWindowRecord;

class BitmapView;
namespace platform {
class CommandEnabler;
}

class BitmapFrame : public DMDIChild {
public:
  // --- project record (imagewin/frame/image_window_record.cpp) ---
  // The image edit, then the image-edit file name with the bound flag.
  const char *SaveData(xdfile &file) override;
  // projectName: the project file read (a moved list is looked for beside it).
  const char *LoadData(xdfile &file, const char *projectName);
  // -4 (saved with a project) also unbinds the window from its image-edit file.
  bool StateQuery(int code) override;
  // --- end of project record ---

  // A new window number from the counter (the image-window range).
  BitmapFrame(platform::MdiClient *client, BitmapView *view, int32_t *counter);
  // The given window number (restored windows).
  BitmapFrame(platform::MdiClient *client, BitmapView *view, int32_t windowId);

  BitmapView *View() const { return view_; }
  // 0 full menus, 1 reduced menus.
  int32_t menuType = 1;

  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  bool CanClose() override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // --- menu type and settings (imagewin/settings) ---
  // -1 toggles, 0 and 1 set, -2 only rebuilds; a change is written as "MenuType".
  void ApplyMenuType(int n);
  void CmMenuType();
  void CeMenuType(platform::CommandEnabler &enabler);

protected:
  void SetupWindow() override;

private:
  void Init();
  platform::LResult EvSize(const platform::Message &m);
  platform::LResult EvSaveSettings(const platform::Message &m);
  BitmapView *view_;
};

// A new image window for a data set (-1 none) or a file (null none), shown at 640 x 480 in the
// client's current layer unless hidden, with its top left corner at placement (client
// coordinates) when given; null when it cannot be made.
BitmapFrame *NewImageWindow(platform::MdiClient &client, int32_t dataSet, const char *fileName,
                            bool hidden, std::optional<platform::Point> placement = std::nullopt,
                            int32_t *counter = nullptr);

// Appends a file to the image list of the frame's view (one entry); false without a view.
bool AddFileToImageList(BitmapFrame &frame, const char *fileName);

// An image window rebuilt from its project record; null when the window could not be made.
// An error of the stored edit comes back in message, the window keeping what was read.
BitmapFrame *RestoreImageWindow(platform::MdiClient &client, const ProjectWindowRecord &record,
                                xdfile &project, const char *projectName, const char **message);
// The restore function of the window-kind table (errors go to the project reader).
DMDIChild *RestoreImageWindowRecord(platform::MdiClient &client, const ProjectWindowRecord &record,
                                    xdfile &project);

// Registers the image-window kind with the main client's kind table.
void RegisterImageWindowKind();
