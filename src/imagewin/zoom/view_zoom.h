#pragma once
// Zoom arithmetic of the image window: the 8.8 fixed-point zoom (256 = 1:1) stepped through a
// table of mantissas, the factor that fits an image into the client area, and the zoomed sizes.
// The window passes its image and client sizes in; nothing here touches a window.

#include <cstdint>

namespace viewzoom {

constexpr int32_t kOneToOne = 256;
constexpr int32_t kMaxZoom = 0xFFFF; // the zoom is held as u16

// View flag bits of the window that the zoom sets and clears.
constexpr uint16_t kZoomToWindow = 0x01;     // command 17883
constexpr uint16_t kFitWindowToImage = 0x02; // command 17884
constexpr uint16_t kZoomFlag4 = 0x10;        // cleared with them

// The view flags after a zoom is applied: in capture mode a zoom other than 1:1 zooms to the
// window and stops fitting the window; otherwise zooming to the window ends.
uint16_t ViewFlagsAfterZoom(uint16_t flags, uint16_t zoom, bool capture);

// Mantissas of the zoom after normalising it into 256..511.
inline constexpr uint16_t ZoomSteps[6] = {192, 256, 320, 384, 512, 576};

struct Extent {
  int64_t width = 0;
  int64_t height = 0;
};

// In capture mode at 1:1 the step starts from the zoom that the live picture is shown at:
// (client height << 7) / image height + (client width << 7) / image width, limited to 8..8192.
int32_t CaptureZoom(Extent client, Extent image);

// The zoom after one step: 0 resets to 1:1, +1 / -1 move one table step (not past 2^7 either
// way), any other step scales the zoom by step / 256 within 16..4096. A zoom outside 1..65535
// is taken as its nearest limit.
int32_t SteppedZoom(int32_t zoom, int step);
// Applies SteppedZoom; false when the zoom stays the same. capture: the capture view's client
// and image size, or null.
bool ZoomStep(uint16_t &zoom, int step, const Extent *captureClient = nullptr,
              const Extent *captureImage = nullptr);

// Image pixels per client pixel needed to show the whole image; 0 without a client area or
// without an image.
double FitFactor(Extent image, Extent client);

// The zoom that SetZoom ends at for a scale in image pixels per screen pixel: never enlarging
// past 1:1 by fitting, always a table step at or below 256 / scale. The zoom stays for a scale
// that is 0, negative or not a number.
uint16_t FitZoom(uint16_t zoom, double scale);

// Whether a fitted zoom must be reduced again when the whole image is shown after a sub-field:
// zoom x fit factor above 1:1.
bool NeedsRefit(uint16_t zoom, double fitFactor);

// (zoom x extent) >> 8 in 64 bits.
int64_t ZoomedExtent(uint16_t zoom, int64_t extent);
// The capture window's size for a zoom: as ZoomedExtent, 1 when the product is below 512.
Extent CaptureDisplaySize(uint16_t zoom, Extent image);

// Scroll line size: the integer zoom factor, at least 1; in fit-the-window mode rounded up to
// an even number, at least 2.
int32_t ScrollLineSize(uint16_t zoom, bool fitWindow);

} // namespace viewzoom
