/*
 * Puts a scroll bar, a track bar, an up-down and a progress bar on Qt widgets. The control objects
 * hold range and position in their own fields, so the setters work before a window exists; for all
 * but the up-down, the peer's widget is filled from those fields when it is made and again after
 * changes. User input runs the other way: a Qt signal becomes an SB_ or TB_ code and goes to the
 * parent as WM_HSCROLL or WM_VSCROLL. The controls differ in who moves the value: the scroll bar
 * waits for its owner, the track bar moves at once, and the up-down asks its parent first.
 */
#include "platform/controls/range_controls.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace platform {

using detail::Runtime;

namespace {

// WM_HSCROLL / WM_VSCROLL to the parent.
void TellScroll(Control &c, bool vertical, int code, int pos) {
  // The code goes in the low word and the position in the high word, so only 16 bits of the
  // position arrive: 70000 is received as 4464. A control without a parent sends nothing.
  if (Window *p = c.GetParent())
    p->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL,
                   MakeWParam(static_cast<unsigned>(code), static_cast<unsigned>(pos)),
                   static_cast<LParam>(c.GetHandle()));
}

// Maps a Qt slider action to its scroll code. The same codes serve both directions, since the
// horizontal names (SB_LINELEFT and so on) have the same values. No match gives -1 and not 0,
// because SB_LINEUP is 0.
int ScrollCode(int action) {
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub:
    return SB_LINEUP;
  case QAbstractSlider::SliderSingleStepAdd:
    return SB_LINEDOWN;
  case QAbstractSlider::SliderPageStepSub:
    return SB_PAGEUP;
  case QAbstractSlider::SliderPageStepAdd:
    return SB_PAGEDOWN;
  case QAbstractSlider::SliderToMinimum:
    return SB_TOP;
  case QAbstractSlider::SliderToMaximum:
    return SB_BOTTOM;
  case QAbstractSlider::SliderMove:
    return SB_THUMBTRACK;
  default:
    return -1;
  }
}

} // namespace

// ---- Scroll bar ----

class ScrollBarPeer : public detail::ControlPeer {
public:
  // The base is constructed before bar_, so Widget() already returns the new QScrollBar when the
  // cast runs.
  ScrollBarPeer(ScrollBar &owner, QWidget *parent)
      : ControlPeer(owner,
                    new QScrollBar(owner.IsVertical() ? Qt::Vertical : Qt::Horizontal, parent)),
        bar_(static_cast<QScrollBar *>(Widget())) {
    bar_->setFocusPolicy((owner.GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    Apply(owner);
    // The owner moves the bar: what the user asked for is reported, the bar stays.
    QObject::connect(bar_, &QAbstractSlider::actionTriggered, bar_, [this](int action) {
      const int code = ScrollCode(action);
      if (code < 0)
        return;
      // The dragged position has to be read before the next line puts the slider back. Qt takes
      // the new value from the slider position once this signal returns, so resetting it here
      // cancels the move. The reset also comes before the parent is told, so that a SetPosition
      // made in answer is not overwritten.
      const int pos = bar_->sliderPosition();
      bar_->setSliderPosition(bar_->value());
      WithControl([code, pos](Control &c) {
        auto &s = static_cast<ScrollBar &>(c);
        // Only a drag carries the position asked for. Line and page codes carry the stored
        // position, from which the owner works out the new one.
        TellScroll(s, s.IsVertical(), code, code == SB_THUMBTRACK ? pos : s.GetPosition());
      });
    });
    // Letting go of the thumb sends two messages in order: the final position, then the end of the
    // scroll.
    QObject::connect(bar_, &QAbstractSlider::sliderReleased, bar_, [this] {
      const int pos = bar_->sliderPosition();
      WithControl([pos](Control &c) {
        auto &s = static_cast<ScrollBar &>(c);
        TellScroll(s, s.IsVertical(), SB_THUMBPOSITION, pos);
        TellScroll(s, s.IsVertical(), SB_ENDSCROLL, 0);
      });
    });
  }
  // Qt's maximum is the last position at which a page can start, while max_ is the last unit of
  // the range. With 0 to 100 and a page of 10 the bar runs to 100 - 9 = 91; with a page of 0 or 1
  // it runs to 100. A page larger than the range leaves the bar only min_. The range is set before
  // the value because Qt clamps a value to the range in force.
  void Apply(const ScrollBar &s) {
    const QSignalBlocker block(bar_);
    bar_->setRange(s.min_, std::max(s.min_, s.max_ - std::max(s.page_ - 1, 0)));
    bar_->setPageStep(std::max(s.page_, 1));
    bar_->setValue(s.pos_);
  }
  void SetText(const QString &) override {}
  QString Text() const override { return {}; }

private:
  QScrollBar *bar_;
};

ScrollBar::ScrollBar(Window *parent, int id) : Control(parent, id, ControlKind::ScrollBar) {}
ScrollBar::ScrollBar(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::ScrollBar, "", rect, style) {}

std::unique_ptr<WindowPeer> ScrollBar::MakePeer() {
  return std::make_unique<ScrollBarPeer>(*this, detail::ParentWidgetOf(*this));
}

// A maximum below the minimum is raised to it, which also gives std::clamp the ordered bounds it
// requires: SetRange(10, 5) leaves 10 to 10 and position 10. Without a peer only the fields
// change, and the peer's constructor applies them later.
void ScrollBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  pos_ = std::clamp(pos_, min_, max_);
  if (auto *p = static_cast<ScrollBarPeer *>(GetPeer()))
    p->Apply(*this);
}

void ScrollBar::GetRange(int &min, int &max) const {
  min = min_;
  max = max_;
}

// Returns the position before the change, which is also the answer to SBM_SETPOS. The parent is
// not told.
int ScrollBar::SetPosition(int pos) {
  const int old = pos_;
  pos_ = std::clamp(pos, min_, max_);
  if (auto *p = static_cast<ScrollBarPeer *>(GetPeer()))
    p->Apply(*this);
  return old;
}

void ScrollBar::SetPageSize(int page) {
  page_ = std::max(page, 0);
  if (auto *p = static_cast<ScrollBarPeer *>(GetPeer()))
    p->Apply(*this);
}

// Sends what a user's scroll would send, without moving the bar. The parent may destroy the
// control while handling the first message, so the control is looked up again by its handle before
// the second one.
void ScrollBar::UserScroll(int code) {
  const Handle h = GetHandle();
  TellScroll(*this, IsVertical(), code, pos_);
  if (auto *s = dynamic_cast<ScrollBar *>(FromHandle(h)))
    TellScroll(*s, s->IsVertical(), SB_ENDSCROLL, 0);
}

std::optional<LResult> ScrollBar::Respond(const Message &m) {
  switch (m.msg) {
  case SBM_SETPOS:
    return SetPosition(static_cast<int>(m.wParam));
  case SBM_GETPOS:
    return pos_;
  case SBM_SETRANGE:
    SetRange(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    return 1;
  // Either pointer may be null, and that limit is then left out.
  case SBM_GETRANGE:
    if (m.wParam)
      *reinterpret_cast<int *>(m.wParam) = min_;
    if (m.lParam)
      *reinterpret_cast<int *>(m.lParam) = max_;
    return 1;
  default:
    return Control::Respond(m);
  }
}

// ---- Track bar ----

class TrackBarPeer : public detail::ControlPeer {
public:
  TrackBarPeer(TrackBar &owner, QWidget *parent)
      : ControlPeer(owner, new QSlider(owner.IsVertical() ? Qt::Vertical : Qt::Horizontal, parent)),
        slider_(static_cast<QSlider *>(Widget())) {
    // Without WS_TABSTOP the slider still takes the focus on a click, unlike the scroll bar.
    slider_->setFocusPolicy((owner.GetStyle() & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (!(owner.GetStyle() & TBS_NOTICKS))
      slider_->setTickPosition(owner.IsVertical() ? QSlider::TicksRight : QSlider::TicksBelow);
    Apply(owner);
    QObject::connect(slider_, &QAbstractSlider::actionTriggered, slider_, [this](int action) {
      const int code = ScrollCode(action);
      if (code < 0)
        return;
      // actionTriggered comes before the value moves: report once it has.
      pendingCode_ = code;
    });
    // A page down from 20 with a page size of 10 first stores SB_PAGEDOWN, then arrives here with
    // 30; the parent gets SB_PAGEDOWN with 30 and then TB_ENDTRACK. With no stored code the change
    // counts as a drag, whose TB_ENDTRACK waits for the release.
    QObject::connect(slider_, &QAbstractSlider::valueChanged, slider_, [this](int value) {
      const int code = pendingCode_ < 0 ? SB_THUMBTRACK : pendingCode_;
      pendingCode_ = -1;
      WithControl([code, value](Control &c) {
        auto &t = static_cast<TrackBar &>(c);
        // Stored before the parent is told, so that a TBM_GETPOS sent from its handler gets the
        // new value.
        t.pos_ = value;
        TellScroll(t, t.IsVertical(), code, value);
        if (code != SB_THUMBTRACK)
          TellScroll(t, t.IsVertical(), TB_ENDTRACK, value);
      });
    });
    QObject::connect(slider_, &QAbstractSlider::sliderReleased, slider_, [this] {
      const int value = slider_->value();
      WithControl([value](Control &c) {
        auto &t = static_cast<TrackBar &>(c);
        TellScroll(t, t.IsVertical(), SB_THUMBPOSITION, value);
        TellScroll(t, t.IsVertical(), TB_ENDTRACK, value);
      });
    });
  }
  // Signals are blocked because valueChanged would otherwise report the program's own changes to
  // the parent as user moves. Tick interval, page and line are raised to at least 1 for the widget
  // only; the fields keep what was set, and the messages return that.
  void Apply(const TrackBar &t) {
    const QSignalBlocker block(slider_);
    slider_->setRange(t.min_, std::max(t.min_, t.max_));
    slider_->setValue(t.pos_);
    slider_->setTickInterval(std::max(t.freq_, 1));
    slider_->setPageStep(std::max(t.page_, 1));
    slider_->setSingleStep(std::max(t.line_, 1));
  }
  void SetText(const QString &) override {}
  QString Text() const override { return {}; }
  QSlider *Slider() const { return slider_; }

private:
  QSlider *slider_;
  int pendingCode_ = -1;
};

TrackBar::TrackBar(Window *parent, int id) : Control(parent, id, ControlKind::TrackBar) {}
TrackBar::TrackBar(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::TrackBar, "", rect, style) {}

std::unique_ptr<WindowPeer> TrackBar::MakePeer() {
  return std::make_unique<TrackBarPeer>(*this, detail::ParentWidgetOf(*this));
}

namespace {
// Stands here and not in the first unnamed namespace because it needs the complete TrackBarPeer.
// Before the window exists there is no peer and nothing to do.
void ApplyTrack(TrackBar &t) {
  if (auto *p = static_cast<TrackBarPeer *>(t.GetPeer()))
    p->Apply(t);
}
} // namespace

void TrackBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  pos_ = std::clamp(pos_, min_, max_);
  ApplyTrack(*this);
}
void TrackBar::SetPosition(int pos) {
  pos_ = std::clamp(pos, min_, max_);
  ApplyTrack(*this);
}
void TrackBar::SetTicFreq(int freq) {
  freq_ = freq;
  ApplyTrack(*this);
}
void TrackBar::SetPageSize(int page) {
  page_ = page;
  ApplyTrack(*this);
}
void TrackBar::SetLineSize(int line) {
  line_ = line;
  ApplyTrack(*this);
}

// Moves the slider as a user would, by driving the Qt widget, so the handlers of TrackBarPeer
// update pos_ and tell the parent. Nothing happens without a peer.
void TrackBar::UserMove(int code, int pos) {
  auto *p = static_cast<TrackBarPeer *>(GetPeer());
  if (!p)
    return;
  QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
  switch (code) {
  case SB_LINEUP:
    action = QAbstractSlider::SliderSingleStepSub;
    break;
  case SB_LINEDOWN:
    action = QAbstractSlider::SliderSingleStepAdd;
    break;
  case SB_PAGEUP:
    action = QAbstractSlider::SliderPageStepSub;
    break;
  case SB_PAGEDOWN:
    action = QAbstractSlider::SliderPageStepAdd;
    break;
  case SB_TOP:
    action = QAbstractSlider::SliderToMinimum;
    break;
  case SB_BOTTOM:
    action = QAbstractSlider::SliderToMaximum;
    break;
  // Other codes, such as SB_THUMBTRACK, are played as a drag to pos. The slider must be down
  // first, since only the change from down to up emits sliderReleased, which sends
  // SB_THUMBPOSITION and TB_ENDTRACK.
  default: {
    Runtime::Get().Sync([&] {
      p->Slider()->setSliderDown(true);
      p->Slider()->setSliderPosition(pos);
      p->Slider()->setSliderDown(false);
    });
    return;
  }
  }
  Runtime::Get().Sync([&] { p->Slider()->triggerAction(action); });
}

std::optional<LResult> TrackBar::Respond(const Message &m) {
  switch (m.msg) {
  case TBM_GETPOS:
    return pos_;
  case TBM_GETRANGEMIN:
    return min_;
  case TBM_GETRANGEMAX:
    return max_;
  case TBM_SETPOS:
    SetPosition(static_cast<int>(m.lParam));
    return 0;
  // The minimum is in the low word and the maximum in the high word. The casts to 16-bit signed
  // keep negative limits: 0xFFFB becomes -5.
  case TBM_SETRANGE:
    SetRange(static_cast<std::int16_t>(LowWord(static_cast<WParam>(m.lParam))),
             static_cast<std::int16_t>(HighWord(static_cast<WParam>(m.lParam))));
    return 0;
  // SetRange keeps the limits ordered by raising the maximum: with 0 to 100, a new minimum of 150
  // gives 150 to 150.
  case TBM_SETRANGEMIN:
    SetRange(static_cast<int>(m.lParam), max_);
    return 0;
  case TBM_SETRANGEMAX:
    SetRange(min_, static_cast<int>(m.lParam));
    return 0;
  case TBM_SETTICFREQ:
    SetTicFreq(static_cast<int>(m.wParam));
    return 0;
  // The old size is read first because SetPageSize overwrites it.
  case TBM_SETPAGESIZE: {
    const int old = page_;
    SetPageSize(static_cast<int>(m.lParam));
    return old;
  }
  case TBM_SETLINESIZE: {
    const int old = line_;
    SetLineSize(static_cast<int>(m.lParam));
    return old;
  }
  default:
    return Control::Respond(m);
  }
}

// ---- Up-down ----

class UpDownPeer : public detail::ControlPeer {
public:
  UpDownPeer(UpDown &owner, QWidget *parent) : ControlPeer(owner, new QWidget(parent)) {
    const bool horizontal = owner.GetStyle() & UDS_HORZ;
    QBoxLayout *layout = horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(Widget()))
                                    : static_cast<QBoxLayout *>(new QVBoxLayout(Widget()));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *first = new QToolButton(Widget());
    auto *second = new QToolButton(Widget());
    first->setArrowType(horizontal ? Qt::LeftArrow : Qt::UpArrow);
    second->setArrowType(horizontal ? Qt::RightArrow : Qt::DownArrow);
    for (QToolButton *b : {first, second}) {
      // While an arrow is held down, clicked is emitted again and again, so each repeat is a full
      // Step with its own question to the parent.
      b->setAutoRepeat(true);
      // A click on an arrow leaves the focus where it was, for instance in the buddy.
      b->setFocusPolicy(Qt::NoFocus);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      layout->addWidget(b);
    }
    // Up (and left) counts up, as the window system's arrows do with min < max.
    QObject::connect(first, &QToolButton::clicked, first, [this, horizontal] {
      // The left arrow passes -1 and the right one 1; in a vertical control the upper passes 1 and
      // the lower -1. Step reverses the sign if the range runs downwards.
      WithControl([horizontal](Control &c) { static_cast<UpDown &>(c).Step(horizontal ? -1 : 1); });
    });
    QObject::connect(second, &QToolButton::clicked, second, [this, horizontal] {
      WithControl([horizontal](Control &c) { static_cast<UpDown &>(c).Step(horizontal ? 1 : -1); });
    });
  }
  void SetText(const QString &) override {}
  QString Text() const override { return {}; }
};

UpDown::UpDown(Window *parent, int id) : Control(parent, id, ControlKind::UpDown) {}
UpDown::UpDown(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::UpDown, "", rect, style) {}

std::unique_ptr<WindowPeer> UpDown::MakePeer() {
  return std::make_unique<UpDownPeer>(*this, detail::ParentWidgetOf(*this));
}

// A position set before the window existed reaches the buddy's text here.
void UpDown::SetupWindow() {
  Control::SetupWindow();
  ShowInBuddy();
}

// The limits are kept as given, even with min above max, because their order decides the direction
// in Step. Only the clamp needs them sorted.
void UpDown::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  pos_ = std::clamp(pos_, std::min(min, max), std::max(min, max));
}

void UpDown::GetRange(int &min, int &max) const {
  min = min_;
  max = max_;
}

int UpDown::SetPosition(int pos) {
  const int old = pos_;
  pos_ = std::clamp(pos, std::min(min_, max_), std::max(min_, max_));
  ShowInBuddy();
  return old;
}

// The buddy is remembered by handle, and null clears it. Placing the arrows needs both windows, so
// before they exist only the handle is stored.
void UpDown::SetBuddy(Window *buddy) {
  buddy_ = buddy ? buddy->GetHandle() : 0;
  if (!buddy || !Exists() || !buddy->Exists())
    return;
  if (GetStyle() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The arrows sit at the buddy's edge, as high as the buddy; the buddy gives up their width.
    Window *parent = GetParent();
    const Rect b = buddy->GetWindowRect();
    // MoveWindow is given coordinates in the parent's client area, while GetWindowRect returns
    // screen coordinates.
    const Point tl = parent ? parent->ScreenToClient({b.left, b.top}) : Point{b.left, b.top};
    // The arrows take at most half of the buddy. With UDS_ALIGNRIGHT, a buddy from x = 10 to 110
    // and arrows 16 wide, the buddy ends at 94 and the arrows fill 94 to 110.
    const int w = std::min(GetWindowRect().Width(), b.Width() / 2);
    if (GetStyle() & UDS_ALIGNRIGHT) {
      buddy->MoveWindow({tl.x, tl.y, tl.x + b.Width() - w, tl.y + b.Height()});
      MoveWindow({tl.x + b.Width() - w, tl.y, tl.x + b.Width(), tl.y + b.Height()});
    } else {
      buddy->MoveWindow({tl.x + w, tl.y, tl.x + b.Width(), tl.y + b.Height()});
      MoveWindow({tl.x, tl.y, tl.x + w, tl.y + b.Height()});
    }
  }
  ShowInBuddy();
}

void UpDown::ShowInBuddy() {
  Window *buddy = GetBuddy();
  if (buddy && (GetStyle() & UDS_SETBUDDYINT))
    buddy->SetCaption(std::to_string(pos_));
}

// Makes one arrow step: asks the parent with UDN_DELTAPOS, moves, updates the buddy, then sends
// the scroll messages. With a range of 100 to 0 a delta of 1 becomes -1, so that stepping up still
// heads for max_.
void UpDown::Step(int delta) {
  const int dir = min_ <= max_ ? delta : -delta;
  UpDownNotify n;
  n.hdr.code = UDN_DELTAPOS;
  n.pos = pos_;
  n.delta = dir;
  const Handle h = GetHandle();
  if (NotifyParent(n.hdr) != 0)
    return; // refused
  // The parent may have destroyed the control during the notification, so no member is touched
  // until the handle is found again.
  auto *self = dynamic_cast<UpDown *>(FromHandle(h));
  if (!self)
    return;
  const int lo = std::min(min_, max_), hi = std::max(min_, max_);
  // The delta is read back from the notification, so the parent can change the size of the step.
  // With UDS_WRAP any overshoot lands exactly on the other end: in 0 to 10, both 10 + 1 and 9 + 3
  // give 0. Without it the position stops at the limit.
  int next = pos_ + n.delta;
  if (next > hi)
    next = (GetStyle() & UDS_WRAP) ? lo : hi;
  if (next < lo)
    next = (GetStyle() & UDS_WRAP) ? hi : lo;
  pos_ = next;
  // The buddy is updated before the parent hears of the move, so a handler that reads its text
  // finds the new number.
  ShowInBuddy();
  TellScroll(*this, !(GetStyle() & UDS_HORZ), SB_THUMBPOSITION, pos_);
  if (auto *again = dynamic_cast<UpDown *>(FromHandle(h)))
    TellScroll(*again, !(GetStyle() & UDS_HORZ), SB_ENDSCROLL, pos_);
}

std::optional<LResult> UpDown::Respond(const Message &m) {
  switch (m.msg) {
  // Here the low word is the maximum and the high word the minimum, the reverse of TBM_SETRANGE.
  // UDM_GETRANGE packs them the same way.
  case UDM_SETRANGE:
    SetRange(static_cast<std::int16_t>(HighWord(static_cast<WParam>(m.lParam))),
             static_cast<std::int16_t>(LowWord(static_cast<WParam>(m.lParam))));
    return 0;
  case UDM_GETRANGE:
    return MakeLParam(max_, min_);
  case UDM_SETRANGE32:
    SetRange(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    return 0;
  case UDM_GETRANGE32:
    if (m.wParam)
      *reinterpret_cast<int *>(m.wParam) = min_;
    if (m.lParam)
      *reinterpret_cast<int *>(m.lParam) = max_;
    return 0;
  case UDM_SETPOS:
  case UDM_SETPOS32:
    return SetPosition(static_cast<int>(m.lParam));
  // Only the low 16 bits are returned, so -1 comes back as 65535; UDM_GETPOS32 gives the full
  // value.
  case UDM_GETPOS:
    return pos_ & 0xFFFF;
  case UDM_GETPOS32:
    return pos_;
  case UDM_SETBUDDY: {
    const Handle old = buddy_;
    SetBuddy(FromHandle(static_cast<Handle>(m.wParam)));
    return old;
  }
  case UDM_GETBUDDY:
    return buddy_;
  default:
    return Control::Respond(m);
  }
}

// ---- Progress bar ----

class ProgressBarPeer : public detail::ControlPeer {
public:
  ProgressBarPeer(ProgressBar &owner, QWidget *parent)
      : ControlPeer(owner, new QProgressBar(parent)) {
    auto *bar = static_cast<QProgressBar *>(Widget());
    bar->setTextVisible(false);
    bar->setOrientation((owner.GetStyle() & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    bar->setFocusPolicy(Qt::NoFocus);
  }
  void SetText(const QString &) override {}
  QString Text() const override { return {}; }
};

ProgressBar::ProgressBar(Window *parent, int id) : Control(parent, id, ControlKind::ProgressBar) {}
ProgressBar::ProgressBar(Window *parent, int id, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::ProgressBar, "", rect, style) {}

// The widget is filled directly because the peer is handed over only on return, while Apply
// reaches it through GetPeer.
std::unique_ptr<WindowPeer> ProgressBar::MakePeer() {
  auto peer = std::make_unique<ProgressBarPeer>(*this, detail::ParentWidgetOf(*this));
  auto *bar = static_cast<QProgressBar *>(peer->Widget());
  bar->setRange(min_, max_);
  bar->setValue(pos_);
  return peer;
}

void ProgressBar::Apply() {
  if (WindowPeer *p = GetPeer()) {
    auto *bar = static_cast<QProgressBar *>(p->Widget());
    bar->setRange(min_, max_);
    bar->setValue(pos_);
  }
}

// The range is never empty: SetRange(5, 5) becomes 5 to 6. Qt would show a range of 0 to 0 as a
// busy indicator.
void ProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max > min ? max : min + 1;
  pos_ = std::clamp(pos_, min_, max_);
  Apply();
}

int ProgressBar::SetPosition(int pos) {
  const int old = pos_;
  pos_ = std::clamp(pos, min_, max_);
  if (pos_ != old)
    Apply(); // redrawn only on a change
  return old;
}

int ProgressBar::SetStep(int step) { return std::exchange(step_, step); }

int ProgressBar::StepIt() {
  // Stepping past the end starts again at the bottom, as the window system does.
  const int old = pos_;
  int next = pos_ + step_;
  // The overshoot carries over: in 0 to 100, position 95 with step 10 gives 105 and then 5. The
  // clamp below handles a step longer than the range (0 + 250 gives 150, then 100) and stops a
  // negative step at the minimum.
  if (next > max_)
    next = min_ + (next - max_);
  pos_ = std::clamp(next, min_, max_);
  Apply();
  return old;
}

std::optional<LResult> ProgressBar::Respond(const Message &m) {
  switch (m.msg) {
  case PBM_SETRANGE: {
    // 16-bit range: low word the minimum, high word the maximum (both unsigned).
    const LResult old = MakeLParam(min_, max_);
    SetRange(LowWord(static_cast<WParam>(m.lParam)), HighWord(static_cast<WParam>(m.lParam)));
    return old;
  }
  // The limits are full integers, but the old range is returned in two 16-bit halves, so larger
  // old limits lose their upper bits.
  case PBM_SETRANGE32: {
    const LResult old = MakeLParam(min_, max_);
    SetRange(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    return old;
  }
  // A nonzero wParam asks for the minimum, zero for the maximum.
  case PBM_GETRANGE:
    return m.wParam ? min_ : max_;
  case PBM_SETPOS:
    return SetPosition(static_cast<int>(m.wParam));
  // The delta is read as signed, so a negative one moves back; SetPosition stops the result at the
  // limits and does not wrap as StepIt does.
  case PBM_DELTAPOS:
    return SetPosition(pos_ + static_cast<int>(static_cast<std::intptr_t>(m.wParam)));
  case PBM_GETPOS:
    return pos_;
  case PBM_SETSTEP:
    return SetStep(static_cast<int>(m.wParam));
  case PBM_STEPIT:
    return StepIt();
  default:
    return Control::Respond(m);
  }
}

} // namespace platform
