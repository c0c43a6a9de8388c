/*
 * Converts a window's top-left corner to one 32-bit word and back. Packing and placing must be
 * given the same reference, since the word does not record whether it holds client or screen
 * coordinates.
 */
#include "ui/shell/packed_window_pos.h"

#include "platform/dc.h"
#include "platform/messages.h"
#include "platform/window.h"

#include <algorithm>

using namespace platform;

uint32_t PackPos(int x, int y) {
  // The mask keeps a negative y from overwriting x: (3, -1) gives 0x0003FFFF.
  return (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) & 0xFFFFu);
}

bool PackWindowPos(uint32_t &out, const Window *window, const Window *reference) {
  if (!window || !window->Exists()) {
    out = kNoWindowPos;
    return false;
  }
  const Rect r = window->GetWindowRect();
  Point p{r.left, r.top};
  if (reference && reference->Exists())
    p = reference->ScreenToClient(p);
  out = PackPos(p.x, p.y);
  return true;
}

void PlaceWindowAtPackedPos(Window &window, uint32_t packed, const Window *reference) {
  if (packed == kNoWindowPos)
    return;
  // The int16_t casts bring back the sign, so 0xFFF6 becomes -10.
  Point p{static_cast<int16_t>(packed >> 16), static_cast<int16_t>(packed & 0xFFFFu)};
  if (reference && reference->Exists())
    p = reference->ClientToScreen(p);
  const Rect r = window.GetWindowRect();
  // With w = 800, b is 100 and x is held between -700 and screenWidth - 100.
  const int w = r.Width(), b = w / 8;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The caption: what lies above the client area.
  const int caption = window.Exists() ? std::max(window.ClientToScreen({0, 0}).y - r.top, 0) : 0;
  if (p.x + w < b)
    p.x = b - w;
  else if (p.x > screenWidth - b)
    p.x = screenWidth - b;
  // The outer max runs last, so the top edge wins if both limits conflict.
  p.y = std::max(std::min(p.y, screenHeight - caption), 0);
  window.SetWindowPos(0, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceWindowAt(Window &window, int x, int y, const Window *reference) {
  PlaceWindowAtPackedPos(window, PackPos(x, y), reference);
}
