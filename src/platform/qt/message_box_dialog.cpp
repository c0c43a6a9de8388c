#include "platform/qt/message_box_dialog.h"

#include "platform/prompter.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace platform::detail {

namespace {

std::vector<MessageBoxDialog *> &OpenBoxes() {
  static std::vector<MessageBoxDialog *> boxes;
  return boxes;
}

QWidget *OwnerWidget(Window *owner) {
  if (!owner || !owner->GetPeer())
    return nullptr;
  return owner->GetPeer()->Widget()->window();
}

QStyle::StandardPixmap IconOf(unsigned type) {
  switch (type & MB_ICONMASK) {
  case MB_ICONERROR:
    return QStyle::SP_MessageBoxCritical;
  case MB_ICONQUESTION:
    return QStyle::SP_MessageBoxQuestion;
  case MB_ICONWARNING:
    return QStyle::SP_MessageBoxWarning;
  case MB_ICONINFORMATION:
    return QStyle::SP_MessageBoxInformation;
  default:
    return QStyle::SP_CustomBase;
  }
}

constexpr int kTitleBarRoom = 120; // a title bar's icon and its three buttons
constexpr int kWidestCaption = 800;

} // namespace

MessageBoxDialog::MessageBoxDialog(Window *owner, std::string_view text, std::string_view caption,
                                   unsigned type)
    // A system-modal box stands on its own: its owner may be minimised while the user works in
    // another program, and a window manager hides the transients of a minimised window.
    : QDialog((type & MB_SYSTEMMODAL) ? nullptr : OwnerWidget(owner)),
      owner_(owner ? owner->GetHandle() : 0), type_(type) {
  setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  setModal(true);
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL))
    setWindowFlag(Qt::WindowStaysOnTopHint);

  auto *body = new QHBoxLayout;
  const QStyle::StandardPixmap icon = IconOf(type);
  if (icon != QStyle::SP_CustomBase) {
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    iconLabel->setAlignment(Qt::AlignTop);
    body->addWidget(iconLabel);
  }
  const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  auto *textLabel = new QLabel(message);
  textLabel->setTextFormat(Qt::PlainText);
  textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Short lines keep their blanks, which widen the box; long texts wrap like the system's box.
  if (message.size() > 120) {
    textLabel->setWordWrap(true);
    textLabel->setMinimumWidth(480);
  }
  body->addWidget(textLabel, 1);

  auto *row = new QHBoxLayout;
  row->addStretch();
  std::vector<int> ids = MessageBoxButtons(type);
  if (type & MB_HELP)
    ids.push_back(IDHELP);
  const std::size_t defaultIndex = ((type & MB_DEFMASK) >> 8);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int id = ids[i];
    auto *button = new QPushButton(QString::fromUtf8(ButtonText(id)));
    button->setAutoDefault(false);
    if (i == (defaultIndex < ids.size() ? defaultIndex : 0)) {
      button->setDefault(true);
      button->setFocus();
    }
    connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
    buttons_.emplace_back(id, button);
    row->addWidget(button);
  }
  row->addStretch();

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(row);
  // A window manager cuts a caption wider than its box: the box is as wide as its caption in a
  // bold title font, with room for the title bar's icon and buttons (as the system's box).
  QFont bold = font();
  bold.setBold(true);
  const int captionWidth = QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleBarRoom;
  layout->addSpacerItem(new QSpacerItem(std::min(captionWidth, kWidestCaption), 0,
                                        QSizePolicy::Fixed, QSizePolicy::Fixed));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

MessageBoxDialog::~MessageBoxDialog() {
  auto &boxes = OpenBoxes();
  boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
}

MessageBoxDialog *MessageBoxDialog::Innermost() {
  return OpenBoxes().empty() ? nullptr : OpenBoxes().back();
}

int MessageBoxDialog::Run() {
  OpenBoxes().push_back(this);
  int result = IDCANCEL;
  Runtime::Get().RunSystemLoop([&] { result = exec(); },
                               [this] {
                                 // Ended from outside (quit, an exception): the Esc answer.
                                 const auto &b = buttons_;
                                 const bool cancel =
                                     std::any_of(b.begin(), b.end(),
                                                 [](const auto &p) { return p.first == IDCANCEL; });
                                 done(cancel ? IDCANCEL : b.front().first);
                               });
  auto &boxes = OpenBoxes();
  boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
  return result;
}

bool MessageBoxDialog::Press(int id) {
  const bool present =
      std::any_of(buttons_.begin(), buttons_.end(), [id](const auto &p) { return p.first == id; });
  if (!present)
    return false;
  if (id != IDHELP) {
    done(id);
    return true;
  }
  // Help asks the owner and leaves the box open.
  const QPoint pos = QCursor::pos();
  HelpInfo info{HELPINFO_WINDOW, IDHELP, 0, 0, {pos.x(), pos.y()}};
  const Handle owner = owner_;
  Runtime::Get().Guarded([owner, &info] {
    if (Window *w = Window::FromHandle(owner))
      w->SendMessage(WM_HELP, 0, reinterpret_cast<LParam>(&info));
  });
  return true;
}

void MessageBoxDialog::reject() {
  // Esc and the close box answer only where the system lets them: Cancel, or the lone OK.
  for (const auto &[id, button] : buttons_)
    if (id == IDCANCEL) {
      done(IDCANCEL);
      return;
    }
  if ((type_ & MB_TYPEMASK) == MB_OK)
    done(IDOK);
}

} // namespace platform::detail
