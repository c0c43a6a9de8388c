#pragma once
// The arithmetic of pasting a clipboard image into the image window's image: the paste-into
// modes, mixing into one colour plane or the weights, and combining hue and intensity, each
// with its history text; and the two option dialogs that ask for them.

#include <cstdint>
#include <string>

class Arry;
struct Dib;
namespace platform {
class Window;
}

// The array's elements as an image's 8-byte elements (doubles keep their bits); false for
// anything but a two-dimensional array with data.
bool AsImageElements(const Arry &source, Arry &out);
// A bitmap of the clipboard as an image of dRGB16 pixels (8-bit channels in the high bytes,
// rows from the bottom as images keep them); false when there is none.
bool ClipboardBitmapImage(platform::Window *owner, Arry &target);
// The bitmap on the clipboard (as PNG); null or the message.
const char *PutBitmapOnClipboard(platform::Window *owner, const Dib &dib);

// Paste-into modes: bits 0-2 the target (4 colour image or sub-field, 5 hue, 6 intensity,
// 0 a plane chosen in a dialog), bit 4 into the sub-field, bits 5-8 the operation.
enum : int {
  PasteMixPlane = 32,
  PasteHue = 37,
  PasteIntensity = 38,
  PasteIntoSubField = 52,
  PasteAdd = 68,
  PasteSubtract = 100,
  PasteMinimum = 132,
  PasteMaximum = 164,
  PasteMean = 196,
  PasteProduct = 228,
};

// One colour channel of the arithmetic modes 68-228 (t the window's value, s the clipboard's).
uint16_t PasteArithmetic(int mode, uint16_t t, uint16_t s);
// The history text of an arithmetic mode with the source name.
std::string PasteArithmeticHistory(int mode, const std::string &source);
// "{\r\n" + text with a tab after every line break + "}", or "Zwischenablage" without text.
std::string ClipSourceName(const char *text);

// "Farbebenen mischen und einfügen:": target plane 1..4 (red, green, blue, weights) and the
// factors of the target plane and of the clipboard's four channels.
struct PlaneMix {
  int32_t plane = 1;
  double target = 0, red = 1, green = 0, blue = 0, weight = 0;
};
// The new plane value from the clipboard pixel s (R, G, B, weight) and the target's value t
// (which counts only when the image carries weights), in single precision, clamped, truncated.
uint16_t MixedPlaneValue(const PlaneMix &mix, const uint16_t *s, uint16_t t, bool weights);
std::string PlaneMixHistory(const PlaneMix &mix, const std::string &source);
// Asks the values (kept for the next time); false when cancelled.
bool AskPlaneMix(platform::Window *parent, PlaneMix &mix);

// "Farbton und Intensität kombinieren": bits 0-2 the planes of the intensity, 3 weighted by
// the eye's sensitivity, 4 level corrected when not all planes count, 5 on the raw image,
// 6 result in a new window, 7 weakened by the saturation; the offset added to hue values.
struct HueIntensity {
  uint32_t bits = 7;
  double offset = 0;
};
// The combined pixel of the mode (37 hue, 38 intensity) from the window's pixel and the
// clipboard's; the weight word stays the window's.
void CombineHueIntensityPixel(const HueIntensity &h, int mode, const uint16_t *window,
                              const uint16_t *clip, uint16_t *out);
std::string HueIntensityHistory(const HueIntensity &h, int mode, const std::string &source);
// Asks the settings (kept); false when cancelled. At least one plane must be chosen.
bool AskHueIntensity(platform::Window *parent, HueIntensity &h);
