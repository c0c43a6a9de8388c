#pragma once
// Keys as a person types them on a German keyboard, sent to the window that has the focus.

#include "platform/keyboard.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace cmdtest {

inline void Key(int vk) {
  platform::SendKeyInput(vk, true);
  platform::SendKeyInput(vk, false);
}

inline void Shifted(int vk) {
  platform::SendKeyInput(platform::VK_SHIFT, true);
  Key(vk);
  platform::SendKeyInput(platform::VK_SHIFT, false);
}

// Letters, digits, blanks, parentheses, '*', '+' and '='.
inline void TypeKeys(const std::string &text) {
  using namespace platform;
  for (char c : text) {
    if (std::isupper(static_cast<unsigned char>(c)))
      Shifted(c);
    else if (std::islower(static_cast<unsigned char>(c)))
      Key(std::toupper(static_cast<unsigned char>(c)));
    else if (std::isdigit(static_cast<unsigned char>(c)))
      Key(c);
    else if (c == '(')
      Shifted('8');
    else if (c == ')')
      Shifted('9');
    else if (c == '*')
      Key(VK_MULTIPLY);
    else if (c == '+')
      Key(VK_ADD);
    else if (c == '=')
      Shifted('0');
    else if (c == ' ')
      Key(VK_SPACE);
    else
      ADD_FAILURE() << "cannot type " << c;
  }
}

} // namespace cmdtest
