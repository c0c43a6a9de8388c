#pragma once
// The picture buttons of the management dialog's top row: the current set in a data view, as a
// new plot, in a data-entry window. Each paints its small picture over the button's face.

#include "platform/controls/button.h"

enum class ZuwsGlyph { View, Plot, Grid };

class ZuwsGlyphButton : public platform::Button {
public:
  ZuwsGlyphButton(platform::Window *parent, int id, ZuwsGlyph glyph)
      : platform::Button(parent, id), glyph_(glyph) {}
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

private:
  ZuwsGlyph glyph_;
};
