/*
 * Shows tips for windows, or for rectangles within them, in a label of its own instead of Qt's.
 * AddTool records a tool and puts one shared event filter on its widget; when Qt asks for a tip,
 * the filter calls ShowAt, which picks the tool under the pointer, wraps its text and shows the
 * label. A proxy style on the same widgets supplies an initial delay when one is set. The filter
 * and the style belong to the ToolTip, so Unwatch must take both off a widget before they go, as
 * the destructor does.
 */
#include "platform/controls/tooltip.h"

#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {
// A tool with an empty rectangle covers its whole window; ToolAt relies on this.
bool IsEmpty(const Rect &r) { return r.Width() <= 0 || r.Height() <= 0; }
} // namespace

// Answers the tooltip requests of the tool windows' widgets, so that a rectangle tool shows
// only over its rectangle; the tip goes when the mouse leaves the window.
class ToolTip::Filter : public QObject {
public:
  explicit Filter(ToolTip &tip) : tip_(tip) {}

  bool eventFilter(QObject *watched, QEvent *e) override {
    auto *widget = qobject_cast<QWidget *>(watched);
    Window *w = widget ? WindowPeer::WindowOf(widget) : nullptr;
    if (!w)
      return false;
    switch (e->type()) {
    case QEvent::ToolTip: {
      const QPoint global = static_cast<QHelpEvent *>(e)->globalPos();
      // The request is consumed whether or not a tip appears, so the widget's own Qt tip does not
      // show in its place.
      if (!tip_.ShowAt(*w, w->ScreenToClient({global.x(), global.y()})))
        e->ignore();
      return true;
    }
    case QEvent::Leave:
      // Only the window the tip belongs to may end it; leaving another watched window changes
      // nothing.
      if (tip_.shownOn_ == w->GetHandle())
        tip_.Hide();
      return false;
    default:
      return false;
    }
  }

private:
  ToolTip &tip_;
};

// The style of the tool windows while the tips have an initial delay of their own: the system
// asks a widget's style how long the mouse must rest before a tip.
class ToolTip::TipStyle : public QProxyStyle {
public:
  // One style object serves all the tool widgets, so writing this field changes the delay for each
  // of them.
  int delay = 0;

  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *answer) const override {
    if (hint == SH_ToolTip_WakeUpDelay)
      return delay;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

// The tip window: drawn as the system draws tips, in the tips' own colour, gone after its time.
class ToolTip::TipLabel : public QLabel {
public:
  TipLabel() : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget) {
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setFont(QToolTip::font());
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    setTextFormat(Qt::PlainText);
    // The style gives opacity as 0 to 255, while the window wants 0.0 to 1.0.
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
    hideTimer_.setSingleShot(true);
    QObject::connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
  }

  // The size is settled before the position, since the checks against the screen use width() and
  // height(). With the pointer at x 1900, a tip 200 wide and a screen ending at 1919, 1902 + 200
  // is too far, so the tip goes to 1900 - 4 - 200 = 1696.
  void Show(const QString &text, QPoint global, const QPalette &colours, int ms) {
    setPalette(colours);
    setText(text);
    adjustSize();
    // Below right of the pointer, kept on its screen.
    QPoint at = global + QPoint(2, 16);
    if (const QScreen *screen = QGuiApplication::screenAt(global)) {
      const QRect room = screen->availableGeometry();
      if (at.x() + width() > room.right())
        at.setX(global.x() - 4 - width());
      if (at.y() + height() > room.bottom())
        at.setY(global.y() - 24 - height());
      at = QPoint(std::max(at.x(), room.left()), std::max(at.y(), room.top()));
    }
    move(at);
    show();
    // Starting a running timer restarts it, so a tip shown again gets its full time.
    hideTimer_.start(ms);
    // A click, a key or the wheel anywhere ends the tip.
    qApp->installEventFilter(this);
  }
  int Time() const { return hideTimer_.interval(); }
  void Dismiss() {
    hideTimer_.stop();
    hide();
  }

protected:
  bool eventFilter(QObject *, QEvent *e) override {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
      Dismiss();
      break;
    default:
      break;
    }
    // The event is only observed: the click or key that ends the tip still reaches its target.
    return false;
  }
  // Every way of hiding ends here, by timer or by Dismiss, so the application-wide filter is in
  // place only while the tip is visible.
  void hideEvent(QHideEvent *e) override {
    qApp->removeEventFilter(this);
    QLabel::hideEvent(e);
  }
  void paintEvent(QPaintEvent *e) override {
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    // The base class opens its own painter on this widget, and two may not be active at once, so
    // this one has to end first.
    painter.end();
    QLabel::paintEvent(e);
  }

private:
  QTimer hideTimer_;
};

ToolTip::ToolTip(Window &owner) : owner_(owner.GetHandle()), filter_(new Filter(*this)) {}

// Several tools can share a window, so the distinct handles are gathered first and each window is
// released once.
ToolTip::~ToolTip() {
  std::vector<Handle> windows;
  for (const Tool &t : tools_)
    if (std::find(windows.begin(), windows.end(), t.window) == windows.end())
      windows.push_back(t.window);
  for (Handle h : windows)
    Unwatch(h);
}

bool ToolTip::AddTool(Window &tool, std::string_view text, const Rect &rect, int id) {
  if (!Window::FromHandle(owner_) || !tool.IsWithin(Window::FromHandle(owner_)))
    return false;
  // Window and id together identify a tool. Removing an earlier one first makes adding it again a
  // replacement and keeps the pair unique.
  DelTool(tool, id);
  tools_.push_back({tool.GetHandle(), id, std::string(text), rect});
  Watch(tool);
  return true;
}

void ToolTip::UpdateTipText(Window &tool, std::string_view text, int id) {
  // Changes the stored text only; a tip already on the screen keeps its old text until it is shown
  // again.
  for (Tool &t : tools_)
    if (t.window == tool.GetHandle() && t.id == id)
      t.text = std::string(text);
}

void ToolTip::SetToolRect(Window &tool, const Rect &rect, int id) {
  for (Tool &t : tools_)
    if (t.window == tool.GetHandle() && t.id == id)
      t.rect = rect;
}

void ToolTip::DelTool(Window &tool) {
  const Handle h = tool.GetHandle();
  std::erase_if(tools_, [h](const Tool &t) { return t.window == h; });
  Unwatch(h);
}

void ToolTip::DelTool(Window &tool, int id) {
  const Handle h = tool.GetHandle();
  std::erase_if(tools_, [h, id](const Tool &t) { return t.window == h && t.id == id; });
  // The filter and style are shared by the window's tools, so they go only with the last one.
  if (std::none_of(tools_.begin(), tools_.end(), [h](const Tool &t) { return t.window == h; }))
    Unwatch(h);
}

void ToolTip::Activate(bool active) {
  active_ = active;
  if (!active)
    Hide();
}

void ToolTip::SetDelayTime(TipDelay which, int ms) {
  const int value = ms < 0 ? kSystemDelay : ms;
  // The showing time is read at each ShowAt and needs nothing more, whereas the initial delay has
  // to be pushed into the widgets' styles.
  if (which == TipDelay::AutoPop) {
    autoPop_ = value;
    return;
  }
  initialDelay_ = value;
  ApplyInitialDelay();
}

int ToolTip::GetDelayTime(TipDelay which) const {
  return which == TipDelay::AutoPop ? autoPop_ : initialDelay_;
}

// Asks the widget's current style rather than returning initialDelay_, so the answer is the delay
// in effect.
int ToolTip::AppliedInitialDelay(const Window &tool) const {
  const WindowPeer *peer = tool.GetPeer();
  QWidget *widget = peer ? peer->Widget() : nullptr;
  return widget ? widget->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, widget)
                : kSystemDelay;
}

// Shows the tip for the tool at this client position. When there is none, its text is empty or
// tips are inactive, it takes down the tip still showing and returns false.
bool ToolTip::ShowAt(Window &tool, Point client) {
  const Tool *t = active_ ? ToolAt(tool, client) : nullptr;
  if (!t || t->text.empty() || !tool.GetPeer()) {
    Hide();
    return false;
  }
  // The length of the wrapped text also sets the default time: 150 characters give 10000 + 40 * 50
  // = 12000 ms, and up to 100 characters give 10000 ms.
  const QString text = QString::fromStdString(Wrapped(t->text));
  QPalette colours = QToolTip::palette();
  if (colour_ != kSystemColour) {
    const QColor c(RedOf(colour_), GreenOf(colour_), BlueOf(colour_));
    colours.setColor(QPalette::ToolTipBase, c);
    colours.setColor(QPalette::Window, c);
  }
  // The system keeps a long tip longer.
  const int time =
      autoPop_ >= 0 ? autoPop_ : 10000 + 40 * std::max(0, static_cast<int>(text.size()) - 100);
  const Point screen = tool.ClientToScreen(client);
  detail::Runtime::Get().Sync([&] {
    // The label is created at the first tip and reused afterwards, inside Sync like the other
    // calls that change it.
    if (!label_)
      label_ = std::make_unique<TipLabel>();
    label_->Show(text, QPoint(screen.x, screen.y), colours, time);
  });
  shownOn_ = tool.GetHandle();
  return true;
}

void ToolTip::Hide() {
  shownOn_ = {};
  if (label_)
    detail::Runtime::Get().Sync([&] { label_->Dismiss(); });
}

// Asks the label itself, because its timer can hide it while shownOn_ is still set.
bool ToolTip::IsShown() const { return label_ && label_->isVisible(); }

std::string ToolTip::ShownText() const {
  return IsShown() ? label_->text().toStdString() : std::string();
}

Colour ToolTip::ShownColour() const {
  if (!IsShown())
    return kSystemColour;
  const QColor c = label_->palette().color(QPalette::ToolTipBase);
  return MakeColour(c.red(), c.green(), c.blue());
}

int ToolTip::ShownTime() const { return IsShown() ? label_->Time() : 0; }

bool ToolTip::SaveShownPng(const std::string &path) const {
  return IsShown() && label_->grab().save(QString::fromStdString(path), "PNG");
}

std::string ToolTip::GetText(const Window &tool, int id) const {
  for (const Tool &t : tools_)
    if (t.window == tool.GetHandle() && t.id == id)
      return t.text;
  return {};
}

// A rectangle containing the point wins over a whole-window tool, whatever the order they were
// added in. Among tools of the same kind the first added wins.
const ToolTip::Tool *ToolTip::ToolAt(const Window &tool, Point client) const {
  const Tool *whole = nullptr;
  for (const Tool &t : tools_) {
    if (t.window != tool.GetHandle())
      continue;
    if (IsEmpty(t.rect)) {
      if (!whole)
        whole = &t;
    } else if (t.rect.Contains(client)) {
      return &t;
    }
  }
  return whole;
}

std::string ToolTip::TextAt(const Window &tool, Point client) const {
  const Tool *t = active_ ? ToolAt(tool, client) : nullptr;
  return t ? Wrapped(t->text) : std::string();
}

// Returns the text unchanged without a positive maximum width. Runs of spaces shrink to one when a
// line is refilled, and empty lines survive as empty entries.
std::string ToolTip::Wrapped(const std::string &text) const {
  if (maxWidth_ <= 0 || text.empty())
    return text;
  std::string out;
  detail::Runtime::Get().Sync([&] {
    const QFontMetrics metrics(QToolTip::font());
    // Lines the text breaks itself stay; each is filled word by word up to the width.
    const QStringList lines = QString::fromStdString(text).split(u'\n');
    QStringList result;
    for (const QString &line : lines) {
      QString current;
      for (const QString &word : line.split(u' ', Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        // Breaks before the word that would overflow. If "one two" measures 48 and "one two three"
        // 80, a width of 50 gives "one two" and "three". A single word wider than the limit gets a
        // line of its own and is not split.
        if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth_) {
          result << current;
          current = word;
        } else {
          current = candidate;
        }
      }
      result << current;
    }
    out = result.join(u'\n').toStdString();
  });
  return out;
}

void ToolTip::Watch(const Window &tool) {
  if (!tool.GetPeer())
    return;
  tool.GetPeer()->Widget()->installEventFilter(filter_.get());
  ApplyInitialDelay();
}

// Brings the tool widgets in line with initialDelay_. The style is created when a delay of its own
// is first set and then kept, since widgets may still point to it.
void ToolTip::ApplyInitialDelay() {
  if (initialDelay_ >= 0 && !style_)
    style_ = std::make_unique<TipStyle>();
  if (style_)
    style_->delay = initialDelay_;
  for (const Tool &t : tools_) {
    const Window *w = Window::FromHandle(t.window);
    QWidget *widget = w && w->GetPeer() ? w->GetPeer()->Widget() : nullptr;
    if (!widget)
      continue;
    // Comparing styles first avoids setting the same one again when a window has several tools.
    // When the delay returns to the system's, only widgets carrying this style are reset;
    // setStyle(nullptr) gives them back the application's style.
    if (initialDelay_ >= 0 && widget->style() != style_.get())
      widget->setStyle(style_.get());
    else if (initialDelay_ < 0 && style_ && widget->style() == style_.get())
      widget->setStyle(nullptr);
  }
}

// Safe to call for a window that is already gone: the tip is hidden first, and the rest is skipped
// when the handle no longer leads to a widget.
void ToolTip::Unwatch(Handle window) {
  if (shownOn_ == window)
    Hide();
  const Window *w = Window::FromHandle(window);
  QWidget *widget = w && w->GetPeer() ? w->GetPeer()->Widget() : nullptr;
  if (!widget)
    return;
  widget->removeEventFilter(filter_.get());
  // The widget does not own its style, so it must not keep pointing to one that goes with this
  // ToolTip.
  if (style_ && widget->style() == style_.get())
    widget->setStyle(nullptr);
}

} // namespace platform
