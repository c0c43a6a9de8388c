/*
 * Keeps a frame's message text, hint and gadget records in the StatusBar itself and mirrors them
 * into Qt labels held by its peer. Build makes the gadget labels anew from the records, Refresh
 * copies the current texts into the labels that exist, and SetupWindow runs both when the bar is
 * set up. Texts and gadgets may therefore be given before that. Labels and records are paired by
 * index alone, so Build must run after the list of gadgets changes.
 */
#include "platform/status_bar.h"

#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

namespace platform {

using detail::Runtime;

namespace {

class StatusBarPeer : public WindowPeer {
public:
  StatusBarPeer(StatusBar &owner, QStatusBar *bar) : WindowPeer(owner, bar), bar_(bar) {
    message_ = new QLabel(bar);
    // Plain text, so that a message containing tags is shown as written and not read as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setIndent(2);
    // Stretch 1 gives the message the room the gadgets leave; those are added as permanent widgets
    // and so stand at the right.
    bar->addWidget(message_, 1);
    bar->setSizeGripEnabled(true);
  }
  QStatusBar *Bar() const { return bar_; }
  QLabel *Message() const { return message_; }
  std::vector<QLabel *> gadgets;

private:
  QStatusBar *bar_;
  QLabel *message_;
};

// Null until the bar has its peer, so callers test it; the cast relies on MakePeer making a
// StatusBarPeer.
StatusBarPeer *PeerOf(const StatusBar &bar) { return static_cast<StatusBarPeer *>(bar.GetPeer()); }

constexpr int kGadgetPadding = 8; // frame and a little air on both sides

// The width a gadget needs to show text whole in its font.
int FittingWidth(const QLabel &label, const QString &text) {
  // An empty text asks for no width, not even the padding, so an empty longest leaves the choice
  // in Build to the other two terms.
  if (text.isEmpty())
    return 0;
  const QMargins m = label.contentsMargins();
  return QFontMetrics(label.font()).horizontalAdvance(text) + m.left() + m.right() +
         2 * label.margin() + kGadgetPadding;
}

} // namespace

StatusBar::StatusBar(Window *frame, int id) : Window(frame, id) {}

std::unique_ptr<WindowPeer> StatusBar::MakePeer() {
  QWidget *parent =
      GetParent() && GetParent()->GetPeer() ? GetParent()->GetPeer()->Widget() : nullptr;
  auto *bar = new QStatusBar(parent);
  auto peer = std::make_unique<StatusBarPeer>(*this, bar);
  // The main window takes ownership of the bar and places it at its bottom; under another parent
  // it stays a plain child widget.
  if (auto *main = qobject_cast<QMainWindow *>(parent))
    main->setStatusBar(bar);
  return peer;
}

void StatusBar::SetupWindow() {
  Window::SetupWindow();
  Build();
  Refresh();
}

void StatusBar::Build() {
  StatusBarPeer *peer = PeerOf(*this);
  if (!peer)
    return;
  Runtime::Get().Sync([&] {
    for (QLabel *l : peer->gadgets)
      delete l;
    peer->gadgets.clear();
    const QFontMetrics fm(peer->Bar()->font());
    for (const Gadget &g : gadgets_) {
      auto *label = new QLabel(peer->Bar());
      label->setTextFormat(Qt::PlainText);
      // The widest of the three wins: with an average character of 7 pixels, widthChars 10 gives 7
      // * 10 + 8 = 78; a longest that measures 90 gives 98 with zero margins, so the gadget
      // becomes 98 wide.
      label->setFixedWidth(std::max({fm.averageCharWidth() * g.widthChars + kGadgetPadding,
                                     FittingWidth(*label, QString::fromStdString(g.longest)),
                                     FittingWidth(*label, QString::fromStdString(g.text))}));
      label->setAlignment((g.align == Align::Left    ? Qt::AlignLeft
                           : g.align == Align::Right ? Qt::AlignRight
                                                     : Qt::AlignHCenter) |
                          Qt::AlignVCenter);
      label->setFrameStyle(
          g.border == Border::None
              ? QFrame::NoFrame
              : QFrame::Panel | (g.border == Border::Recessed ? QFrame::Sunken : QFrame::Raised));
      label->setText(QString::fromStdString(g.text));
      peer->Bar()->addPermanentWidget(label);
      peer->gadgets.push_back(label);
    }
  });
}

void StatusBar::Refresh() {
  StatusBarPeer *peer = PeerOf(*this);
  if (!peer)
    return;
  Runtime::Get().Sync([&] {
    peer->Message()->setText(QString::fromStdString(GetShownText()));
    // Bounded by both sizes, so a record that has no label yet is passed over.
    for (std::size_t i = 0; i < gadgets_.size() && i < peer->gadgets.size(); ++i) {
      QLabel *label = peer->gadgets[i];
      const QString text = QString::fromStdString(gadgets_[i].text);
      // A gadget widens to a longer text and keeps that width, so it does not jump about.
      if (const int width = FittingWidth(*label, text); width > label->width())
        label->setFixedWidth(width);
      label->setText(text);
    }
    // Shown at once, as the message area is repainted at once.
    peer->Message()->repaint();
  });
}

void StatusBar::AddTextGadget(int id, int widthChars, Border border, Align align,
                              std::string_view longest) {
  gadgets_.push_back({id, widthChars, border, align, std::string(longest), {}});
  // Without a peer the record waits for SetupWindow. Build sets the gadget texts itself, and the
  // message does not change, so no Refresh is needed.
  if (GetPeer())
    Build();
}

bool StatusBar::SetGadgetText(int id, std::string_view text) {
  for (Gadget &g : gadgets_)
    if (g.id == id) {
      g.text = std::string(text);
      Refresh();
      return true;
    }
  return false;
}

std::string StatusBar::GetGadgetText(int id) const {
  for (const Gadget &g : gadgets_)
    if (g.id == id)
      return g.text;
  return {};
}

int StatusBar::GetGadgetWidth(int id) const {
  StatusBarPeer *peer = PeerOf(*this);
  for (std::size_t i = 0; peer && i < gadgets_.size() && i < peer->gadgets.size(); ++i)
    if (gadgets_[i].id == id)
      return peer->gadgets[i]->width();
  return 0;
}

bool StatusBar::GadgetFitsText(int id) const {
  StatusBarPeer *peer = PeerOf(*this);
  for (std::size_t i = 0; peer && i < gadgets_.size() && i < peer->gadgets.size(); ++i)
    if (gadgets_[i].id == id) {
      const QLabel &label = *peer->gadgets[i];
      // Compared with the room inside the frame, without kGadgetPadding, so a text that uses up
      // the padding still counts as fitting.
      return QFontMetrics(label.font()).horizontalAdvance(label.text()) <=
             label.contentsRect().width() - 2 * label.margin();
    }
  return false;
}

void StatusBar::SetText(std::string_view text) {
  text_ = std::string(text);
  Refresh();
}

void StatusBar::SetHintText(std::string_view hint) {
  hint_ = std::string(hint);
  Refresh();
}

FontDescription StatusBar::GetFont() const {
  QFont f;
  if (GetPeer())
    f = GetPeer()->Widget()->font();
  FontDescription d;
  d.face = f.family().toStdString();
  // The height is given as a negative number. A font set in points has a pixelSize of -1, so its
  // line height stands in: 13 pixels give -13, a point font 16 high gives -16.
  d.height = -(f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height());
  d.weight = f.bold() ? 700 : 400;
  d.italic = f.italic();
  return d;
}

} // namespace platform
