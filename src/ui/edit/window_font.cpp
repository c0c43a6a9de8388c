#include "ui/edit/window_font.h"

#include "platform/prompter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Far beyond any readable size; keeps the arithmetic and the renderer out of trouble.
constexpr int kMaxFontHeight = 16384;

// The magnitude of height grows (step > 0) or shrinks (step < 0) by |height| x |step|, rounded
// up, at least 1; the sign of height stays (a cell height stays a cell height).
int SteppedHeight(int height, double step) {
  const double magnitude = std::abs(static_cast<double>(height));
  const double d = std::max(std::ceil(magnitude * std::abs(step)), 1.0);
  // Never down to 0, which would mean the default size.
  const double grown = std::clamp(step > 0 ? magnitude + d : magnitude - d, 1.0,
                                  static_cast<double>(kMaxFontHeight));
  const int result = static_cast<int>(grown);
  return height < 0 ? -result : result;
}

} // namespace

void ChangeWindowFont(platform::FontHolder &font, platform::Window &window, double step) {
  if (!std::isfinite(step))
    return;
  const platform::Font *stock = platform::GetStockFont(platform::DEFAULT_GUI_FONT);
  platform::FontDescription description = font ? font->GetDescription() : stock->GetDescription();
  if (step != 0) {
    // Height 0 is the default size: step from the default font's height.
    const int height = description.height ? description.height : stock->GetDescription().height;
    description.height = SteppedHeight(height, step);
  } else {
    platform::FontDialogSpec spec;
    spec.font = description;
    spec.flags = platform::CF_SCREENFONTS | platform::CF_INITTOLOGFONTSTRUCT;
    const auto chosen = platform::GetPrompter().AskFont(&window, spec);
    if (!chosen)
      return;
    description = chosen->font;
  }
  font = std::make_unique<platform::Font>(description);
  window.SendMessage(platform::WM_SETFONT, font->GetHandle(), 1);
}

void EnsureWindowFont(platform::FontHolder &font, platform::Window &window) {
  if (!font)
    font = std::make_unique<platform::Font>(
        platform::GetStockFont(platform::DEFAULT_GUI_FONT)->GetDescription());
  window.SendMessage(platform::WM_SETFONT, font->GetHandle(), 0);
}
