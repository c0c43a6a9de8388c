#pragma once
// Controls with a position in a range: scroll bar, track bar, up-down and progress bar.
//
// Scroll bars and track bars tell their parent with WM_HSCROLL / WM_VSCROLL
// (code | position << 16, the control's handle): SB_LINEUP/DOWN, SB_PAGEUP/DOWN, SB_THUMBTRACK,
// SB_THUMBPOSITION, then SB_ENDSCROLL. A scroll bar does not move by itself: its owner sets the
// position (as on the window system); a track bar moves and then reports.
// An up-down control asks UDN_DELTAPOS (WM_NOTIFY, refusable), moves, sets its buddy's text with
// UDS_SETBUDDYINT and reports WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION.
// A progress bar keeps a position clamped to its range.

#include "platform/controls/control.h"

namespace platform {

class ScrollBar : public Control {
public:
  ScrollBar(Window *parent, int id);
  ScrollBar(Window *parent, int id, const Rect &rect, std::uint32_t style);
  bool IsVertical() const { return (GetStyle() & SBS_VERT) != 0; }
  void SetRange(int min, int max);
  void GetRange(int &min, int &max) const;
  int SetPosition(int pos); // the previous position
  int GetPosition() const { return pos_; }
  void SetPageSize(int page);
  // As if the user pressed an arrow or the track (SB_LINEUP ... SB_PAGEDOWN): the parent is told.
  void UserScroll(int code);
  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  friend class ScrollBarPeer;
  int min_ = 0, max_ = 100, pos_ = 0, page_ = 0;
};

class TrackBar : public Control {
public:
  TrackBar(Window *parent, int id);
  TrackBar(Window *parent, int id, const Rect &rect, std::uint32_t style);
  bool IsVertical() const { return (GetStyle() & TBS_VERT) != 0; }
  void SetRange(int min, int max);
  int GetRangeMin() const { return min_; }
  int GetRangeMax() const { return max_; }
  void SetPosition(int pos);
  int GetPosition() const { return pos_; }
  void SetTicFreq(int freq);
  void SetPageSize(int page);
  void SetLineSize(int line);
  // As if the user moved the thumb (SB_LINE..., SB_PAGE..., or SB_THUMBPOSITION to pos).
  void UserMove(int code, int pos = 0);
  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  friend class TrackBarPeer;
  int min_ = 0, max_ = 100, pos_ = 0, freq_ = 1, page_ = 10, line_ = 1;
};

class UpDown : public Control {
public:
  UpDown(Window *parent, int id);
  UpDown(Window *parent, int id, const Rect &rect, std::uint32_t style);
  void SetRange(int min, int max); // min may be above max: up then counts down
  void GetRange(int &min, int &max) const;
  int SetPosition(int pos);
  int GetPosition() const { return pos_; }
  void SetBuddy(Window *buddy);
  Window *GetBuddy() const { return Window::FromHandle(buddy_); }
  // As if the user clicked the arrow (+1 up, -1 down).
  void Step(int delta);
  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  void SetupWindow() override;

private:
  void ShowInBuddy();
  int min_ = 0, max_ = 100, pos_ = 0;
  Handle buddy_ = 0;
};

class ProgressBar : public Control {
public:
  ProgressBar(Window *parent, int id);
  ProgressBar(Window *parent, int id, const Rect &rect, std::uint32_t style);
  // A range whose top is not above min becomes min .. min + 1.
  void SetRange(int min, int max);
  int GetRangeMin() const { return min_; }
  int GetRangeMax() const { return max_; }
  int SetPosition(int pos); // clamped; the previous position
  int GetPosition() const { return pos_; }
  int SetStep(int step);
  int StepIt();
  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;

private:
  void Apply();
  int min_ = 0, max_ = 100, pos_ = 0, step_ = 10;
};

} // namespace platform
