/*
 * Writes the state of a frame's toolbars to a settings store and applies it again. Saving puts the
 * frame's switches and the list of bar ids under one key, each bar's values under a subkey named
 * after its id, and, once all that has succeeded, Qt's dock state beside the switches. Loading
 * walks the bars the frame has now: first the switches, then captions, gadgets and visibility,
 * then the dock state, and last the visibility once more.
 */
#include "platform/mdi_frame.h"
#include "platform/qt/runtime.h"
#include "platform/qt/window_peer.h"
#include "platform/settings_store.h"
#include "platform/toolbar.h"

#include <QByteArray>
#include <QMainWindow>
#include <QToolBar>

#include <string>

namespace platform {

using detail::Runtime;

namespace {

std::string ToolbarsKey() { return std::string(kSettingsRoot) + "\\Toolbars"; }

// The id ties saved values to a bar, not its place in the list: bar 7 uses the subkey Toolbar7. A
// bar whose id changes between runs no longer finds its values.
std::string BarKey(int id) { return ToolbarsKey() + "\\Toolbar" + std::to_string(id); }

// Null when the frame has no peer or its widget is no QMainWindow; saving and loading then go on
// without the dock state.
QMainWindow *MainOf(MdiFrame &frame) {
  return frame.GetPeer() ? qobject_cast<QMainWindow *>(frame.GetPeer()->Widget()) : nullptr;
}

// 0-3 the dock (top, bottom, left, right), 4 floating.
int LocationOf(const Toolbar &bar) {
  return bar.IsFloating() ? 4 : static_cast<int>(bar.GetDock());
}

} // namespace

bool SaveToolbarLayout(MdiFrame &frame, SettingsStore &store) {
  const std::string key = ToolbarsKey();
  if (!store.CreateKey(key))
    return false;
  const std::vector<Toolbar *> bars = frame.GetToolbars();
  bool ok = store.WriteDword(key, "Count", static_cast<std::uint32_t>(bars.size())) &&
            store.WriteDword(key, "Tooltips", frame.GetTooltips() ? 1 : 0) &&
            store.WriteDword(key, "AccKeys", 1) &&
            store.WriteDword(key, "DrawGripper", frame.GetGrippers() ? 1 : 0) &&
            store.WriteDword(key, "FlatStyle", frame.GetFlatStyle() ? 1 : 0) &&
            store.WriteDword(key, "HintMode", static_cast<std::uint32_t>(frame.GetHintMode()));
  // Value names are positions and values are bar ids. The first failed write ends the loop, and
  // what was written before it stays in the store.
  for (std::size_t i = 0; ok && i < bars.size(); ++i) {
    const Toolbar &bar = *bars[i];
    ok = store.WriteDword(key, std::to_string(i), static_cast<std::uint32_t>(bar.GetId()));
    const std::string barKey = BarKey(bar.GetId());
    // The old layout's positions must not survive a shorter one.
    store.DeleteKey(barKey);
    ok = ok && store.CreateKey(barKey);
    const Rect r = bar.GetWindowRect();
    // Coordinates can be negative and are stored as their 32-bit pattern: a left of -8 becomes
    // 4294967288.
    ok = ok && store.WriteString(barKey, "Name", bar.GetCaption()) &&
         store.WriteDword(barKey, "Visible", bar.IsVisible() ? 1 : 0) &&
         store.WriteDword(barKey, "Default", 0) &&
         store.WriteDword(barKey, "Location", static_cast<std::uint32_t>(LocationOf(bar))) &&
         store.WriteDword(barKey, "Left", static_cast<std::uint32_t>(r.left)) &&
         store.WriteDword(barKey, "Top", static_cast<std::uint32_t>(r.top)) &&
         store.WriteDword(barKey, "Right", static_cast<std::uint32_t>(r.right)) &&
         store.WriteDword(barKey, "Bottom", static_cast<std::uint32_t>(r.bottom));
    const std::vector<int> &layout = bar.GetLayout();
    ok = ok && store.WriteDword(barKey, "GadgetCount", static_cast<std::uint32_t>(layout.size()));
    // The layout {101, 0, 102} gives GadgetCount 3 and the values "0" = 101, "1" = 0, "2" = 102,
    // so separators keep their positions.
    for (std::size_t p = 0; ok && p < layout.size(); ++p)
      ok = store.WriteDword(barKey, std::to_string(p), static_cast<std::uint32_t>(layout[p]));
  }
  if (ok)
    if (QMainWindow *main = MainOf(frame)) {
      const QByteArray state = main->saveState();
      ok = store.WriteBinary(key, "DockState",
                             {reinterpret_cast<const std::uint8_t *>(state.constData()),
                              static_cast<std::size_t>(state.size())});
    }
  return ok;
}

bool LoadToolbarLayout(MdiFrame &frame, SettingsStore &store) {
  const std::string key = ToolbarsKey();
  if (!store.KeyExists(key))
    return false;
  auto flag = [&](const char *name, bool current) {
    const auto v = store.ReadDword(key, name);
    return v ? *v != 0 : current;
  };
  frame.SetTooltips(flag("Tooltips", frame.GetTooltips()));
  frame.SetGrippers(flag("DrawGripper", frame.GetGrippers()));
  frame.SetFlatStyle(flag("FlatStyle", frame.GetFlatStyle()));
  if (const auto mode = store.ReadDword(key, "HintMode"))
    frame.SetHintMode(static_cast<int>(*mode));
  // Saved bars that the frame does not have are ignored; a bar without a subkey keeps its present
  // state.
  for (Toolbar *bar : frame.GetToolbars()) {
    const std::string barKey = BarKey(bar->GetId());
    if (!store.KeyExists(barKey))
      continue;
    if (const auto name = store.ReadString(barKey, "Name"))
      bar->SetCaption(*name);
    // A missing count, or one above 4096, leaves the bar's layout alone, while a count of 0
    // empties it. A missing position is skipped and the later gadgets move up.
    if (const auto count = store.ReadDword(barKey, "GadgetCount"); count && *count <= 4096) {
      std::vector<int> layout;
      for (std::uint32_t p = 0; p < *count; ++p)
        if (const auto id = store.ReadDword(barKey, std::to_string(p)))
          layout.push_back(static_cast<int>(*id));
      bar->SetLayout(layout);
    }
    if (const auto visible = store.ReadDword(barKey, "Visible"))
      bar->Show(*visible ? SW_SHOW : SW_HIDE);
  }
  // Qt finds the bars by their object names when it restores, so they must exist by now.
  if (const auto state = store.ReadBinary(key, "DockState"))
    if (QMainWindow *main = MainOf(frame))
      Runtime::Get().Sync([&] {
        main->restoreState(QByteArray(reinterpret_cast<const char *>(state->data()),
                                      static_cast<qsizetype>(state->size())));
      });
  // The dock state knows the bars' visibility as well; the values above decide.
  for (Toolbar *bar : frame.GetToolbars())
    if (const auto visible = store.ReadDword(BarKey(bar->GetId()), "Visible"))
      bar->Show(*visible ? SW_SHOW : SW_HIDE);
  return true;
}

} // namespace platform
