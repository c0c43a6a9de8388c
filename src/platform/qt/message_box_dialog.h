#pragma once
// The message box of the program: the system's layout (icon, text, a row of buttons in the
// system's order, an optional Help button that leaves the box open), German button texts.

#include "platform/messages.h"

#include <QDialog>

#include <string_view>
#include <vector>

class QPushButton;

namespace platform {

class Window;

namespace detail {

class MessageBoxDialog : public QDialog {
public:
  MessageBoxDialog(Window *owner, std::string_view text, std::string_view caption, unsigned type);
  ~MessageBoxDialog() override;

  // Runs the box; the button pressed.
  int Run();
  // Presses a button of the box; false when it has none with this id.
  bool Press(int id);
  // The innermost box that is open, or nullptr.
  static MessageBoxDialog *Innermost();

  void reject() override; // Esc and the close box

private:
  Handle owner_;
  unsigned type_;
  std::vector<std::pair<int, QPushButton *>> buttons_;
};

} // namespace detail
} // namespace platform
