// Bitmap import, mirroring, quarter turns, scaling and value checks of image arrays.

#include "image/pixels/pixel_helpers.h"

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/pixels/drgb16.h"
#include "platform/messages.h"
#include "platform/prompter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Rgb {
  uint32_t r, g, b;
};

// Colour of the bitmap pixel under the cursor; 16- and 32-bit pixels straight from their bits.
Rgb DibRgb(const Arr2DIter &it, const Dib &dib) {
  const auto *p = reinterpret_cast<const unsigned char *>(it.address);
  if (dib.bitCount == 16) {
    const uint32_t v = p[0] | p[1] << 8;
    return {(v >> 10) & 0x1F, (v >> 5) & 0x1F, v & 0x1F};
  }
  if (dib.bitCount == 32)
    return {p[2], p[1], p[0]};
  const uint32_t c = DibPixelColor(it, dib);
  return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

bool IsGreyBitmap(const Dib &dib) {
  Dib *slot = nullptr;
  Arr2DIter it;
  if (!AttachDib(it, slot, const_cast<Dib *>(&dib)))
    return false;
  do {
    const Rgb c = DibRgb(it, dib);
    if (c.r != c.g || c.r != c.b)
      return false;
  } while (it.Next());
  return true;
}

void AddHigh(char *pixel, int word, uint32_t v) {
  const uint16_t old = dRGB16Word(pixel, word);
  SetdRGB16Word(pixel, word, static_cast<uint16_t>((old & 0xFF) | (((old >> 8) + v) & 0xFF) << 8));
}

} // namespace

const char *ImportBitmap(platform::Window *owner, Arry &target, const Dib &dib, uint32_t flags) {
  if (dib.width < 1 || dib.height < 1 ||
      dib.bits.size() < static_cast<size_t>(dib.RowBytes() * dib.height))
    return "Keine Bitmap gefunden!";
  try {
    const bool adding = (flags & ImportAdd) && target.Rank() == 2;
    if (adding) {
      if (target.DimSize(0) != static_cast<uint32_t>(dib.width) ||
          target.DimSize(1) != static_cast<uint32_t>(dib.height) || target.Type() != ArrDouble)
        return "Die Form der Bitmap passt nicht!";
    } else {
      DimSpec spec;
      spec.count = 2;
      spec.lengths[0] = static_cast<uint32_t>(dib.width);
      spec.lengths[1] = static_cast<uint32_t>(dib.height);
      Arry fresh(ArrDouble, spec);
      if (flags & ImportHighBytes)
        fresh.Apply(3, const_cast<double *>(&dRGB16Fill));
      target = std::move(fresh);
    }
    const bool direct = dib.bitCount == 16 || dib.bitCount == 32;
    bool grey = !direct && (flags & ImportGrey);
    if (!direct && (flags & ImportAskGrey) && !(flags & ImportGrey) && owner && IsGreyBitmap(dib)) {
      const NewStr question(40,
                            "Bitmap-Grafik mit %.0f Farben (oder Grauwerten) gelesen.\n"
                            "RGB-Farbwerte in 256 Graustufen umrechnen?",
                            std::ldexp(1.0, dib.bitCount));
      grey = platform::GetPrompter().MessageBox(owner, question.text, "Bitmap-Import:",
                                                platform::MB_YESNO | platform::MB_ICONQUESTION) ==
             platform::IDYES;
    }
    Dib *slot = nullptr;
    Arr2DIter in, out;
    AttachDib(in, slot, const_cast<Dib *>(&dib));
    out.Init(&target);
    do {
      const Rgb c = DibRgb(in, dib);
      char *pixel = out.address;
      if (flags & ImportHighBytes) {
        const uint32_t v[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
          if (adding)
            AddHigh(pixel, k, v[k]);
          else
            SetdRGB16Word(pixel, k, static_cast<uint16_t>(v[k] << 8));
        }
      } else if (flags & ImportPlainWords) {
        const uint32_t v[3] = {c.r, c.g, c.b};
        SetdRGB16Word(pixel, 3, dRGB16PlainTag);
        for (int k = 0; k < 3; ++k)
          SetdRGB16Word(pixel, k,
                        static_cast<uint16_t>((adding ? dRGB16Word(pixel, k) : 0) + v[k]));
      } else {
        const double value =
            grey ? static_cast<double>((c.r + c.g + c.b) / 3) : c.r + 256.0 * c.g + 65536.0 * c.b;
        double old = 0;
        if (adding)
          std::memcpy(&old, pixel, 8);
        const double sum = old + value;
        std::memcpy(pixel, &sum, 8);
      }
      out.Next();
    } while (in.Next());
    return nullptr;
  } catch (...) {
    return "Nicht ausreichend Speicher verfügbar!";
  }
}
