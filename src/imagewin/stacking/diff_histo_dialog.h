#pragma once
// "Histogramm der Ausrichtungsabweichungen": the alignment mismatch of the list's images as
// their course over the list or as a histogram with an optional running sum, shown from the
// stacking options so that the selection limit can be chosen. The binning is a plain function
// beside it.

#include "ui/dialog/hdialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class ImageList;
class DiagControl;
class d3DSet;

// The histogram of mismatches given in 1/256 pixel: bin centres (pixels) and counts. Empty
// when fewer than two values are given or all are equal.
struct DeviationBins {
  std::vector<double> centres;
  std::vector<double> counts;
};
DeviationBins BinDeviations(const std::vector<uint16_t> &mismatch);

// The values the dialog shows: mismatches and list indices of the entries other than the
// master, over the block (onlyBlock, when it is in force) or the whole list in list order,
// unmarked entries only with withUnmarked.
struct DeviationValues {
  std::vector<uint16_t> mismatch;
  std::vector<int> index;
};
DeviationValues CollectDeviations(const ImageList &list, bool onlyBlock, bool withUnmarked);

// Check bits of the dialog (kept for the program run, initially 5).
enum : uint32_t { DiffHistoBlock = 1, DiffHistoUnmarked = 2, DiffHistoIntegral = 4 };

class DiffHistoDialog : public HDialog {
public:
  DiffHistoDialog(platform::Window *parent, ImageList &list);
  ~DiffHistoDialog() override;

  // The text shown instead of a diagram, empty while a diagram is shown.
  const std::string &MessageText() const { return message_; }
  DiagControl *Diagram() const { return diagram_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void CmOption(int id);
  void Redraw();
  void ShowMessage(const char *text);

  ImageList &list_;
  DiagControl *diagram_;
  std::unique_ptr<d3DSet> curve_;
  std::unique_ptr<d3DSet> integral_;
  std::string message_;
};

// The button "Abw. an&zeigen" of the stacking options: true for "&Zurück", false when the
// stacking command ends.
bool ShowDeviationHistogram(platform::Window *parent, ImageList &list);
