#include "platform/controls/tooltip.h"

#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {
bool IsEmpty(const Rect &r) { return r.Width() <= 0 || r.Height() <= 0; }
} // namespace

// Answers the tooltip requests of the tool windows' widgets, so that a rectangle tool shows
// only over its rectangle and goes when the mouse leaves it.
class ToolTip::Filter : public QObject {
public:
  explicit Filter(ToolTip &tip) : tip_(tip) {}

  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() != QEvent::ToolTip)
      return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    Window *w = widget ? WindowPeer::WindowOf(widget) : nullptr;
    if (!w)
      return false;
    const QPoint global = static_cast<QHelpEvent *>(e)->globalPos();
    const Point client = w->ScreenToClient({global.x(), global.y()});
    const Tool *tool = tip_.active_ ? tip_.ToolAt(*w, client) : nullptr;
    if (!tool || tool->text.empty()) {
      QToolTip::hideText();
      e->ignore();
      return true;
    }
    QRect area;
    if (!IsEmpty(tool->rect)) {
      const Point origin = w->ClientToScreen({tool->rect.left, tool->rect.top});
      area = QRect(widget->mapFromGlobal(QPoint(origin.x, origin.y)),
                   QSize(tool->rect.Width(), tool->rect.Height()));
    }
    QToolTip::showText(global, QString::fromStdString(tip_.Wrapped(tool->text)), widget, area);
    return true;
  }

private:
  ToolTip &tip_;
};

ToolTip::ToolTip(Window &owner) : owner_(owner.GetHandle()), filter_(new Filter(*this)) {}

ToolTip::~ToolTip() = default;

bool ToolTip::AddTool(Window &tool, std::string_view text, const Rect &rect, int id) {
  if (!Window::FromHandle(owner_) || !tool.IsWithin(Window::FromHandle(owner_)))
    return false;
  DelTool(tool, id);
  tools_.push_back({tool.GetHandle(), id, std::string(text), rect});
  Watch(tool);
  return true;
}

void ToolTip::UpdateTipText(Window &tool, std::string_view text, int id) {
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
}

void ToolTip::DelTool(Window &tool, int id) {
  const Handle h = tool.GetHandle();
  std::erase_if(tools_, [h, id](const Tool &t) { return t.window == h && t.id == id; });
}

void ToolTip::Activate(bool active) {
  active_ = active;
  if (!active)
    detail::Runtime::Get().Sync([] { QToolTip::hideText(); });
}

std::string ToolTip::GetText(const Window &tool, int id) const {
  for (const Tool &t : tools_)
    if (t.window == tool.GetHandle() && t.id == id)
      return t.text;
  return {};
}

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
  if (tool.GetPeer())
    tool.GetPeer()->Widget()->installEventFilter(filter_.get());
}

} // namespace platform
