#pragma once
// Resources as C++ data: dialog templates, menus, accelerator tables, string tables, icons and
// bitmaps, looked up by id in a module. The program's own resources live in res/ folders beside
// their users and are added to the application's module at start-up.

#include "platform/geometry.h"

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A resource id: a number or a name.
struct ResourceId {
  ResourceId(int n) : number(n) {}
  ResourceId(const char *n) : name(n ? n : "") {}
  ResourceId(std::string n) : name(std::move(n)) {}
  bool IsName() const { return !name.empty(); }
  int number = 0;
  std::string name;
  friend bool operator<(const ResourceId &a, const ResourceId &b) {
    return a.name != b.name ? a.name < b.name : a.number < b.number;
  }
};

enum class ControlKind {
  Static,
  Edit,
  Button, // push, default, check, 3-state, radio, group box, owner-drawn (by style)
  ListBox,
  ComboBox,
  ScrollBar,
  TrackBar,
  UpDown,
  ProgressBar,
  TabControl,
};

// Font of a dialog: face and size in points ("MS Sans Serif" 8 is the classic dialog font).
struct FontSpec {
  const char *face = "MS Sans Serif";
  int points = 8;
  bool bold = false;
};

// A rectangle given as the resource scripts give it: x, y, width, height.
constexpr Rect DluRect(int x, int y, int cx, int cy) { return {x, y, x + cx, y + cy}; }

// One control of a dialog template: rectangle in dialog units (left, top, right, bottom).
// WS_CHILD and WS_VISIBLE are implied unless the control is hidden by style kHidden below.
struct ControlSpec {
  ControlKind kind = ControlKind::Static;
  int id = -1;
  const char *text = "";
  Rect dlu;
  std::uint32_t style = 0;
};
// A control of a template that starts hidden (the window system's WS_VISIBLE left out).
inline constexpr std::uint32_t kHidden = 0x80000000u; // the bit of WS_POPUP, unused by controls

// A dialog template. The size is the client area in dialog units.
struct DialogSpec {
  ResourceId id = 0;
  const char *caption = "";
  FontSpec font;
  Size dlu;
  std::uint32_t style = 0; // WS_..., DS_...
  std::span<const ControlSpec> controls;
};

// A template made at run time: owns its texts and controls. Spec() views it; the view stays
// valid until the template is changed or destroyed.
class DialogTemplate {
public:
  DialogTemplate(std::string caption, Size dlu, std::uint32_t style = 0, FontSpec font = {});
  DialogTemplate &Add(ControlKind kind, int id, std::string_view text, const Rect &dlu,
                      std::uint32_t style = 0);
  DialogSpec Spec() const;
  std::size_t Count() const { return controls_.size(); }

private:
  std::string caption_;
  std::string face_;
  Size dlu_;
  std::uint32_t style_;
  FontSpec font_;
  std::deque<std::string> texts_; // stable addresses for the const char* of the specs
  std::vector<ControlSpec> controls_;
};

// A menu resource: a flat list in which MF_POPUP opens a level and kEndPopup closes it.
//   {MF_POPUP, 0, "&Datei"}, {0, 101, "&Öffnen..."}, {MF_SEPARATOR}, {0, 102, "&Ende"},
//   {kEndPopup}
struct MenuItemSpec {
  unsigned flags = 0; // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, kEndPopup
  int id = 0;
  const char *text = "";
};
inline constexpr unsigned kEndPopup = 0x80000000u;
struct MenuSpec {
  ResourceId id = 0;
  std::span<const MenuItemSpec> items;
};

// An accelerator: FVIRTKEY with a virtual-key code, else a character; FALT, FCONTROL, FSHIFT.
struct AcceleratorSpec {
  unsigned flags = 0;
  int key = 0;
  int command = 0;
  friend bool operator==(const AcceleratorSpec &, const AcceleratorSpec &) = default;
};
struct AcceleratorTableSpec {
  ResourceId id = 0;
  std::span<const AcceleratorSpec> entries;
};

struct StringSpec {
  int id = 0;
  const char *text = "";
};

// An icon or bitmap: 32-bit pixels 0xAARRGGBB, row by row from the top.
struct ImageSpec {
  ResourceId id = 0;
  Size size;
  std::span<const std::uint32_t> pixels;
};

// A cursor: its image (as ImageSpec) and the hot spot, in pixels from the image's top left.
struct CursorSpec {
  ResourceId id = 0;
  Size size;
  std::span<const std::uint32_t> pixels;
  Point hotSpot;
};

// Resources of one module (the application, or a library of dialogs). Lookups answer nullptr
// for an id the module lacks.
class ResourceModule {
public:
  void Add(const DialogSpec &spec) { dialogs_[spec.id] = spec; }
  void Add(const MenuSpec &spec) { menus_[spec.id] = spec; }
  void Add(const AcceleratorTableSpec &spec) { accelerators_[spec.id] = spec; }
  void Add(std::span<const StringSpec> strings);
  void AddIcon(const ImageSpec &spec) { icons_[spec.id] = spec; }
  void AddBitmap(const ImageSpec &spec) {
    vectorBitmaps_.erase(spec.id);
    bitmaps_[spec.id] = spec;
  }
  // A size x size bitmap drawn from vector-picture shapes (vector_picture.h) on its first
  // lookup, as most pictures are never shown in a run; the text must outlive the module.
  // Malformed shapes leave no bitmap.
  void AddVectorBitmap(const ResourceId &id, int size, std::string_view shapes);
  void AddCursor(const CursorSpec &spec) { cursors_[spec.id] = spec; }

  const DialogSpec *FindDialog(const ResourceId &id) const;
  const MenuSpec *FindMenu(const ResourceId &id) const;
  const AcceleratorTableSpec *FindAccelerators(const ResourceId &id) const;
  const ImageSpec *FindIcon(const ResourceId &id) const;
  const ImageSpec *FindBitmap(const ResourceId &id) const;
  const CursorSpec *FindCursor(const ResourceId &id) const;
  // The string with this id; empty when there is none.
  std::string LoadString(int id) const;
  bool HasString(int id) const { return strings_.count(id) != 0; }

private:
  std::map<ResourceId, DialogSpec> dialogs_;
  std::map<ResourceId, MenuSpec> menus_;
  std::map<ResourceId, AcceleratorTableSpec> accelerators_;
  std::map<int, std::string> strings_;
  std::map<ResourceId, ImageSpec> icons_;
  struct VectorBitmap {
    int size = 0;
    std::string_view shapes;
    std::vector<std::uint32_t> pixels; // once drawn
  };
  // Drawn bitmaps join bitmaps_ on their first lookup.
  mutable std::map<ResourceId, ImageSpec> bitmaps_;
  mutable std::map<ResourceId, VectorBitmap> vectorBitmaps_;
  std::map<ResourceId, CursorSpec> cursors_;
};

// The application's own module.
ResourceModule &ApplicationModule();

// Dialog base units of a font: the average character width and the character height in
// pixels, as the window system measures them. One horizontal dialog unit is a quarter of the
// width, one vertical unit an eighth of the height.
struct DialogBaseUnits {
  int cx = 6;
  int cy = 13;
};
DialogBaseUnits MeasureDialogFont(const FontSpec &font);
// Dialog units to pixels with base units (rounded as the window system does).
Rect DialogUnitsToPixels(const Rect &dlu, DialogBaseUnits base);
Size DialogUnitsToPixels(Size dlu, DialogBaseUnits base);

} // namespace platform
