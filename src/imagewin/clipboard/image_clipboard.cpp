/*
 * Does the pixel arithmetic behind the paste-into commands, words their history entries and runs
 * the two option dialogs. The calculating functions work on single 16-bit values or single pixels
 * and keep no state, so the caller loops over the image and stores the results. For hue and
 * intensity, the settings bits are first turned into plane factors, which both the pixel function
 * and the history text use. The dialogs edit a copy and write to the caller's settings only on
 * confirmation.
 */
#include "imagewin/clipboard/image_clipboard.h"

#include "imagewin/clipboard/res/clipboard_resources.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace {

// These masks are the bits of HueIntensity::bits, in the order of the dialog's check boxes; bits
// 0x20 and 0x40 are evaluated by PasteInto.
constexpr uint32_t kPlanes = 0x7, kEyeWeights = 0x8, kLevel = 0x10;
constexpr uint32_t kSaturation = 0x80;
constexpr double kMaxOffset = 255.993;
constexpr const char *kNoPlane =
    "Mindestens eine Farbebene muss für die Intensitätsberechnung ausgewählt werden!";

uint16_t Clamp16(double v) { return v <= 0 ? 0 : v >= 65535 ? 65535 : static_cast<uint16_t>(v); }

struct Factors {
  double c[3], a[3], s;
};

// The c factors weigh all three colours and sum to 1; the a factors are the same but 0 for planes
// not chosen. With red and green at equal weights, s is 2/3, and level correction raises both from
// 1/3 to 1/2. s keeps the sum from before the correction, which the history text needs.
Factors FactorsOf(const HueIntensity &h) {
  Factors f{};
  const bool eye = h.bits & kEyeWeights;
  const double c[3] = {eye ? 0.299 : 1.0 / 3, eye ? 0.587 : 1.0 / 3, eye ? 0.114 : 1.0 / 3};
  for (int i = 0; i < 3; ++i) {
    f.c[i] = c[i];
    f.a[i] = (h.bits & (1u << i)) ? c[i] : 0;
  }
  f.s = f.a[0] + f.a[1] + f.a[2];
  if ((h.bits & kLevel) && f.s > 0)
    for (double &a : f.a)
      a /= f.s;
  return f;
}

// The offset in 16-bit units: sign x min(|offset| x 256, 65535).
double OffsetUnits(double offset) {
  // An offset of -2 gives -512. The dialog's limit of 255.993 gives about 65534, just inside the
  // cap.
  const double k = std::min(std::fabs(offset) * 256, 65535.0);
  return offset < 0 ? -k : k;
}

} // namespace

uint16_t PasteArithmetic(int mode, uint16_t t, uint16_t s) {
  switch (mode) {
  case PasteAdd:
    return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{t} + s, 65535));
  case PasteSubtract:
    return t > s ? static_cast<uint16_t>(t - s) : 0;
  case PasteMinimum:
    return std::min(t, s);
  case PasteMaximum:
    return std::max(t, s);
  case PasteMean:
    // The sum is formed in 32 bits and the half dropped: 3 and 4 give 3.
    return static_cast<uint16_t>((uint32_t{t} + s) >> 1);
  case PasteProduct:
    // In 32 bits without sign: 65535 x 65535 does not fit an int.
    return static_cast<uint16_t>((uint32_t{t} * uint32_t{s}) >> 16);
  default:
    // A mode outside the list leaves the target value as it is.
    return t;
  }
}

std::string PasteArithmeticHistory(int mode, const std::string &source) {
  switch (mode) {
  case PasteAdd:
    return source + " addiert";
  case PasteSubtract:
    return source + " subtrahiert";
  case PasteMinimum:
    return "Minimum mit " + source + " gebildet";
  case PasteMaximum:
    return "Maximum mit " + source + " gebildet";
  case PasteMean:
    return "Mittelwert mit " + source + " gebildet";
  case PasteProduct:
    return "Mit " + source + " multipliziert";
  default:
    return source;
  }
}

std::string ClipSourceName(const char *text) {
  if (!text || !*text)
    return "Zwischenablage";
  std::string out = "{\r\n";
  for (const char *p = text; *p; ++p) {
    out += *p;
    if (*p == '\n')
      out += '\t';
  }
  // A text ending in a line break has left a tab on the new line, which becomes the closing brace.
  // Otherwise a break is added first, so the brace stands on its own line either way.
  if (out.back() == '\t')
    out.back() = '}';
  else
    out += "\r\n}";
  return out;
}

// With red and green at 0.5 and the rest 0, the values 1000 and 3001 give 2000.5, stored as 2000.
// Negative sums become 0.
uint16_t MixedPlaneValue(const PlaneMix &mix, const uint16_t *s, uint16_t t, bool weights) {
  const float v = static_cast<float>(s[0]) * static_cast<float>(mix.red) +
                  static_cast<float>(s[1]) * static_cast<float>(mix.green) +
                  static_cast<float>(s[2]) * static_cast<float>(mix.blue) +
                  static_cast<float>(s[3]) * static_cast<float>(mix.weight) +
                  static_cast<float>(t) * (weights ? static_cast<float>(mix.target) : 0.0f);
  if (v < 0)
    return 0;
  return static_cast<uint16_t>(std::min(v, 65535.0f));
}

std::string PlaneMixHistory(const PlaneMix &mix, const std::string &source) {
  static const char *const kNames[4] = {"Rot", "Grün", "Blau", "Gewichtung"};
  char text[160];
  std::snprintf(text, sizeof text, "%s eingefügt (zu RGBA,E = %.2g|%.2g|%.2g|%.2g|%.2g) aus ",
                kNames[std::clamp(mix.plane, 1, 4) - 1], mix.red, mix.green, mix.blue, mix.weight,
                mix.target);
  return text + source;
}

bool AskPlaneMix(Window *parent, PlaneMix &mix) {
  PlaneMix values = mix;
  AutoEditItem rows[6];
  rows[0].InitInt(&values.plane, 1, 4, 1);
  // The order, target first and then the four channels, has to match the label texts below, since
  // rows and labels are paired by position.
  double *factors[5] = {&values.target, &values.red, &values.green, &values.blue, &values.weight};
  for (int i = 0; i < 5; ++i)
    rows[i + 1].InitDbl(factors[i], -1000, 1000, 1);
  AutoEditItem *list[] = {&rows[0], &rows[1], &rows[2], &rows[3], &rows[4], &rows[5], nullptr};
  const AutoLabel texts[] = {
      {"In welche &Farbebene des Bildes soll die Mischung eingefügt werden?  (1..4 für Rot, "
       "Grün, Blau, Gewichtung)",
       0},
      {"Beitrag der &Ziel-Farbebene\r\n (1.0 für volle Helligkeit)", 0},
      {"Beiträge des Bildes in der Zwischenablage:\r\nGewichtung des &Rot-Kanals", 0},
      {"Gewichtung des &Grün-Kanals ...", 0},
      {"Gewichtung des &Blau-Kanals ...", 0},
      {"Gewichtung des Ge&wicht-Kanals ...", 0},
      {nullptr, 0}};
  RegisterClipboardResources();
  AutoNEditDialog(parent, DialogInfo{0, kMixTemplateId}, list, texts,
                  "Farbebenen mischen und einfügen:")
      .RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return false;
  mix = values;
  return true;
}

void CombineHueIntensityPixel(const HueIntensity &h, int mode, const uint16_t *window,
                              const uint16_t *clip, uint16_t *out) {
  const Factors f = FactorsOf(h);
  const double k = OffsetUnits(h.offset);
  // Intensity: the colours are the window's and the intensity the clipboard's; hue the reverse.
  const uint16_t *colour = mode == PasteIntensity ? window : clip;
  const uint16_t *intensity = mode == PasteIntensity ? clip : window;
  out[3] = window[3];
  // With no plane chosen there is no intensity to apply, and the window's pixel is passed through.
  if (f.s == 0) {
    for (int i = 0; i < 3; ++i)
      out[i] = window[i];
    return;
  }
  // g0 is the brightness of the colour pixel after the offset. Dividing the wanted intensity by it
  // gives the common factor for all channels: colours 60000, 30000, 0 at equal weights have 30000,
  // so an intensity of 15000 halves each channel.
  const double g0 = colour[0] * f.c[0] + colour[1] * f.c[1] + colour[2] * f.c[2] +
                    k * (f.c[0] + f.c[1] + f.c[2]);
  double H = intensity[0] * f.a[0] + intensity[1] * f.a[1] + intensity[2] * f.a[2];
  // A black colour pixel without offset gives 0 here; the division is skipped and the products
  // below are 0 anyway.
  if (g0 > 0)
    H /= g0;
  if (h.bits & kSaturation) {
    const uint16_t lo = std::min({intensity[0], intensity[1], intensity[2]});
    const uint16_t hi = std::max({intensity[0], intensity[1], intensity[2]});
    // The factor shrinks with the ratio of the smallest to the largest channel: 10000, 20000,
    // 20000 halves it, grey leaves it unchanged. The test for 0 also prevents 0 / 0 on black.
    H = lo == 0 ? 0 : H * lo / hi;
  }
  for (int i = 0; i < 3; ++i)
    out[i] = Clamp16(std::max(colour[i] + k, 0.0) * H);
}

// For red and green with level correction the intensity part reads "Intensität (aus Farben R, G,
// Pegel x 1.500)". The flag open records whether a bracket has been started and must be closed.
std::string HueIntensityHistory(const HueIntensity &h, int mode, const std::string &source) {
  std::string intensity = "Intensität";
  const uint32_t planes = h.bits & kPlanes;
  bool open = false;
  if (planes != kPlanes) {
    const int count = ((planes & 1) != 0) + ((planes & 2) != 0) + ((planes & 4) != 0);
    intensity += count == 1 ? " (aus Farbe: " : " (aus Farben ";
    bool first = true;
    for (int i = 0; i < 3; ++i)
      if (planes & (1u << i)) {
        intensity += first ? "" : ", ";
        intensity += "RGB"[i];
        first = false;
      }
    open = true;
  }
  if (h.bits & kEyeWeights) {
    intensity += open ? ", gewichtet" : " (gewichtet";
    open = true;
  }
  if ((h.bits & kLevel) && planes != kPlanes) {
    const Factors f = FactorsOf(HueIntensity{h.bits & ~kLevel, 0});
    char level[48];
    std::snprintf(level, sizeof level, ", Pegel x %.3lf", f.s > 0 ? 1 / f.s : 0.0);
    intensity += level;
  }
  if (open)
    intensity += ")";
  // The part named last is the one taken from the clipboard, so it stands directly before "aus"
  // and the source.
  const std::string parts = mode == PasteIntensity ? "Farbton kombiniert mit " + intensity
                                                   : intensity + " kombiniert mit Farbton";
  return "\r\n" + parts + " aus { " + source + "\r\n}\n\r";
}

bool AskHueIntensity(Window *parent, HueIntensity &h) {
  HueIntensity values = h;
  for (;;) {
    AutoOptions options;
    options.firstButton = kHueOkId;
    options.firstCheck = kHueFirstCheckId;
    options.checkCount = 8;
    options.checkBits = values.bits;
    AutoEditItem offset;
    offset.InitDbl(&values.offset, -kMaxOffset, kMaxOffset, kHueOffsetId);
    AutoInputDialog(parent, DialogInfo{kHueHelp, RegisterClipboardResources()}, options, offset)
        .RunModal();
    if (options.result != 1)
      return false;
    // The choice is stored before it is checked, so after the error message the dialog opens again
    // with what the user had entered.
    values.bits = options.checkBits;
    if (values.bits & kPlanes)
      break;
    ErrorBox(parent, kNoPlane);
  }
  h = values;
  return true;
}
