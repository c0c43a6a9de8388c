#pragma once
// The MDI child that holds one plot window: its menu with the project commands, its icon, its
// project slots (display bits; plot settings, diagrams and the plot file's name) and the
// save-settings message passed on to the plot window.

#include "app/mdi/dmdi_child.h"

#include <cstdint>

class FName;

inline constexpr int kPlotMenuId = 6800;
inline constexpr int kPlotFrameIconId = 22;
inline constexpr uint16_t kPlotFrameSaveVersion = 1; // with the second word 1: 0x10001

// What the frame needs of the plot window in its client area.
class PlotFrameView {
public:
  virtual ~PlotFrameView() = default;
  virtual platform::Window &ViewWindow() = 0;
  // Clears the plot's changed mark (the project holds it now).
  virtual void ClearChanged() = 0;
  // Five display settings in bits 0-6, read back when the window is restored.
  virtual int32_t DisplayBits() = 0;
  // The plot's records: its plot settings with the number of diagrams (kind 27728), then every
  // diagram in list order with its title (kind 12612); null or the first error.
  virtual const char *WritePlot(xdfile &file) = 0;
  // The plot file's name and the flag of its file-name entry.
  virtual const FName &PlotFile(bool &flag) = 0;
};

class PlotFrame : public DMDIChild {
public:
  // A new window number from counter (the plot range).
  PlotFrame(platform::MdiClient *client, std::string_view title, PlotFrameView &view,
            int32_t *counter);
  // The given window number (windows restored from a project).
  PlotFrame(platform::MdiClient *client, std::string_view title, PlotFrameView &view,
            int32_t windowId);

  PlotFrameView &View() { return view_; }

  bool StateQuery(int code) override;
  void GetSaveInfo(uint16_t *version, int32_t *extra, int capacity) override;
  const char *SaveData(xdfile &file) override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  void SetupMenu();
  platform::LResult EvSaveSettings(platform::WParam, platform::LParam);

  PlotFrameView &view_;
};
