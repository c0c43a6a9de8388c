/*
 * Runs the platform's colour dialog with a 16-entry palette as its custom colours and turns the
 * answer into a palette index. Edited custom colours go back into the palette first, then the
 * chosen colour is looked up among them, so a colour defined in this same run is found too. The
 * two settings functions load and store such a palette, one value per entry.
 */
#include "ui/colour/choose_color_box.h"

#include "platform/dc.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "platform/window.h"
#include "ui/help/help.h"
#include "ui/settings/settings_key.h"

#include <algorithm>

namespace {
int Clamp255(int v) { return std::clamp(v, 0, 255); }
} // namespace

platform::Colour ResolveColour(platform::Colour c) {
  if ((c & 0xFF000000u) == 0x80000000u) {
    return platform::GetSysColor(static_cast<int>(c & 0xFF)) & 0x00FFFFFFu;
  }
  return c & 0x00FFFFFFu;
}

int32_t ChooseColorBox(platform::Window *parent, PaletteColours &palette, int helpContext) {
  platform::ColourDialogSpec spec;
  spec.flags = platform::CC_RGBINIT | platform::CC_SHOWHELP;
  std::copy(palette, palette + kPaletteSize, spec.custom.begin());
  spec.help = [parent, helpContext] { ShowHelpContext(parent, helpContext); };
  const std::optional<platform::Colour> chosen = platform::GetPrompter().AskColour(parent, spec);
  if (!chosen)
    return -1;
  bool changed = false;
  for (int i = 0; i < kPaletteSize; ++i) {
    const platform::Colour custom = ResolveColour(spec.custom[static_cast<size_t>(i)]);
    // Both sides are resolved, so an entry that names a system colour keeps that name unless its
    // RGB value differs.
    if (custom != ResolveColour(palette[i])) {
      palette[i] = custom;
      changed = true;
    }
  }
  const platform::Colour wanted = ResolveColour(*chosen);
  int32_t index = -1;
  // The loop runs to the end, so with entries 2 and 7 equal the index is 7.
  for (int i = 0; i < kPaletteSize; ++i)
    if (ResolveColour(spec.custom[static_cast<size_t>(i)]) == wanted)
      index = i;
  if (index < 0)
    return -1;
  // Index 5 with a changed palette gives 0x80000005, which is negative: callers must compare with
  // -1, not test the sign.
  return changed ? static_cast<int32_t>(static_cast<uint32_t>(index) | 0x80000000u) : index;
}

int32_t ChooseColorIndex(platform::Window *parent, PaletteColours &palette, int helpContext) {
  const int32_t result = ChooseColorBox(parent, palette, helpContext);
  // -1 is tested before the mask, which would turn it into 255.
  return result == -1 ? -1 : (result & 0xFF);
}

bool ReadCustomColors(PaletteColours &palette, SettingsKey *section, const char *nameFormat) {
  if (!section)
    return false;
  for (int n = 1; n <= kPaletteSize; ++n) {
    int rgb[3];
    if (section->ReadIntListF(nameFormat, n, rgb, 3) == 3)
      palette[n - 1] = platform::MakeColour(Clamp255(rgb[0]), Clamp255(rgb[1]), Clamp255(rgb[2]));
  }
  return true;
}

bool WriteCustomColors(const PaletteColours &palette, SettingsKey *section,
                       const char *nameFormat) {
  if (!section)
    return false;
  bool ok = true;
  for (int i = 0; i < kPaletteSize; ++i) {
    const int rgb[3] = {platform::RedOf(palette[i]), platform::GreenOf(palette[i]),
                        platform::BlueOf(palette[i])};
    // The write stands left of &&, so one failure does not skip the entries after it.
    ok = section->WriteIntListF(nameFormat, i + 1, rgb, 3) && ok;
  }
  return ok;
}
