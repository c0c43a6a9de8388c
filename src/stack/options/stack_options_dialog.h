#pragma once
// The option dialogs of an image addition: "Bilder überlagern:" (19100) over the option words of
// the image list, and the dialogs of the result window between passes and at the end: the
// deviation limits "Streuungs-Clipping:" (18760, 18761 after a skipped pass), the sigma export
// and interpolation rows, and "Bilder kombinieren:" (18750). Every dialog shows the list's
// values and stores what the user accepted back into it.

#include "ui/dialog/auto_rows.h"

#include <cstdint>
#include <functional>
#include <optional>

class ImageList;

// What the options dialog needs to know of the window that stacks.
struct StackOptionsWindow {
  bool subFieldEnabled = false; // a current sub-field smaller than the image
  bool rawType = false;         // the image is of a raw type ...
  bool rawDecoded = false;      // ... and already decoded
  bool bayer = false;           // the image carries Bayer data
  bool imageHasWeights = false; // the image has a weight channel
  // The window's settings flag for negative sums (DsOptKeepNegative): shown as option bit 6 and
  // written back on every closing button.
  uint16_t *keepNegative = nullptr;
};

// The option word kept for the program run: bits 16 to 19 survive between additions, the low 16
// bits are taken from the list at every opening.
uint32_t &ProgramStackOptions();

// The scale radio buttons: the list's scale index, or the first (1x) for one out of range.
inline constexpr int kStackScaleCount = 8;
int16_t ShownScaleIndex(const ImageList &list);

// The values of dialog 19100 as they are shown.
struct StackOptionValues {
  double levelGain = 1.0;
  double selectLimit = 1.0;
  double backgroundDeviation = 0; // in 1/256 units shown as brightness
  double backgroundIntensity = 2.0;
  double zeroOffset = 2.0;
  int32_t first = 1, last = 1;
  double kappa = 3.0;
  double upper = 10.0; // percent
  double lower = -100; // percent (shown negative)
  int32_t listSize = 0;

  // The record's check bits, enabling and radio from the list and the program word; the values.
  void Load(AutoOptions &options, const ImageList &list, const StackOptionsWindow &window);
  // After a closing button: every value, the scale index, the low 16 option bits and the
  // negative-sums flag into the list and the window; bits 16 to 19 into the program word.
  void Store(ImageList &list, const AutoOptions &options, const StackOptionsWindow &window) const;

  // The values alone, shared with the conversion dialog: the list's words as shown, the block
  // corrected to the list's length ...
  void LoadValues(const ImageList &list);
  // ... and back into the list (the block only when the list has two entries or more). A value
  // loaded and stored unchanged keeps its word.
  void StoreValues(ImageList &list) const;
};

// The pop-up topics of the controls of "Bilder überlagern:".
extern const HelpIdPair kStackOptionsHelpTable[];

// Runs the options dialog of an addition until it is accepted or cancelled. The button
// "Abw. an&zeigen" calls histogram (true: back to the dialog, false: the command ends); without
// one the button is disabled. The accepted option word with bits
// 16 to 19 (only where they can be chosen), or nothing when the command ends.
std::optional<uint32_t> AskStackOptions(platform::Window *parent, ImageList &list,
                                        const StackOptionsWindow &window,
                                        const std::function<bool()> &histogram = nullptr);

// The largest upper deviation limit the list can hold (percent x 100 in 16 signed bits).
inline constexpr int32_t kMaxUpperDeviation = 32767;
// Percent as the list stores the upper limit: rounded, clamped to the 16-bit range.
int16_t StoredUpperDeviation(double percent);
// Percent (negative) as the list stores the lower limit: minus percent x 100, truncated.
uint16_t StoredLowerDeviation(double percent);

// Buttons of the deviation-limit dialog.
enum : int { DeviationCancelled = 0, DeviationOk = 1, DeviationShow = 2 };
// "Streuungs-Clipping:" between deviation-limit passes (skipped: the form after a skipped pass,
// whose show button is disabled). Job flags bit 0 (another iteration) and bit 1 (show
// intermediate results) are its check boxes and change on both buttons; Ok stores the limits
// into the list. The button pressed.
int AskDeviationLimits(platform::Window *parent, ImageList &list, int32_t &jobFlags, bool skipped);

// The sigma export and interpolation values kept for the program run.
struct SigmaExportSettings {
  bool initialised = false;
  bool showSigma = false;
  double exportScale = 1.0;
  bool sigmaOverMean = false; // exported
  bool interpolate = false;
  double threshold = 3.0;
  bool criterionOverMean = false;
  double brightLimit = 5.0;
};
// The record of the program run; at first use the threshold becomes max(0.01, kappa / 100).
SigmaExportSettings &ProgramSigmaExport(uint16_t kappa);
// The sigma-export rows dialog: its caption and the labels of its rows in their order (check
// rows with control id 1), ended by a null text.
inline constexpr const char *kSigmaExportCaption =
    "Sigma-Export und Interpolation - Abschließen durch <Abbrechen>";
extern const AutoLabel kSigmaExportLabels[];
// The rows dialog kSigmaExportCaption; true when confirmed (the values are then stored).
bool AskSigmaExport(platform::Window *parent, SigmaExportSettings &settings);

// "Bilder kombinieren:": the mix limits and the brightness ratio of the list. Both buttons store
// the limits; "Automatisch bestimmen" sets MixWeight from autoWeight (called with the stored
// limits; a result that is not a positive number keeps the typed ratio) and shows the dialog
// again; Ok with the lower limit not below the upper one is refused with a box. testImage: the
// state of the test-image box (off at every opening). True on Ok, false on Cancel.
bool AskCombination(platform::Window *parent, ImageList &list, bool &testImage,
                    const std::function<double(const ImageList &)> &autoWeight);
