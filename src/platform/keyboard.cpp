#include "platform/keyboard.h"

#include "platform/messages.h"
#include "platform/qt/runtime.h"

#include <QGuiApplication>

namespace platform {

bool IsKeyDown(int vk) {
  detail::Runtime &rt = detail::Runtime::Get();
  Qt::KeyboardModifier modifier = Qt::NoModifier;
  if (vk == VK_SHIFT)
    modifier = Qt::ShiftModifier;
  else if (vk == VK_CONTROL)
    modifier = Qt::ControlModifier;
  else if (vk == VK_MENU)
    modifier = Qt::AltModifier;
  if (modifier != Qt::NoModifier && (QGuiApplication::queryKeyboardModifiers() & modifier))
    return true;
  return rt.KeyDown(vk);
}

} // namespace platform
