#include "platform/font.h"

#include "platform/handle_table.h"

namespace platform {

namespace {

// Never destroyed, so a font object that outlives the other statics can still let go of its
// handle.
HandleTable<Font> &Fonts() {
  static auto *const table = new HandleTable<Font>;
  return *table;
}

// The stock fonts are made on first use and never deleted.
const Font *MakeStock(const char *face) {
  FontDescription d;
  d.face = face;
  d.height = -11; // 8 points at 96 dots per inch
  return new Font(d);
}

} // namespace

Font::Font(const FontDescription &description) : description_(description) {
  handle_ = Fonts().Acquire(this);
}

Font::~Font() { Fonts().Release(handle_); }

Font *Font::FromHandle(Handle handle) { return handle ? Fonts().Find(handle) : nullptr; }

const Font *GetStockFont(int index) {
  switch (index) {
  case DEFAULT_GUI_FONT: {
    static const Font *const font = MakeStock("MS Shell Dlg");
    return font;
  }
  case ANSI_VAR_FONT: {
    static const Font *const font = MakeStock("MS Sans Serif");
    return font;
  }
  default:
    return nullptr;
  }
}

} // namespace platform
