#pragma once
// Keys typed as a person types them: the held keys go down, the key is struck, then the held
// keys come up again in reverse order.

#include "platform/keyboard.h"

#include <initializer_list>
#include <iterator>

namespace uitest {

inline void TypeKey(int vk, std::initializer_list<int> held = {},
                    platform::Window *target = nullptr) {
  for (int h : held)
    platform::SendKeyInput(h, true, target);
  platform::SendKeyInput(vk, true, target);
  platform::SendKeyInput(vk, false, target);
  for (auto it = std::rbegin(held); it != std::rend(held); ++it)
    platform::SendKeyInput(*it, false, target);
}

} // namespace uitest
