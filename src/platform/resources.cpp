/*
 * Holds a program's dialogs, menus, accelerators, images, cursors and strings in memory and finds
 * them by id. DialogTemplate builds a dialog step by step and owns the texts that its specs point
 * to. ResourceModule hands out pointers to its own entries, or null when an id is unknown, and
 * draws vector bitmaps only when they are first asked for. The remaining functions scale dialog
 * units to pixels.
 */
#include "platform/resources.h"

#include "platform/vector_picture.h"

namespace platform {

namespace {

// a * b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c) {
  // The product is formed in 64 bits so that it cannot overflow. 7 * 6 / 4 is 10.5 and gives (42 +
  // 2) / 4 = 11; -7 gives -11. The divisor must be positive.
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

template <class M> auto Find(const M &map, const ResourceId &id) -> decltype(&map.begin()->second) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

} // namespace

DialogTemplate::DialogTemplate(std::string caption, Size dlu, std::uint32_t style, FontSpec font)
    : caption_(std::move(caption)), face_(font.face ? font.face : ""), dlu_(dlu), style_(style),
      font_(font) {
  // The initializer copied the caller's pointer, which may not outlive the call, so it is
  // redirected to the template's own copy.
  font_.face = face_.c_str();
}

DialogTemplate &DialogTemplate::Add(ControlKind kind, int id, std::string_view text,
                                    const Rect &dlu, std::uint32_t style) {
  texts_.emplace_back(text);
  // The control points into texts_, whose strings therefore must stay in place as more are added.
  controls_.push_back({kind, id, texts_.back().c_str(), dlu, style});
  return *this;
}

// The spec borrows its texts, so the template must outlive it unchanged.
DialogSpec DialogTemplate::Spec() const {
  DialogSpec spec;
  spec.caption = caption_.c_str();
  spec.font = font_;
  spec.font.face = face_.c_str();
  spec.dlu = dlu_;
  spec.style = style_;
  spec.controls = controls_;
  return spec;
}

void ResourceModule::Add(std::span<const StringSpec> strings) {
  // A repeated id replaces the earlier text. Null is stored as an empty string, which LoadString
  // also returns for an unknown id.
  for (const StringSpec &s : strings)
    strings_[s.id] = s.text ? s.text : "";
}

const DialogSpec *ResourceModule::FindDialog(const ResourceId &id) const {
  return Find(dialogs_, id);
}
const MenuSpec *ResourceModule::FindMenu(const ResourceId &id) const { return Find(menus_, id); }
const AcceleratorTableSpec *ResourceModule::FindAccelerators(const ResourceId &id) const {
  return Find(accelerators_, id);
}
const ImageSpec *ResourceModule::FindIcon(const ResourceId &id) const { return Find(icons_, id); }
void ResourceModule::AddVectorBitmap(const ResourceId &id, int size, std::string_view shapes) {
  // FindBitmap looks in bitmaps_ first, so an older image under this id would hide the new one.
  // Pointers to that image become invalid.
  bitmaps_.erase(id);
  vectorBitmaps_[id] = {size, shapes, {}};
}

const ImageSpec *ResourceModule::FindBitmap(const ResourceId &id) const {
  if (const ImageSpec *found = Find(bitmaps_, id))
    return found;
  auto it = vectorBitmaps_.find(id);
  if (it == vectorBitmaps_.end())
    return nullptr;
  VectorBitmap &v = it->second;
  v.pixels = RenderVectorPicture(v.shapes, v.size);
  // A picture that cannot be drawn is dropped, so later lookups do not try again.
  if (v.pixels.empty()) {
    vectorBitmaps_.erase(it);
    return nullptr;
  }
  return &(bitmaps_[id] = ImageSpec{id, {v.size, v.size}, v.pixels});
}
const CursorSpec *ResourceModule::FindCursor(const ResourceId &id) const {
  return Find(cursors_, id);
}

std::string ResourceModule::LoadString(int id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : it->second;
}

ResourceModule &ApplicationModule() {
  static ResourceModule module;
  return module;
}

Rect DialogUnitsToPixels(const Rect &dlu, DialogBaseUnits base) {
  return {MulDiv(dlu.left, base.cx, 4), MulDiv(dlu.top, base.cy, 8), MulDiv(dlu.right, base.cx, 4),
          MulDiv(dlu.bottom, base.cy, 8)};
}

// Sizes and rectangles can round differently: with base.cx 6 a width of 1 gives 2, but edges 1 and
// 2 give 2 and 3, one pixel apart.
Size DialogUnitsToPixels(Size dlu, DialogBaseUnits base) {
  return {MulDiv(dlu.cx, base.cx, 4), MulDiv(dlu.cy, base.cy, 8)};
}

} // namespace platform
