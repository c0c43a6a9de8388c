// The image window's side of the clipboard: its copy and paste commands, getting an image from
// the clipboard, pasting into the sub-field or a plane, and combining with the window's image.

#include "imagewin/clipboard/image_clipboard.h"

#include "base/array/arr_iter.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "image/calib/calib_master.h"
#include "image/pixels/dib.h"
#include "image/pixels/dib_to_array.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/render/render_image.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/bitmap_decode.h"
#include "platform/clipboard.h"
#include "platform/dc_objects.h"
#include "stack/imagelist/image_list_reports.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr const char *kCopyCaption = "Fehler beim Kopieren";
constexpr const char *kPasteCaption = "Fehler beim Einfügen";
constexpr const char *kNoFormat = "Kein geeignetes Datenformat!";
constexpr const char *kNo2D = "Kein 2D-Feld gefunden!";
constexpr const char *kWrongSize = "Das Bild in der Zwischenablage hat nicht die passende Größe!";
constexpr uint16_t kArrayAux = 11201;
constexpr uint16_t kFromBitmap = 0x2000; // decoding option: the image came from a bitmap
constexpr int kRegionMax = 1000000;

void CopyError(Window *w, const char *error) {
  MsgBoxEx(w, 0, error, kCopyCaption, MB_OK | MB_ICONERROR);
}
// A null or empty message shows nothing here, so a caller that wants the user to hear of a failure
// must supply a text, as GetClipboardImage does with kNoFormat.
void PasteError(Window *w, const char *error) {
  if (error && *error)
    MsgBoxEx(w, 0, error, kPasteCaption, MB_OK | MB_ICONERROR);
}

// The pixel's words, the plain tag read as no weight.
void Words(const char *address, uint16_t *w) {
  std::memcpy(w, address, 8);
}

// A region table: 2-D, four values a column, all within 0 .. 1000000.
bool IsRegionTable(const Arry &a) {
  if (a.Rank() != 2 || a.DimSize(0) != 4 || !a.Data())
    return false;
  // The copy converts the elements to double, so a table of another number type is tested by the
  // same loop.
  Arry values(a, ArrDouble, 0);
  const auto *v = reinterpret_cast<const double *>(values.Data());
  // The test is written as a negated "in range" so that a NaN, which fails both comparisons, is
  // rejected as well.
  for (uint32_t i = 0; i < values.Count(); ++i)
    if (!(v[i] >= 0 && v[i] <= kRegionMax))
      return false;
  return true;
}

// A shared view of image, narrowed to the ranges when given.
Arry NarrowedView(const Arry &image, const ArryRange *ranges) {
  Arry view;
  view.Assign(image, Arry::CopyShare);
  if (ranges) {
    view.SetRange(ranges[0], 0);
    view.SetRange(ranges[1], 1);
  }
  return view;
}

// The image list's evaluation of a result kind as a named data set on the clipboard; false
// when the list yields no rows (nothing is copied then) or the copy failed.
bool CopyEvaluation(Window *w, const ImageList &list, int kind, const std::string &caption) {
  d3DSet set;
  NewStr title;
  // An empty evaluation ends without a message, unlike a failed copy, which CopyError reports
  // below.
  if (list.ResultDataSet(kind, set, title) <= 0)
    return false;
  const std::string name = std::string(title.text ? title.text : "") + ", " + caption;
  XtdClipbdFile clip;
  const char *error = clip.WriteDataSetObject(set, set.noZ ? -1 : 3, false, name.c_str(), 0);
  if (!error)
    error = clip.PutOnClipboard(w, nullptr, CLIP_DATASET);
  if (error)
    CopyError(w, error);
  return !error;
}

bool SameSize(const Arry &a, const Arry &b) {
  return a.DimSize(0) == b.DimSize(0) && a.DimSize(1) == b.DimSize(1);
}

// An image of the layout of like, every pixel the given one.
Arry FilledLike(const Arry &like, const dRGB16 &pixel) {
  const uint32_t counts[2] = {like.DimSize(0), like.DimSize(1)};
  // The element type is double only because it is 8 bytes wide, the size of one pixel of four
  // 16-bit words. The numbers are not meant to be read as doubles.
  Arry image(ArrDouble, 2, counts);
  ArrNDIter it;
  // The loop body runs before the first Next, so Init has to succeed before it is entered.
  if (it.Init(&image))
    do
      pixel.Store(it.address);
    while (it.Next());
  return image;
}

// What the two option dialogs showed last.
HueIntensity &SharedHue() {
  static HueIntensity h;
  return h;
}
PlaneMix &SharedMix() {
  static PlaneMix m;
  return m;
}

} // namespace

bool ClipboardBitmapImage(Window *owner, Arry &target) {
  Clipboard &clipboard = Clipboard::Get();
  if (!clipboard.IsFormatAvailable(CF_BITMAP) || !clipboard.Open(owner))
    return false;
  const std::optional<Bytes> bytes = clipboard.GetData(CF_BITMAP);
  // The data is already held in bytes, so the clipboard is closed before the decoding and is not
  // kept from other programs meanwhile.
  clipboard.Close();
  Arry packed;
  // DibToArray returns nonzero on failure. Up to the Swap below everything happens in packed, so
  // target keeps its old content when false is returned.
  if (!bytes || DibToArray(DecodeBitmap(*bytes), packed, 2))
    return false;
  MirrorArray(packed, 2); // rows from the bottom, as images keep them
  ConvertMasterValues(packed, 0);
  target.Swap(packed);
  return true;
}

const char *PutBitmapOnClipboard(Window *owner, const ::Dib &dib) {
  // With the using directive above, a bare Dib would be ambiguous between the global type and the
  // one in platform, so both are written with their scope.
  platform::Dib pd;
  pd.width = dib.width;
  pd.height = dib.height;
  pd.bitCount = dib.bitCount;
  // The span only refers to the buffer of dib, so dib has to stay alive and unchanged until the
  // call below has returned.
  pd.bits = std::span<const std::uint8_t>(dib.bits.data(), dib.bits.size());
  return CopyBitmapToClipboard(owner, pd);
}

// ---- getting an image ---------------------------------------------------------------------

int BitmapView::GetClipboardImage(Arry &target, bool privateOnly, NewStr &text) {
  try {
    const int kind = FindClipFormat();
    // The own formats come first, and a bitmap is tried only when none of them is present. With
    // privateOnly a bitmap counts as no suitable format.
    if (kind < 0) {
      Arry image;
      if (privateOnly || !ClipboardBitmapImage(this, image)) {
        PasteError(this, kNoFormat);
        return 0;
      }
      target.Swap(image);
      text.Assign("");
      MarkModified();
      return 3;
    }
    Arry image;
    if (kind == CLIP_BITMAP_VIEW) {
      XtdClipbdFile clip(this, kind);
      if (const char *error = clip.CheckOpen()) {
        PasteError(this, error);
        return 0;
      }
      if (const char *error = ReadLocalImage(clip, 0, image, &text)) {
        PasteError(this, error);
        return 0;
      }
    } else {
      Arry *arrays[3] = {};
      char name[81] = {};
      const char *error = PasteDataSetArrays(this, arrays, -1, name);
      // The raw pointers get owners before the error is looked at, so the arrays are freed on
      // every way out, including the early returns and a bad_alloc.
      std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                      std::unique_ptr<Arry>(arrays[1]),
                                      std::unique_ptr<Arry>(arrays[2])};
      if (error) {
        // The error may be an empty string, which PasteError would swallow, so it is replaced by
        // the general message.
        PasteError(this, *error ? error : kNoFormat);
        return 0;
      }
      // The first two-dimensional array with data becomes the image. With one-dimensional X and Y
      // and a two-dimensional Z, for example, Z is taken. The flag any separates "data, but no 2-D
      // field" from "no data at all" in the message.
      const Arry *found = nullptr;
      bool any = false;
      for (const auto &a : own)
        if (a && a->Data()) {
          any = true;
          if (!found && a->Rank() == 2)
            found = a.get();
        }
      if (!found) {
        PasteError(this, any ? kNo2D : kNoFormat);
        return 0;
      }
      if (!AsImageElements(*found, image)) {
        PasteError(this, kNo2D);
        return 0;
      }
      text.Assign(name);
      // A data set without a name falls back on the text stored with the clipboard object. If that
      // cannot be opened either, text stays empty and the callers use their own wording.
      if (!*name) {
        XtdClipbdFile clip(this, kind);
        if (clip.Holds())
          clip.GetText(text);
      }
    }
    target.Swap(image);
    MarkModified();
    return 1;
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return 0;
  }
}

// ---- pasting --------------------------------------------------------------------------------

bool BitmapView::PasteImage() {
  Arry image;
  NewStr text;
  const int from = GetClipboardImage(image, false, text);
  if (!from)
    return false;
  const bool noText = !text.text || !*text.text;
  if (!noText)
    SetImageHistory(text.text);
  else if (DescriptionIsEmpty())
    SetImageHistory("(Zwischenablage)");
  if (!UseLocalImage(image, true))
    return false;
  // The flag tells where the present image came from, so it is changed only after UseLocalImage
  // has accepted the new one.
  if (from == 3)
    settings_.options |= kFromBitmap;
  else
    settings_.options &= static_cast<uint16_t>(~kFromBitmap);
  RequestRedraw(true);
  return true;
}

// A kind of -1 pastes whatever FindClipFormat reports; other values demand that format. Anything
// that is not an edit, an image list, colour settings or a region table ends in PasteImage, which
// also handles plain bitmaps and reports an unsuitable clipboard.
bool BitmapView::Paste(int kind) {
  const int h = FindClipFormat();
  try {
    // Asked for explicitly, a copied view gives up only its image and text. The complete edit is
    // read further down, when kind is negative.
    if (kind == CLIP_BITMAP_VIEW) {
      if (h != CLIP_BITMAP_VIEW)
        return PasteImage();
      XtdClipbdFile clip(this, h);
      Arry image;
      NewStr text;
      const char *error = clip.CheckOpen();
      if (!error)
        error = ReadLocalImage(clip, 0, image, &text);
      if (error) {
        PasteError(this, error);
        return false;
      }
      // Image and text have been read by now, so the clipboard object is released before the
      // window takes the image over.
      clip.Release();
      settings_.options &= static_cast<uint16_t>(~kFromBitmap);
      if (!UseLocalImage(image, true))
        return false;
      std::string description = text.text && *text.text ? text.text : "Bild aus Zwischenablage";
      // The old history is appended before SetImageHistory replaces it, giving "new text,
      // eingefügt in:, old text".
      if (!DescriptionIsEmpty() && history_.text)
        description += std::string("\r\n eingefügt in: \r\n") + history_.text;
      SetImageHistory(description.c_str());
      MarkModified();
      RequestRedraw(true);
      return true;
    }
    // With kind negative and no own format present, wanted is -1. It matches none of the cases
    // below and so reaches PasteImage.
    const int wanted = kind < 0 ? h : kind;
    if (kind >= 0 && !(Clipboard::Get().IsFormatAvailable(GetClipFormat(kind)))) {
      char text[160];
      std::snprintf(text, sizeof text, "Die Zwischenablage enthält kein Objekt vom Typ %s!",
                    ClipFormatName(kind));
      PasteError(this, text);
      return false;
    }
    if (wanted == CLIP_BITMAP_VIEW || wanted == CLIP_IMAGE_LIST ||
        wanted == CLIP_COLOR_SETTINGS) {
      XtdClipbdFile clip(this, wanted);
      const char *error = clip.CheckOpen();
      if (!error) {
        // This is reached only with a negative kind, because an explicit CLIP_BITMAP_VIEW has
        // returned above. It takes over the whole edit, not just the image.
        if (wanted == CLIP_BITMAP_VIEW) {
          error = ReadEdit(clip, 0, 0, nullptr);
          if (!error) {
            SetEditBound(false);
            RequestRedraw(true);
          }
        } else if (wanted == CLIP_IMAGE_LIST) {
          error = PasteList(clip, 0);
        } else {
          // Read overwrites all options, but kFromBitmap describes the image in the window and not
          // the pasted settings, so it is carried across. With 0x2000 set before and 0x0005 read,
          // the result is 0x2005. The bit is put back even if Read fails.
          const uint16_t keep = settings_.options & kFromBitmap;
          const uint32_t decoding = settings_.decodeMode;
          error = settings_.Read(clip, 0);
          settings_.options = static_cast<uint16_t>((settings_.options & ~kFromBitmap) | keep);
          if (!error) {
            // A changed decoding mode alters the pixels gained from a raw source, so the image is
            // loaded again; in other cases drawing it anew is enough.
            if (IsRawSource() && settings_.decodeMode != decoding)
              ReloadImage(true);
            else
              RequestRedraw(true);
          }
        }
      }
      if (error) {
        PasteError(this, error);
        return false;
      }
      if (wanted == CLIP_BITMAP_VIEW) {
        if (frame_)
          frame_->StateQuery(0);
      } else {
        MarkModified();
      }
      return true;
    }
    // An array is tried as a region table first. If none of the three fits, or reading fails,
    // nothing is reported here: PasteImage reads the clipboard again and shows its own error.
    if (wanted == CLIP_ARRAY) {
      Arry *arrays[3] = {};
      const char *error = PasteDataSetArrays(this, arrays, ArrDouble, nullptr);
      std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                      std::unique_ptr<Arry>(arrays[1]),
                                      std::unique_ptr<Arry>(arrays[2])};
      for (const auto &a : own)
        if (!error && a && IsRegionTable(*a)) {
          bool extend = false;
          // The question is asked only if there are regions to lose. Cancel leaves the list as it
          // was, and an empty list is simply replaced.
          if (regions::RegionCount(regionList_) > 0) {
            const int answer =
                MsgBoxEx(this, 0, "Soll die Bereichsliste erweitert statt ersetzt werden?",
                         "Bereichsliste einfügen:", MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
              return false;
            extend = answer == IDYES;
          }
          ImportRegionList(*a, extend);
          MarkModified();
          return true;
        }
    }
    return PasteImage();
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return false;
  }
}

// With into the curve goes into the caller's settings and nothing is redrawn. Without it the
// window's own settings change and the view is refreshed.
bool BitmapView::PasteGradation(DecodeSettings *into) {
  DecodeSettings &s = into ? *into : settings_;
  if (FindClipFormat() < 0) {
    PasteError(this, kNoFormat);
    return false;
  }
  if (!Clipboard::Get().IsFormatAvailable(GetClipFormat(CLIP_DATASET))) {
    MsgBoxEx(this, 0, "Die Zwischenablage enthält keine Gradationskurve!", "Fehler beim Einfügen:",
             MB_OK | MB_ICONERROR);
    return false;
  }
  Arry *arrays[3] = {};
  const char *error = PasteDataSetArrays(this, arrays, ArrDouble, nullptr);
  std::unique_ptr<Arry> own[3] = {std::unique_ptr<Arry>(arrays[0]),
                                  std::unique_ptr<Arry>(arrays[1]),
                                  std::unique_ptr<Arry>(arrays[2])};
  // The first array is X and the second Y, in the order CopyGradation writes them; both are needed
  // for a curve.
  if (!error && (!own[0] || !own[1]))
    error = "Die Zwischenablage enthält keine Gradationskurve!";
  if (!error)
    error = s.SetCurve(*own[0], *own[1], s.gradationType == GradFreeSpline);
  if (error) {
    MsgBoxEx(this, 0, error, "Fehler beim Einfügen:", MB_OK | MB_ICONERROR);
    return false;
  }
  if (!into)
    Refresh();
  return true;
}

// Gets the clipboard image, then pastes it into the sub-field, combines hue and intensity, mixes
// one plane or calculates channel by channel, depending on mode. A window without an image gets a
// neutral one of the clipboard's size to combine with, so own decides in each branch whether sizes
// must match and whether UseLocalImage has to install the result.
bool BitmapView::PasteInto(int mode) {
  const bool own = EnsureOwnImage();
  Arry clip;
  NewStr text;
  if (!GetClipboardImage(clip, false, text))
    return false;
  const std::string source = ClipSourceName(text.text);
  const std::string lead = DescriptionIsEmpty() ? "" : "\r\n";
  try {
    if (mode == PasteIntoSubField) {
      // Without an image there is no sub-field to fill, so the clipboard image becomes the
      // window's image.
      if (!own)
        return UseLocalImage(clip, true);
      // The effective sub-field: the current one, else the only one defined.
      SubField *area = GetSubField(-2);
      if (!PasteIntoArea(area, clip, 0))
        return false;
      AppendHistory((lead + source + " in Ausschnitt eingefügt").c_str());
      RequestRedraw(true);
      return true;
    }
    Arry target;
    if (own) {
      // The sizes are compared before either option dialog opens, so the user is not asked for
      // settings that could not be applied.
      target = NarrowedView(image_, SubFieldRange());
      if (!SameSize(target, clip)) {
        PasteError(this, kWrongSize);
        return false;
      }
    }
    if (mode == PasteHue || mode == PasteIntensity) {
      HueIntensity &settings = SharedHue();
      if (!AskHueIntensity(this, settings))
        return false;
      if (!own) {
        // Even grey stands in for the missing image. With the default settings PasteIntensity then
        // gives a grey picture of the clipboard's brightness, and PasteHue gives the clipboard's
        // colours, all brought to a mean near 32768.
        Arry grey = FilledLike(clip, dRGB16::Make(32768, 32768, 32768, 1));
        if (!UseLocalImage(grey, true))
          return false;
        hasWeights_ = true;
        return CombineHueIntensity(clip, mode, source);
      }
      Arry rendered;
      // Bit 0x20 takes the raw image instead of the rendered one, and bit 0x40 asks for a new
      // window. The combination runs on the window DeliverResult returns, which need not be this
      // one.
      const bool raw = settings.bits & 0x20;
      if (raw ? !CopyImage(rendered, true) : !RenderImage(&rendered, 1))
        return false;
      NewStr infoText;
      InfoText(infoText, nullptr, 15);
      BitmapView *w = DeliverResult(rendered, infoText.text, (settings.bits & 0x40) != 0, false,
                                    true);
      if (!w)
        return false;
      return w->CombineHueIntensity(clip, mode, source);
    }
    PlaneMix mix;
    if (mode == PasteMixPlane) {
      if (!AskPlaneMix(this, SharedMix()))
        return false;
      mix = SharedMix();
    } else if (mode < PasteAdd || mode > PasteProduct) {
      return false;
    }
    Arry fresh;
    if (!own) {
      fresh = FilledLike(clip, dRGB16::Make(0, 0, 0));
      // The view shares the pixels of fresh, so the loop below fills fresh itself, which is then
      // handed to UseLocalImage.
      target.Assign(fresh, Arry::CopyShare);
    }
    // Read before the loop, because hasWeights_ may be set afterwards for this very paste, while
    // the old target values had no weights yet.
    const bool weights = own && hasWeights_;
    Arr2DIter t, s;
    t.Init(&target);
    s.Init(&clip);
    // Both iterators move in step and only the target's end is tested. This holds because the
    // sizes were compared above or the target was made in the clipboard's size.
    do {
      uint16_t tw[4], sw[4];
      Words(t.address, tw);
      Words(s.address, sw);
      if (mode == PasteMixPlane) {
        // Words copies the tag unchanged, so a pixel without a weight is set to 0 here; otherwise
        // the tag's number would enter the mix as a weight.
        if (sw[3] == dRGB16PlainTag)
          sw[3] = 0;
        // Planes 1 to 4 become word indexes 0 to 3, so plane 4 writes the weight word. The clamp
        // keeps the index inside tw.
        const int p = std::clamp(mix.plane, 1, 4) - 1;
        tw[p] = MixedPlaneValue(mix, sw, tw[p], weights);
      } else {
        // Only the three colour words are calculated; the weight word goes back as it was.
        for (int c = 0; c < 3; ++c)
          tw[c] = PasteArithmetic(mode, tw[c], sw[c]);
      }
      std::memcpy(t.address, tw, 8);
      s.Next();
    } while (t.Next());
    // The weight words have just been written, so from now on the image counts as weighted.
    if (mode == PasteMixPlane && mix.plane == 4)
      hasWeights_ = true;
    const std::string history = mode == PasteMixPlane ? PlaneMixHistory(mix, source)
                                                      : PasteArithmeticHistory(mode, source);
    settings_.options |= kFromBitmap;
    if (own) {
      // The loop wrote into the pixels of image_. If localImage_ has a buffer of its own it would
      // still hold the old picture, so it is made to share the changed one.
      if (localImage_.Data() && localImage_.Data() != image_.Data())
        localImage_.Assign(image_, Arry::CopyShare);
      RequestRedraw(true);
    } else if (!UseLocalImage(fresh, true)) {
      return false;
    }
    AppendHistory((lead + history).c_str());
    MarkModified();
    return true;
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return false;
  }
}

// Works in place on this window's image with the settings last confirmed in the dialog. PasteInto
// may call it on another window than the one the command was given to.
bool BitmapView::CombineHueIntensity(const Arry &clip, int mode, const std::string &source) {
  if (!image_.Data())
    return false;
  Arry target = NarrowedView(image_, nullptr);
  // The whole image is tried first and the sub-field only if the sizes differ, so a clipboard
  // image of full size covers the full image even when a sub-field is set.
  if (!SameSize(target, clip))
    target = NarrowedView(image_, SubFieldRange());
  if (!SameSize(target, clip)) {
    PasteError(this, kWrongSize);
    return false;
  }
  const HueIntensity &h = SharedHue();
  Arr2DIter t, s;
  t.Init(&target);
  s.Init(&clip);
  do {
    uint16_t tw[4], sw[4], out[4];
    Words(t.address, tw);
    Words(s.address, sw);
    // The result goes into a separate buffer because the input words are still read while output
    // words are being written.
    CombineHueIntensityPixel(h, mode, tw, sw, out);
    std::memcpy(t.address, out, 8);
    s.Next();
  } while (t.Next());
  if (localImage_.Data() && localImage_.Data() != image_.Data())
    localImage_.Assign(image_, Arry::CopyShare);
  settings_.options |= kFromBitmap;
  AppendHistory(HueIntensityHistory(h, mode, source).c_str());
  MarkModified();
  RequestRedraw(true);
  return true;
}

// ---- copying --------------------------------------------------------------------------------

bool BitmapView::CopyArray(const Arry &array, const char *title) {
  XtdClipbdFile clip;
  const char *error = clip.WriteArray(array, false, kArrayAux);
  if (!error)
    error = clip.PutOnClipboard(this, title && *title ? title : nullptr, CLIP_ARRAY);
  if (error)
    CopyError(this, error);
  return !error;
}

// Returns true only if something was put on the clipboard. The menu commands fall into three
// groups, the window's own objects, display bitmaps and arrays of values; ids outside the switch
// are looked up as evaluations of the image list.
bool BitmapView::CopyToClipboard(int id) {
  try {
    switch (id) {
    case 18190:
    case 18197:
    case 18198:
    case 18155: {
      XtdClipbdFile clip;
      const char *error = id == 18190   ? WriteEdit(clip, false)
                          : id == 18197 ? const_cast<DecodeSettings &>(*settingsInUse_).Write(clip)
                                        : list_.Save(clip);
      const int kind = id == 18190   ? CLIP_BITMAP_VIEW
                       : id == 18197 ? CLIP_COLOR_SETTINGS
                                     : CLIP_IMAGE_LIST;
      if (!error)
        error = clip.PutOnClipboard(this, nullptr, kind);
      if (error)
        CopyError(this, error);
      return !error;
    }
    case 18191:
    case 18193: {
      std::unique_ptr<::Dib> dib = RenderDisplayDib(id == 18193 ? int{RenderMosaic} : 0);
      // Rendering the mosaic has replaced the display bitmap, so the redraw is requested before
      // the null test and also happens when rendering failed.
      if (id == 18193)
        RequestRedraw(false); // the display bitmap comes back
      if (!dib)
        return false;
      if (const char *error = PutBitmapOnClipboard(this, *dib)) {
        CopyError(this, error);
        return false;
      }
      return true;
    }
    case 18192:
    case 18194: {
      Arry data;
      if (!RenderImage(&data, id == 18194 ? 1 | RenderMosaic : 1))
        return false;
      NewStr info;
      InfoText(info, nullptr, 15);
      std::string title = info.text ? info.text : "";
      // The info text describes the normal, decoded rendering, but this command copies undecoded
      // mosaic values, so the first mention of the decoding is reworded.
      if (id == 18194)
        if (const size_t at = title.find("Dekodiert für Bayer"); at != std::string::npos)
          title.replace(at, std::strlen("Dekodiert für Bayer"), "Undekodiert, Bayer");
      return CopyArray(data, title.c_str());
    }
    case 18195:
    case 18196: {
      Arry raw;
      if (!CopyImage(raw, true))
        return false;
      if (id == 18196)
        return CopyArray(raw, nullptr);
      std::unique_ptr<::Dib> dib;
      // A failed conversion is turned into bad_alloc so that the handler at the end of the method
      // reports it.
      if (!RGB16ToDib24(dib, raw))
        throw std::bad_alloc();
      if (const char *error = PutBitmapOnClipboard(this, *dib)) {
        CopyError(this, error);
        return false;
      }
      return true;
    }
    case 18275:
      return CopyGradation(*settingsInUse_);
    default:
      // A kind of 0 means that the id is no evaluation command.
      if (const int kind = ResultKindOfMenu(id))
        return CopyEvaluation(this, list_, kind, frame_ ? frame_->GetCaption() : std::string());
      return false;
    }
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
    return false;
  }
}

bool BitmapView::CopyGradation(const DecodeSettings &s) {
  // Settings without a free curve have no points to copy, and the method returns false without a
  // message.
  if (!s.UsesFreeCurve())
    return false;
  const std::string name = "Gradation - " + (frame_ ? frame_->GetCaption() : std::string());
  XtdClipbdFile clip;
  const Arry *arrays[2] = {&s.curve.X, &s.curve.Y};
  const char *error = clip.WriteDataSet(arrays, 2, false, name.c_str(), 0);
  if (!error)
    error = clip.PutOnClipboard(this, nullptr, CLIP_DATASET);
  if (error)
    CopyError(this, error);
  return !error;
}

// Translates script codes into the menu ids and master forms used by the interactive commands.
// Code 4, for example, gives 18193, and code 18 copies the dark master in form 3. Unknown codes
// return false.
bool BitmapView::ScriptCopy(int code) {
  static constexpr int kImageForms[6] = {18191, 18192, 18195, 18196, 18193, 18194};
  static constexpr int kMasterForms[4] = {1, 0, 3, 2};
  if (code >= 0 && code <= 5)
    return CopyToClipboard(kImageForms[code]);
  if (code >= 16 && code <= 19)
    return CopyMaster(MasterDark, kMasterForms[code - 16]);
  if (code >= 24 && code <= 27)
    return CopyMaster(MasterFlat, kMasterForms[code - 24]);
  switch (code) {
  case 32:
    return CopyToClipboard(18190);
  case 33:
    return CopyToClipboard(18197);
  case 34:
    return CopyToClipboard(18198);
  case 35:
    return CopyToClipboard(18275);
  default:
    // 36..40: the evaluations 1, 2, 4, 8 and 0x10 (18200-18204).
    if (code >= 36 && code <= 40)
      return CopyToClipboard(18200 + code - 36);
    return false;
  }
}

// The results of the paste methods are ignored, since they show their own error messages.
void BitmapView::CmClipboardPaste(int id) {
  switch (id) {
  case 18219:
    Paste(-1);
    break;
  case 18237:
    Paste(CLIP_BITMAP_VIEW);
    break;
  case 18238:
    Paste(CLIP_COLOR_SETTINGS);
    break;
  case 18156:
    Paste(CLIP_IMAGE_LIST);
    break;
  case 18276:
    PasteGradation();
    break;
  case 18236:
    PasteInto(PasteIntoSubField);
    break;
  case 18221:
    PasteInto(PasteMixPlane);
    break;
  case 18225:
    PasteInto(PasteHue);
    break;
  case 18226:
    PasteInto(PasteIntensity);
    break;
  default:
    if (id >= 18230 && id <= 18235)
      PasteInto(PasteAdd + 32 * (id - 18230));
    break;
  }
}
