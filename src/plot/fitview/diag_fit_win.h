#pragma once
// The view of a fit: a single-diagram window with six curve slots (data, model and difference
// curves, decided by the fit window) whose curves are in the diagram or held back, and a picture
// cache: the static slots are drawn once into a memory bitmap with the diagram's frame and axes,
// so that while a fit runs only the dynamic (model) curves are drawn again.

#include "plot/window/diag_prn_win.h"

#include <cstdint>
#include <memory>

class Arry;
class Curve;
namespace platform {
class MemoryDC;
}

inline constexpr int kFitSlots = 6;
// Slot k is static when bit k is set: slots 0 and 3 (the data), the others dynamic.
inline constexpr uint32_t kFitStaticSlots = 0x49249249;

// Slot states.
enum : int32_t {
  SlotEmpty = -1,
  SlotHeld = 0,  // the curve is the window's, not in the diagram
  SlotShown = 1, // the curve is in the diagram
};

class DiagFitWin : public DiagPrnWin {
public:
  explicit DiagFitWin(const char *title);
  ~DiagFitWin() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // A change of the diagram: a layout change fixes the layout, 0x200 fixes the limits; the
  // cache is rebuilt at the next paint. The frame is not told.
  void NotifyChanged(int change = 0) override;

  // The curve of slot k (null for an empty slot or k > 5).
  Curve *SlotCurve(int k) const;
  int32_t SlotState(int k) const { return k >= 0 && k < kFitSlots ? states_[k] : SlotEmpty; }
  uint32_t StaticMask() const { return staticMask_; }
  // A new curve of X and Y (owned by the curve when own) in slot k with the palette colour
  // index colour, held by the window; the slot's former curve is deleted. Null for k > 5.
  Curve *SetSlotCurve(int k, Arry *x, Arry *y, int16_t colour, bool own = false);
  // Puts a held curve into the diagram at its slot's place, or takes a shown one out.
  Curve *ShowSlot(int k, bool show);
  // 0 line, 1 small symbols, 2 large symbols; the former style, -1 without a curve.
  int SetSlotStyle(int style, int k);

  void Redraw(bool invalidateCache);
  void InvalidateCache() { cacheValid_ = false; }
  void DeleteCache();
  bool CacheValid() const { return cache_ && cacheValid_; }
  const platform::MemoryDC *Cache() const { return cache_.get(); }
  // Hides the marked curves (all for a marked data area) that the fit window lets go.
  void DeleteMarkedCurves();
  // Draws the view on dc over rect: cached draws the static part from the cache and the dynamic
  // curves over it; false when more than two drawing errors occurred.
  bool PaintFit(platform::DeviceContext &dc, const platform::Rect &rect, bool cached);
  // Whether the clipboard's object may be pasted into the view; curves, diagrams, plots and
  // polynomials may not (with message: said in an error box).
  bool CanPasteHere(bool message);

protected:
  void SetupWindow() override;
  bool OnKey(int key) override;

private:
  platform::LResult EvPaint(const platform::Message &m);
  void CmCut();
  void CmDelete();
  void CmPaste();
  void CePaste(platform::CommandEnabler &ce);
  // The diagram's curve index of slot k (the shown slots before it), -1 when not shown.
  int32_t DiagramIndex(int k) const;
  bool HasDynamicShown() const;
  void LayoutForPaint();

  std::unique_ptr<platform::MemoryDC> cache_;
  bool cacheValid_ = false;
  bool partialRepaint_ = false;
  Curve *curves_[kFitSlots] = {};
  int32_t states_[kFitSlots] = {SlotEmpty, SlotEmpty, SlotEmpty, SlotEmpty, SlotEmpty, SlotEmpty};
  uint32_t staticMask_ = kFitStaticSlots;
};
