// Section "Fit": the start folder and recent lists of fit windows and the styles of the three
// curve slots (data, model, differences).

#include "fit/window/fit_frame.h"

#include "diagram/curve.h"
#include "diagram/curve_layout_records.h"
#include "fit/window/fit_window.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"

#include <memory>

namespace {

constexpr const char *kSection = "Fit";
constexpr int kNameLength = 1024;
constexpr int kSymbolSize = 70;

// The slot's defaults where the section has no value.
int DefaultSymbol(int slot) { return slot == 0 ? 4 : 0; }
int DefaultStyle(int slot) { return slot == 2 ? 4444 : -4444; }
int DefaultDensity(int slot) { return slot == 0 ? -33 : 33; }

// Both lists live in the RecentLists singleton under one group, so fit windows share them. The
// HasList tests keep a second window from setting them up again. Each Setup gets a settings key
// opened for it, separate from the one ReadSettings reads through.
void AttachRecentLists(platform::Window *window) {
  RecentLists &lists = RecentLists::Instance();
  RecentMenu &dirs = lists.DirMenu(kFitMruGroup);
  if (!dirs.HasList())
    dirs.Setup(OpenSettingsKey(window, kSection), "MRU%dDir", 20, kNameLength);
  RecentMenu &files = lists.FileMenu(kFitMruGroup);
  if (!files.HasList())
    files.Setup(OpenSettingsKey(window, kSection), "MRU%dFile", 10, kNameLength);
}

} // namespace

// If the section can't be opened, the styles stay as they are and nothing is sent to the window.
// The defaults below therefore stand in for single missing values, not for a missing section.
void FitFrame::ReadSettings() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, kSection));
  if (!key || !key->IsOpen())
    return;
  key->ReadWorkDir(modelFile_);
  AttachRecentLists(this);
  for (int slot = 0; slot < 3; ++slot) {
    Curve &style = *styles_[slot];
    // The default colour is the slot number plus one, so slots 0, 1 and 2 start with colours 1, 2
    // and 3.
    style.SetColor(static_cast<int16_t>(key->ReadIntF("PC%dColor", slot, slot + 1)));
    style.SetSymbol(static_cast<int16_t>(key->ReadIntF("PC%dSymbol", slot, DefaultSymbol(slot))),
                    kSymbolSize);
    LineStyleRecord line;
    line.pattern = static_cast<int16_t>(key->ReadIntF("PC%dStyle", slot, DefaultStyle(slot)));
    line.density = static_cast<int16_t>(key->ReadIntF("PC%dDens", slot, DefaultDensity(slot)));
    line.interpolation = static_cast<int16_t>(key->ReadIntF("PC%dSpline", slot, 0));
    style.SetLineStyle(line);
    int interval = 0;
    // Labels need a stored interval above zero. A missing value or 0 leads to the else branch,
    // which removes labels the style may still carry.
    if (key->ReadIntListF("PC%dLblIvl", slot, &interval, 1) >= 1 && interval > 0) {
      DataLabelSettings labels;
      labels.interval = interval;
      char format[64] = {};
      key->ReadStringF("PC%dLblFmt", slot, format, sizeof format, " %!");
      std::snprintf(labels.format, sizeof labels.format, "%s", format);
      labels.angle = static_cast<int16_t>(key->ReadIntF("PC%dLblDir", slot, 45));
      style.SetDataLabels(labels);
    } else {
      style.DeleteDataLabels();
    }
    // The window gets the style last, once symbol, line and labels are complete.
    window_->ApplySlotStyle(slot, style);
  }
}

void FitFrame::WriteSettings() {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(this, kSection));
  if (!key || !key->IsOpen())
    return;
  const std::string path = modelFile_.Text() ? modelFile_.Text() : "";
  // Both separators count, so "C:\fits\a.dat" gives the folder "C:\fits". A bare file name or an
  // empty path has no folder, and the recent list is then left alone.
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos)
    key->WriteRecentDir(path.substr(0, slash).c_str());
  for (int slot = 0; slot < 3; ++slot) {
    Curve &style = *styles_[slot];
    // The window's current style is fetched into the slot before writing, the reverse of
    // ApplySlotStyle in ReadSettings. Without this step the values read at the start would be
    // written back.
    window_->TakeSlotStyle(slot, style);
    key->WriteIntF("PC%dColor", slot, style.color);
    key->WriteIntF("PC%dSymbol", slot, style.symbol);
    LineStyleRecord line;
    style.GetLineStyle(line);
    key->WriteIntF("PC%dStyle", slot, line.pattern);
    key->WriteIntF("PC%dDens", slot, line.density);
    key->WriteIntF("PC%dSpline", slot, line.interpolation);
    if (const DataLabelSettings *labels = style.GetDataLabels()) {
      const int interval = labels->interval;
      key->WriteIntListF("PC%dLblIvl", slot, &interval, 1);
      key->WriteStringF("PC%dLblFmt", slot, labels->format);
      key->WriteIntF("PC%dLblDir", slot, labels->angle);
    }
  }
}
