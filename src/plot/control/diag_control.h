#pragma once
// Diagrams inside a dialog: a drawing-layer window at the place of a template control, with a
// diagram list of its own. Previews of data sets, diagrams loaded from a plot file, one current
// diagram among several, rubber-band zoom, double click to make a diagram current and rescale
// it, a context menu with copy and direct help, Ctrl+C and a limit of drawn points per curve.

#include "diagram/list/diagram_list.h"
#include "plot/draw/diag_window.h"

#include <cstdint>
#include <string>
#include <vector>

class CurveLayoutX;
class d2DSet;
class xdfile;
namespace platform {
class Menu;
}

inline constexpr int kCmCopyElement = 6672;
inline constexpr int kCmDirectHelp = 6682;

class DiagControl : public DiagWindow {
public:
  // Attached to the dialog's template control controlId: the control takes its place.
  DiagControl(platform::Window *dialog, int controlId);
  ~DiagControl() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // The drawing defaults with a base text height of 18 pt.
  void LoadDefaults() override;

  // Adds diagram (owned from then on) at position (negative: the end) with kind and a title of
  // at most 80 characters; undo is off for it and the control's point limit applies. The
  // position, -1 without a diagram.
  int AddDiagram(Diagram *diagram, int kind, const char *title, int position);
  // Makes diagram index current; false for an index outside the list.
  bool SetCurrentDiagram(int index, bool fullRepaint);
  // The index of the first diagram whose area holds the device point; skip -1 tries the
  // current one first, another non-zero skip passes it over. -1 for none.
  int DiagramAt(platform::Point device, int skip);
  // Deletes every diagram.
  void Clear();
  // Reads count diagrams from consecutive diagram entries from first on and appends them; the
  // error text of a failed read (the diagrams read before it stay), null on success.
  const char *LoadDiagrams(xdfile &file, int first, int count);
  // A preview diagram of the data set (2-D or 3-D by the arrays' shapes) as diagram 1 of the
  // control; null when the set has nothing to show.
  Diagram *PreviewDataSet(d2DSet &set, const CurveLayoutX *layout, const char *title);
  // Aspect mode 0-3 of the page; repaints when it changed.
  void SetPageMode(int mode);
  // Points drawn per curve at most (0 all), for every diagram.
  void SetMaxPoints(int32_t n);
  int32_t MaxPoints() const { return maxPoints_; }
  // Appends the copy item of the marked element (with a separator first when asked); false
  // when nothing is marked.
  bool AppendCopyItem(platform::Menu &menu, bool separator);
  // WM_HELP to the dialog for this control.
  void DirectHelp();
  // Bit 1: stops a drag in progress; bit 2: removes the mark. True when something stopped.
  bool CancelMouseAction(int what);

  DiagramList &Diagrams() { return diagrams_; }
  const DiagramList &Diagrams() const { return diagrams_; }
  // 0 all drawn; > 0 all but the current as numbered placeholders; < 0 all as placeholders.
  void SetLabelMode(int32_t mode) { labelMode_ = mode; }
  int32_t LabelMode() const { return labelMode_; }
  void SetCurveFlag(bool on) { curveFlag_ = on; }
  // On screen the page is zoomed so that the current diagram fills it.
  void SetZoomToCurrent(bool on) { zoomToCurrent_ = on; }
  bool ZoomToCurrent() const { return zoomToCurrent_; }
  // Whether the next screen paint draws only the current diagram.
  bool CurrentOnly() const { return currentOnly_; }
  // Screen passes so far, and which diagrams (1-based) the last one drew as placeholders.
  int ScreenPasses() const { return screenPasses_; }
  const std::vector<int> &LastPlaceholders() const { return placeholders_; }

  // One paint pass of the diagrams on dc over rect (screen, printer or metafile); the caption
  // and text of the drawing errors to show, empty when there were none. The errors' severity.
  int PaintDiagrams(platform::DeviceContext &dc, const platform::Rect &rect, bool screen,
                    std::string *errorCaption, std::string *errorText);

protected:
  void SetupWindow() override;
  bool HitElement(platform::Point logical, ElementHit &hit) override;
  void OnMouseMove(unsigned flags, platform::Point p) override;
  void OnButtonUp(unsigned flags, platform::Point p) override;

private:
  platform::LResult EvPaint(const platform::Message &m);
  platform::LResult EvLButtonDblClk(const platform::Message &m);
  platform::LResult EvContextMenu(const platform::Message &m);
  platform::LResult EvKeyDown(const platform::Message &m);
  void CmCopyElement();
  void Repaint(bool erase);
  void SyncCurrent();
  // The marked element, else the current diagram, onto the clipboard; null or the message.
  const char *CopyMarked();
  void ZoomToRectangle(unsigned keyFlags);

  int controlId_;
  DiagramList diagrams_;
  int32_t labelMode_ = 0;
  bool curveFlag_ = false;
  bool zoomToCurrent_ = false;
  bool currentOnly_ = false;
  int32_t maxPoints_ = 0;
  bool painting_ = false;
  bool errorReported_ = false;
  int32_t background_ = 0;
  int screenPasses_ = 0;
  std::vector<int> placeholders_;
};
