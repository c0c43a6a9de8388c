#pragma once
// The optional parts of a grid: column header (GTitle), row header (GVerticalBar), scroll bars
// (GScroll) and the frame (GFrame). They are windows of the grid's parent (siblings of the
// grid, id -1), read the grid's geometry, colours and font, and turn mouse actions into grid
// operations; the grid owns the state.

#include "platform/controls/range_controls.h"
#include "platform/dc.h"
#include "platform/window.h"

#include <string>

class TGrid;

// Cursor resources of the header drags: column width and row height.
inline constexpr int kColumnSizeCursor = 400;
inline constexpr int kRowSizeCursor = 416;

// One raised frame of rings rings inside (left, top, right, bottom).
void Draw3DFrame(platform::DeviceContext &dc, int left, int top, int right, int bottom, int rings,
                 platform::Colour light, platform::Colour dark);

class GTitle : public platform::Window {
public:
  explicit GTitle(TGrid *grid);
  int PreferredHeight();
  // Column whose right border lies within 3 pixels of x, else 0 (always 0 without dragging).
  int BorderAt(int x);
  void DrawTitle(platform::DeviceContext &dc, int x, int width, const std::string &text,
                 unsigned alignment);
  int DragColumn() const { return dragColumn; }
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void Paint(platform::DeviceContext &dc, const platform::Rect &rect);
  TGrid *grid;
  int dragColumn = 0;
};

class GVerticalBar : public platform::Window {
public:
  explicit GVerticalBar(TGrid *grid);
  int PreferredWidth();
  // Visible row whose bottom border lies within 3 pixels of y, else -1.
  int BorderAt(int y);
  void DrawRowTitle(int k);
  void DrawMarker(int k);
  void SetNumbered(bool on) { numbered = on; }
  bool Numbered() const { return numbered; }
  void SetTitleChars(int n) { titleChars = n; }
  int TitleChars() const { return titleChars; }
  int DragRow() const { return dragRow; }
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void Paint(platform::DeviceContext &dc, const platform::Rect &rect);
  platform::Rect TitleCell(int k) const;
  void DrawRowTitleIn(platform::DeviceContext &dc, int k);
  void DrawMarkerIn(platform::DeviceContext &dc, int k);
  void ToGrid(const platform::Message &m, uint32_t msg);
  TGrid *grid;
  bool numbered = true;
  int titleChars = 4;
  int dragRow = -1;
};

class GScroll : public platform::ScrollBar {
public:
  GScroll(TGrid *grid, bool horizontal);
  // Position and range in grid units (rows or pixels); the window keeps 0 .. 32767 at most.
  void SetPosition(int position);
  void SetMaximum(int maximum);
  int Maximum() const { return maximum; }
  // A thumb position of the window in grid units.
  int MapThumb(int thumb) const;
  // One scroll request (SB_...) as the grid carries it out.
  void Scroll(int code, int thumb);
  bool Horizontal() const { return horizontal; }
  int lineStep = 1;
  int page = 1;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  TGrid *grid;
  bool horizontal;
  int maximum = 100;
};

class GFrame : public platform::Window {
public:
  explicit GFrame(TGrid *grid);
  void DrawCorner(platform::DeviceContext &dc, const platform::Rect &rect);
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  void Paint(platform::DeviceContext &dc, const platform::Rect &rect);
  TGrid *grid;
};
