/*
 * Shows text, frames, filled rectangles or resource images through a QLabel, chosen by the type
 * bits of the style. Static keeps the buddy and the two colours, so they can be set before a peer
 * exists, and MakePeer hands the buddy and text colour to the new StaticPeer. The peer keeps the
 * raw text and derives what the label shows from it, the style and the buddy. Pointer events
 * switch the hot state, which picks between text and hover colour; 0xFFFFFFFF stands for no colour
 * of its own in both.
 */
#include "platform/controls/static_control.h"

#include "platform/qt/control_peer.h"
#include "platform/qt/runtime.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QStyle>

namespace platform {

namespace {

// Without a buddy a label shows '&' as it is: take the mnemonic marks out.
QString WithoutMnemonics(const QString &text) {
  // Each mark is dropped and the character after it copied unexamined, so a doubled mark leaves
  // one: "&Save && E&xit" becomes "Save & Exit". A mark at the very end has nothing to underline
  // and stays.
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    out += text[i];
  }
  return out;
}

// The control's text names the resource: text that parses as a whole number is looked up by
// number, anything else by name.
const ImageSpec *ImageOf(const QString &text, bool icon) {
  bool numeric = false;
  const int n = text.toInt(&numeric);
  const ResourceId id = numeric ? ResourceId(n) : ResourceId(text.toStdString());
  const ResourceModule &m = ApplicationModule();
  return icon ? m.FindIcon(id) : m.FindBitmap(id);
}

} // namespace

class StaticPeer : public detail::ControlPeer {
public:
  StaticPeer(Static &owner, QWidget *parent)
      : ControlPeer(owner, new QLabel(parent)), label_(static_cast<QLabel *>(Widget())),
        style_(owner.GetStyle()) {
    const unsigned type = style_ & SS_TYPEMASK;
    label_->setFocusPolicy(Qt::NoFocus);
    Qt::Alignment align = type == SS_CENTER  ? Qt::AlignHCenter
                          : type == SS_RIGHT ? Qt::AlignRight
                                             : Qt::AlignLeft;
    align |= (style_ & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    label_->setAlignment(align);
    // Only the three plain text types wrap; the other types keep their text on one line.
    label_->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    label_->setTextFormat(Qt::PlainText);
    switch (type) {
    case SS_BLACKFRAME:
    case SS_ETCHEDFRAME:
      label_->setFrameStyle(QFrame::Box | QFrame::Sunken);
      break;
    case SS_ETCHEDHORZ:
      label_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
      break;
    case SS_BLACKRECT:
    case SS_GRAYRECT:
      label_->setAutoFillBackground(true);
      label_->setBackgroundRole(type == SS_BLACKRECT ? QPalette::WindowText : QPalette::Dark);
      break;
    default:
      break;
    }
    // Comes after the switch because it replaces whatever frame the type has set.
    if (style_ & SS_SUNKEN)
      label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }

  // The text is stored before the type is looked at, so Text() returns it unchanged even for
  // images, where it is a resource name, and for frames, which display none of it.
  void SetText(const QString &text) override {
    text_ = text;
    const unsigned type = style_ & SS_TYPEMASK;
    if (type == SS_ICON || type == SS_BITMAP) {
      if (const ImageSpec *img = ImageOf(text, type == SS_ICON)) {
        QImage image(img->size.cx, img->size.cy, QImage::Format_ARGB32);
        for (int y = 0; y < img->size.cy; ++y)
          for (int x = 0; x < img->size.cx; ++x) {
            // Pixels are stored row by row: in an image 16 wide, x 3 and y 2 give index 35. Where
            // the data is too short the pixel becomes 0, fully transparent in ARGB32.
            const std::size_t i = static_cast<std::size_t>(y) * img->size.cx + x;
            image.setPixel(x, y, i < img->pixels.size() ? img->pixels[i] : 0);
          }
        label_->setPixmap(QPixmap::fromImage(image));
      }
      return;
    }
    if (type == SS_ETCHEDHORZ || type == SS_BLACKFRAME || type == SS_ETCHEDFRAME ||
        type == SS_BLACKRECT || type == SS_GRAYRECT)
      return;
    // QLabel treats '&' as a mnemonic only when it has a buddy. With SS_NOPREFIX the text goes in
    // as it is, and SetBuddy sets no buddy, so the marks stay visible.
    label_->setText((style_ & SS_NOPREFIX) || label_->buddy() ? text : WithoutMnemonics(text));
  }
  QString Text() const override { return text_; }

  void SetTextColour(Colour colour) {
    QPalette p = label_->palette();
    // Red sits in the lowest byte: 0xFF8040 splits into red 0x40, green 0x80 and blue 0xFF. The
    // special value goes back to the style's standard colour, not to the one set before.
    p.setColor(QPalette::WindowText,
               colour == 0xFFFFFFFF
                   ? label_->style()->standardPalette().color(QPalette::WindowText)
                   : QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                            static_cast<int>(colour >> 16 & 0xFF)));
    label_->setPalette(p);
  }

  void SetBuddy(QWidget *buddy) {
    if (style_ & SS_NOPREFIX)
      return;
    label_->setBuddy(buddy);
    if (buddy)
      label_->setTextFormat(Qt::PlainText);
    // Whether the marks are stripped depends on the buddy, so the kept text has to be applied
    // again.
    SetText(text_);
  }

  // The pointer entered (a move over the control) or left it.
  void SetHot(bool hot) {
    // Enter events and mouse moves both report the pointer, so repeated calls with the same state
    // stop here without touching the palette.
    if (hot == hot_)
      return;
    hot_ = hot;
    const auto &owner = static_cast<const Static &>(Owner());
    if (owner.GetHoverColour() != 0xFFFFFFFF)
      SetTextColour(hot ? owner.GetHoverColour() : owner.GetTextColour());
  }
  bool IsHot() const { return hot_; }

protected:
  bool TranslateEvent(QEvent *e) override {
    if (e->type() == QEvent::Enter)
      SetHot(true);
    else if (e->type() == QEvent::Leave)
      SetHot(false);
    // A click counts when the left button is released, not when it is pressed.
    if ((style_ & SS_NOTIFY) && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
      NotifyLater(STN_CLICKED);
      return false;
    }
    if ((style_ & SS_NOTIFY) && e->type() == QEvent::MouseButtonDblClick) {
      NotifyLater(STN_DBLCLK);
      return false;
    }
    return ControlPeer::TranslateEvent(e);
  }

private:
  QLabel *label_;
  // Read from the owner once, at construction; the peer's later decisions all use this copy.
  std::uint32_t style_;
  QString text_;
  bool hot_ = false;
};

Static::Static(Window *parent, int id) : Control(parent, id, ControlKind::Static) {}

Static::Static(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style)
    : Control(parent, id, ControlKind::Static, text, rect, style) {}

// Carries over what was set before the peer existed. The buddy can be linked here only if it
// already has a peer. The hover colour needs no copying, since SetHot reads it from the owner.
std::unique_ptr<WindowPeer> Static::MakePeer() {
  auto peer = std::make_unique<StaticPeer>(*this, detail::ParentWidgetOf(*this));
  if (Window *b = GetBuddy(); b && b->GetPeer())
    peer->SetBuddy(b->GetPeer()->Widget());
  if (textColour_ != 0xFFFFFFFF)
    peer->SetTextColour(textColour_);
  return peer;
}

void Static::SetTextColour(Colour colour) {
  textColour_ = colour;
  // While the hover colour is showing, the new colour is only stored; SetHot reads it when the
  // pointer leaves.
  if (auto *p = static_cast<StaticPeer *>(GetPeer());
      p && !(p->IsHot() && hoverColour_ != 0xFFFFFFFF))
    p->SetTextColour(colour);
}

std::optional<LResult> Static::Respond(const Message &m) {
  // A move over the control also counts as entering it (the first move after a leave).
  if (m.msg == WM_MOUSEMOVE)
    if (auto *p = static_cast<StaticPeer *>(GetPeer()))
      detail::Runtime::Get().Sync([&] { p->SetHot(true); });
  return Control::Respond(m);
}

void Static::SetHoverColour(Colour colour) {
  hoverColour_ = colour;
  // Takes effect at once under the pointer; clearing the hover colour there brings the text colour
  // back.
  if (auto *p = static_cast<StaticPeer *>(GetPeer()); p && p->IsHot())
    p->SetTextColour(colour != 0xFFFFFFFF ? colour : textColour_);
}

void Static::SetBuddy(Window *buddy) {
  // Kept as a handle, not a pointer, so GetBuddy looks the window up afresh on each use.
  buddy_ = buddy ? buddy->GetHandle() : 0;
  if (auto *p = static_cast<StaticPeer *>(GetPeer()))
    p->SetBuddy(buddy && buddy->GetPeer() ? buddy->GetPeer()->Widget() : nullptr);
}

} // namespace platform
