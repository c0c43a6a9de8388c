#pragma once
// "Schriftart auswählen": the base font of a plot window's diagram texts, from the system's
// faces, a style and a size of 4 to 50 points, with a sample; "&Übernehmen" sets it without
// closing.

#include "diagram/paint/log_font.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlotWindow;
class S16Edit;
namespace platform {
class Font;
class ListBox;
} // namespace platform

inline constexpr int kFontDialogHelp = 4405;
inline constexpr const char *kFontDialogTemplate = "FontDlg";
inline constexpr int kFontFaceListId = 1540;
inline constexpr int kFontStyleListId = 1541;
inline constexpr int kFontSizeId = 1542;
inline constexpr int kFontSampleId = 1543;
inline constexpr int kFontApplyId = 1026;

// Points of a character height in screen pixels (negative: without the internal leading), and
// back; both at 96 pixels per inch.
int FontPointsFromPixels(int32_t height);
int32_t FontPixelsFromPoints(int points);

class FontDialog : public HDialog {
public:
  // faces: the faces to offer (the system's when empty).
  explicit FontDialog(PlotWindow *window, std::vector<std::string> faces = {});
  ~FontDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;
  // The font as the controls choose it now (the size as last checked).
  LogFont Chosen() const;

protected:
  void SetupWindow() override;

private:
  // Checks the size; when valid sets the window's base font and marks its diagrams changed.
  bool ApplyFont();
  void UpdateSample();

  PlotWindow *window_;
  std::vector<std::string> faces_;
  LogFont font_;
  int16_t points_ = 10;
  platform::ListBox *faceList_;
  platform::ListBox *styleList_;
  S16Edit *size_;
  std::unique_ptr<platform::Font> sample_;
};
