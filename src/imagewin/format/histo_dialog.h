#pragma once
// "Einstellungen für Dateiformat und Vorschau" (template 18500): edits a working copy of an image
// window's decoding settings and shows every change at once in the window (preview), with the
// histogram of the displayed bitmap, the stretch range and the free gradation curve in the
// embedded HistoControl. OK keeps, Cancel undoes what the user saw (BitmapView::ShowFormatDialog).

#include "imagewin/format/histo_model.h"
#include "imagewin/render/gradation_lut.h"
#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

// The pop-up topics of the dialog's controls.
extern const HelpIdPair kFormatDialogHelpTable[];

class BitCheck;
class BitmapView;
class DblEdit;
class DecodeSettings;
class d3DSet;
class HistoControl;
class RadioGroup;
class S16Edit;
class U16Edit;
class IntEdit;
class S32Edit;
class dHSlider;
namespace platform {
class ComboBox;
class TrackBar;
} // namespace platform

// Bits of the pending updates and of Preview's flags.
enum : int { kPreviewRender = 1, kPreviewReload = 2 };

// The view's message after a deferred render (the dialog redraws its histogram).
inline constexpr std::uint32_t kMsgViewRendered = platform::WM_USER + 214;

class HistoDialog : public HDialog {
public:
  HistoDialog(BitmapView &view, DecodeSettings &work);
  ~HistoDialog() override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

  // The central refresh: flags kPreviewRender / kPreviewReload (0: only what is pending).
  void Preview(int flags);
  // "&Übernehmen": the working copy becomes the window's own settings.
  void Apply();
  // Every value of the working copy into the controls.
  void ShowSettings();
  // Commits the edits in order; false (the first invalid one shows its error) when one fails.
  bool CommitEdits(std::initializer_list<int> ids);
  bool CommitAllEdits();
  // Histograms, curves and axes rebuilt from the display bitmap.
  void UpdateDiagram();
  void UpdateAxes();
  // The stretch range from an X range of the diagram (null: asked), Ctrl: absolute.
  void StretchRange(const double *range, bool absolute);
  void NeutralCurve(bool fromDoubleClick);
  // Asks the number of new support points (at least minimum); -1 when cancelled.
  int NewCurve(int minimum);
  // A point drag step (index, -2 start, -3 cancel) at data-area fractions; the new index.
  int MovePoint(int index, double fx, double fy, unsigned keys);
  void ShowCurveMenu(platform::Point screen);

  const DisplayHistograms &Histograms() const { return histograms_; }
  int PendingFlags() const { return pending_; }
  HistoControl *Histogram() const { return histo_; }
  DecodeSettings &Working() { return work_; }
  // The enabling rules' inputs as the window has them now.
  FormatState CurrentState() const;

protected:
  void SetupWindow() override;
  void SetupLayout() override;
  void Restore() override;
  bool CanClose() override;

private:
  struct Controls;
  platform::LResult EvHistoStretch(const platform::Message &m);
  platform::LResult EvHistoNeutral(const platform::Message &m);
  platform::LResult EvHistoMove(const platform::Message &m);
  platform::LResult EvViewRendered(const platform::Message &m);
  platform::LResult EvContextMenu(const platform::Message &m);
  platform::LResult EvScroll(const platform::Message &m);
  void OnCommandId(int id, int code);

  void CmOk();
  void CmNeutral();
  void CmEndAction();
  void CmMenu(int id);
  void ViewOptionsChanged(int id);
  void RawOptionsChanged();
  void BlackLevelChanged();
  void DarkIsRawChanged();
  void TemperaturesChanged();
  void OptionsChanged(int id);
  void GradationKindChanged();
  void FormatChanged();
  void BayerChanged();
  void BiasBoxChanged();
  void BadPixelBoxChanged();
  void PreDecodeChanged();
  // Asks how many of a block's brightest values go as hot pixels (0..the block's photosites
  // of the current mode); Cancel gives 0.
  int AskHotPixelCount(int factor, int count);
  void HotPixelChanged();
  void GammaEdited();
  void GammaMoved();

  void RefreshEnabling();
  // The data-format buttons: their texts, the ones allowed and the one checked.
  void ShowFormatRadio();
  void ShowFilePattern();
  void UpdateGradationControls();
  void UpdateBiasBox();
  void ShowGamma();
  void FillPreDecodeList();
  void StoreRawOptions();
  bool ReloadIsUseful() const;
  void RenderOrReload(bool reload) { Preview(reload ? kPreviewReload : kPreviewRender); }
  void BuildDiagram();

  BitmapView &view_;
  DecodeSettings &work_;
  std::unique_ptr<Controls> c_;
  std::unique_ptr<d3DSet> histoSet_; // X 0..255 and the mean histogram
  HistoControl *histo_ = nullptr;
  DisplayHistograms histograms_;
  GradationLut transfer_{256};
  GradationPoints backup_;
  bool haveBackup_ = false;
  int pending_ = 0;
  bool filling_ = false;
  bool comboBusy_ = false;
  int biasEnabled_ = -1;
  int32_t rawOffset_ = 0;
  int16_t saturation_ = 0;
  int lastCurveCount_ = 8;
};

// The program-wide working copy of the dialog.
DecodeSettings &FormatWorkingCopy();
