/*
 * Keeps a text, wraps it to the pane's width on demand and draws the lines from the scroll
 * position on. SetText and size changes only mark the pane for repainting; Rewrap does the work
 * when lines or limits are next needed. Scroll messages and the wheel all end in ScrollTo, which
 * keeps the position in range.
 */
#include "app/about/scroll_text.h"

#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/paint.h"

#include <algorithm>

using namespace platform;

namespace {

// Characters, not bytes: UTF-8 continuation bytes take no room.
int Columns(std::string_view s) {
  int n = 0;
  // Continuation bytes have the top bits 10, so "für" has four bytes but counts as three.
  for (char c : s)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

} // namespace

ScrollText::ScrollText(Window *parent, int id) : Window(parent, id) {}

// Dialog base units stand in for measured text; a parent that is not a dialog gives the fixed
// fallback.
int ScrollText::LineHeight() const {
  const auto *dialog = dynamic_cast<const Dialog *>(GetParent());
  return dialog ? dialog->GetBaseUnits().cy : 13;
}

int ScrollText::CharWidth() const {
  const auto *dialog = dynamic_cast<const Dialog *>(GetParent());
  return dialog ? dialog->GetBaseUnits().cx : 6;
}

void ScrollText::SetText(std::string_view text) {
  text_.assign(text);
  // No client width is negative, so -1 forces the next Rewrap even at an unchanged width.
  wrapWidth_ = -1;
  pos_ = 0;
  InvalidateRect(*this);
}

void ScrollText::Rewrap() {
  const int width = GetClientRect().Width();
  if (width == wrapWidth_)
    return;
  // Must be stored before MaxScrollPos is called below: that calls Rewrap again, which returns at
  // once only because the width now matches.
  wrapWidth_ = width;
  lines_.clear();
  // A width of 604 with characters 6 wide gives 100 columns; very narrow panes still get 8.
  const int columns = std::max(8, (width - 4) / std::max(1, CharWidth()));
  std::string_view rest = text_;
  while (true) {
    const std::size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // Word wrap of one paragraph.
    std::string current;
    std::size_t i = 0;
    if (line.empty())
      lines_.emplace_back();
    while (i < line.size()) {
      std::size_t j = line.find(' ', i);
      if (j == std::string_view::npos)
        j = line.size();
      const std::string_view word = line.substr(i, j - i);
      // The 1 is the joining space: with 8 columns, "Orvalis" and "ist" need 7 + 1 + 3 = 11, so a
      // new line starts. A word longer than the limit is not split.
      if (!current.empty() && Columns(current) + 1 + Columns(word) > columns) {
        lines_.push_back(current);
        current.clear();
      }
      if (!current.empty())
        current += ' ';
      current += word;
      i = j + 1;
    }
    if (!current.empty())
      lines_.push_back(current);
    if (eol == std::string_view::npos)
      break;
    rest.remove_prefix(eol + 1);
  }
  // A wider pane can need fewer lines, which may leave the old position past the end.
  pos_ = std::min(pos_, MaxScrollPos());
}

const std::vector<std::string> &ScrollText::GetLines() {
  Rewrap();
  return lines_;
}

// Counts whole lines only, and at least one so that page steps still move.
int ScrollText::VisibleLines() const {
  return std::max(1, GetClientRect().Height() / std::max(1, LineHeight()));
}

int ScrollText::MaxScrollPos() {
  Rewrap();
  return std::max(0, static_cast<int>(lines_.size()) - VisibleLines());
}

void ScrollText::ScrollTo(int pos) {
  // Requests past the end stop at the last position; the about dialog's timer relies on this to
  // notice the end.
  pos = std::clamp(pos, 0, MaxScrollPos());
  if (pos == pos_)
    return;
  pos_ = pos;
  InvalidateRect(*this);
}

void ScrollText::Paint(WParam wParam) {
  auto *dc = reinterpret_cast<DeviceContext *>(wParam);
  if (!dc)
    return;
  Rewrap();
  const Rect client = GetClientRect();
  Brush background;
  background.colour = GetSysColor(COLOR_WINDOW);
  dc->FillRect(client, background);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(0);
  const int h = LineHeight();
  // Goes on until y passes the bottom edge, so a partly visible last line is drawn too.
  for (int i = pos_, y = 1; i < static_cast<int>(lines_.size()) && y < client.bottom; ++i, y += h)
    dc->TextOut({3, y}, lines_[static_cast<std::size_t>(i)]);
}

std::optional<LResult> ScrollText::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    Paint(m.wParam);
    return 0;
  case WM_ERASEBKGND:
    // Paint fills the whole client area itself, so the background counts as erased.
    return 1;
  case WM_SIZE:
    InvalidateRect(*this);
    return 0;
  case WM_VSCROLL:
    switch (static_cast<int>(LowWord(m.wParam))) {
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The high word is read as signed, so a negative position ends at 0 instead of the bottom.
      ScrollTo(static_cast<int16_t>(HighWord(m.wParam)));
      break;
    case SB_LINEUP:
      ScrollTo(pos_ - 1);
      break;
    case SB_LINEDOWN:
      ScrollTo(pos_ + 1);
      break;
    case SB_PAGEUP:
      ScrollTo(pos_ - VisibleLines());
      break;
    case SB_PAGEDOWN:
      ScrollTo(pos_ + VisibleLines());
      break;
    case SB_TOP:
      ScrollTo(0);
      break;
    case SB_BOTTOM:
      ScrollTo(MaxScrollPos());
      break;
    default:
      break;
    }
    return 0;
  case WM_MOUSEWHEEL:
    // Multiplying before dividing keeps small wheel steps: a delta of 40 gives 120 / 120 = 1 line,
    // a full notch of 120 gives 3 lines up.
    ScrollTo(pos_ - 3 * static_cast<int16_t>(HighWord(m.wParam)) / WHEEL_DELTA);
    return 0;
  default:
    return Window::Respond(m);
  }
}
