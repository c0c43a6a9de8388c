// The texts an image window gives of itself: its description (the processing history), the
// generated default description, the frame's title, the information text that goes with saved
// and copied images, and the image report of "Bild-Info anzeigen" and "Bild-Info kopieren".

#include "imagewin/info/info_texts.h"

#include "base/text/date_functions.h"
#include "base/text/value_format.h"
#include "image/calib/bad_pixel_list.h"
#include "image/decode/load_context.h"
#include "image/pixels/bayer_code.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/render/gradation_lut.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/clipboard.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

using namespace platform;

namespace infotext {

void Appendf(std::string &out, const char *format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so the count is capped at what the
  // buffer holds: a piece of 3000 characters returns 3000 and 1023 are appended. A negative result
  // is a format error and appends nothing.
  if (n > 0)
    out.append(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

const char *BayerName(int code) {
  static const char *const names[4] = {"GB/RG", "BG/GR", "RG/GB", "GR/BG"};
  // The mask also keeps negative codes inside the table: -1 gives index 3.
  return names[code & 3];
}

bool AppendChannelLetters(std::string &out, unsigned bits) {
  // Bits above the lowest three are ignored, so 8 leaves out untouched and returns false, while 5
  // gives "R,B: ".
  if (!(bits & 7))
    return false;
  bool first = true;
  for (int c = 0; c < 3; ++c)
    if (bits & (1u << c)) {
      if (!first)
        out += ',';
      out += "RGB"[c];
      first = false;
    }
  out += ": ";
  return true;
}

std::string NamePart(const std::string &path) {
  // Both kinds of slash separate. A path without one is all name here, and has an empty folder in
  // FolderPart.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string OneLine(const std::string &text) {
  std::string out;
  bool inRun = false;
  // Read as unsigned char, so that bytes above 127, such as those of umlauts, are not taken for
  // negative values and replaced as control characters. "a\r\n\tb" becomes "a b".
  for (unsigned char c : text) {
    if (c < 32) {
      if (!inRun)
        out += ' ';
      inRun = true;
    } else {
      out += static_cast<char>(c);
      inRun = false;
    }
  }
  return out;
}

void AppendHistoryText(std::string &description, const std::string &text) {
  if (!description.empty() && text.size() >= 2 && text.compare(0, 2, " (") == 0 &&
      description.back() == ')') {
    // The old closing parenthesis goes and the one at the end of the new text takes its place, so
    // text must bring its own ")".
    description.pop_back();
    description += ", ";
    description.append(text, 2, std::string::npos);
    return;
  }
  description += text;
}

void AppendArea(std::string &out, int mode, int number, bool current, const SubField &s,
                int64_t width, int64_t height) {
  const int32_t x = s.axis[0].start;
  const int32_t y = s.axis[1].start;
  const uint32_t w = s.axis[0].count;
  const uint32_t h = s.axis[1].count;
  // Unsigned comparisons: a start beyond the image leaves a huge remainder, which w and h win.
  const uint32_t wLeft = static_cast<uint32_t>(width - x);
  const uint32_t hLeft = static_cast<uint32_t>(height - y);
  // With width 640, start 600 and count 100, 40 columns are left and w2 is 40. With start 700 the
  // remainder wraps to 4294967236 and w2 stays 100.
  const int32_t w2 = static_cast<int32_t>(std::min(w, wLeft));
  const int32_t h2 = static_cast<int32_t>(std::min(h, hLeft));
  // The start on axis 1 counts from the bottom edge, while the text gives the distance from the
  // top: height 480, start 100 and 50 rows give 480 - 50 - 100 = 330.
  const int64_t top = height - h2 - y;
  // The short form returns before the notes about lying outside the image.
  if (mode == -2) {
    Appendf(out, "Sub(%d,%d  %dx%d)", x, static_cast<int>(top), w2, h2);
    return;
  }
  if (mode == -1)
    Appendf(out, "\r\nAusschnitt %d:%s\tx = %d, y = %d, Größe = %d x %d Pixel", number,
            current ? " [*]" : "", x, static_cast<int>(top), w2, h2);
  else
    Appendf(out, "\r\nAusschnitt: (%d, %d), %d x %d Pixel", x, static_cast<int>(top), w2, h2);
  if (y > height || x >= width)
    out += " : außerhalb";
  else if (top < 0 || wLeft < w)
    out += " : teilweise außerhalb";
}

} // namespace infotext

using namespace infotext;

namespace {

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

std::string MasterDescription(const CalibMaster &m) {
  return "(intern) \"" + std::string(m.description.text ? m.description.text : "") + "\"";
}

std::string FileNameOf(const CalibMaster &m) { return m.fileName.text ? m.fileName.text : ""; }

// The date and time in the value formatter's pattern (the program's day numbers).
std::string FormatNow(const char *pattern) {
  char out[kFormatValueRoom];
  FormatValue(out, pattern, NowDayNumber());
  return out;
}

// The file's last write in local time; day 0 of the program's count is 31 December 1899, day
// 25568 the first of January 1970.
std::string FormatFileTime(const char *pattern, const std::string &file) {
  struct stat st {};
  // An empty name or a file that cannot be queried gives an empty string, so the report's line
  // simply ends after the file name.
  if (file.empty() || stat(file.c_str(), &st) != 0)
    return {};
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  // Adding tm_gmtoff moves the UTC seconds to local time before the division; the fraction is the
  // time of day. One hour east of UTC, second 0 gives 3600 / 86400 + 25568, about 25568.04.
  const double days = (static_cast<double>(st.st_mtime) + local.tm_gmtoff) / 86400.0 + 25568.0;
  char out[kFormatValueRoom];
  FormatValue(out, pattern, days);
  return out;
}

} // namespace

// --- description --------------------------------------------------------------------------------

bool BitmapView::DescriptionIsEmpty() const {
  // A null text and an empty one both mean that no description is stored, and the generated one is
  // used in its place.
  const char *t = history_.text;
  return !t || !*t;
}

void BitmapView::SetImageHistory(const char *text) { history_.Assign(text ? text : ""); }

void BitmapView::TakeDescription(NewStr &target) { target.Take(history_); }

std::string BitmapView::DefaultDescription() const {
  std::string out;
  // A data set takes precedence over the image list. Data sets count from 0 inside and from 1 in
  // the text, so dataSet_ 0 appears as "Datensatz 1" or "D1: " with its name.
  if (dataSet_ >= 0) {
    if (dataSetName_.empty())
      Appendf(out, "Datensatz %d", dataSet_ + 1);
    else
      Appendf(out, "D%d: %s", dataSet_ + 1, dataSetName_.c_str());
  } else if (list_.active && list_.HasMaster()) {
    const ImageListEntry *m = list_.MasterEntry();
    out = NamePart(list_.MasterFileName() ? list_.MasterFileName() : "");
    // Frame 0 is left out; frame 2 of a file gives "name, Frame 2: ".
    if (m && m->frame > 0)
      Appendf(out, ", Frame %d: ", m->frame);
  }
  // The line break comes even when no name stands before the comment; UpdateTitle turns it into a
  // blank through OneLine.
  if (!fileComment_.empty())
    out += "\r\n" + fileComment_;
  return out;
}

std::string BitmapView::DescriptionOrDefault() const {
  return DescriptionIsEmpty() ? DefaultDescription() : std::string(history_.text);
}

void BitmapView::CopyDescription(NewStr &target) const {
  target.Assign(DescriptionOrDefault().c_str());
}

void BitmapView::AppendHistory(const char *text) {
  // The first addition fixes the generated text: it is stored together with the new piece, and
  // from then on DescriptionIsEmpty is false and later changes of file or data set no longer show
  // in it.
  std::string d = DescriptionIsEmpty() ? DefaultDescription() : std::string(history_.text);
  AppendHistoryText(d, text ? text : "");
  history_.Assign(d.c_str());
}

void BitmapView::EditDescription() {
  // Noted before the dialog runs, because the answer decides below whether an unchanged text may
  // stay generated.
  const bool generated = DescriptionIsEmpty();
  const std::string before = DescriptionOrDefault();
  NewStr text(before.c_str());
  const std::string caption =
      "Beschreibung von " + (frame_ ? frame_->GetCaption() : std::string("Bild"));
  CmntDialog dialog(this, text, nullptr, caption.c_str());
  if (dialog.RunModal() != IDOK)
    return;
  const std::string after = text.text ? text.text : "";
  // The edit control gives line breaks back as plain "\n".
  auto withoutReturns = [](std::string t) {
    std::erase(t, '\r');
    return t;
  };
  // Confirming the generated text without a change stores nothing, so it goes on following the
  // file or data set. Carriage returns are left out on both sides, or each multi-line text would
  // look edited.
  if (generated && withoutReturns(after) == withoutReturns(before))
    return;
  history_.Assign(after.c_str());
  MarkModified();
  UpdateTitle();
}

// --- title --------------------------------------------------------------------------------------

void BitmapView::UpdateTitle() {
  if (!frame_)
    return;
  std::string title;
  Appendf(title, "Bild %d", frame_->GetWindowId() - 20302);
  // The first part after the number follows ": ". When the edit name has taken that place, the
  // description follows " - ", as in "Bild 1: name - text".
  const char *separator = ": ";
  if (HasEditName()) {
    title += ": ";
    title += editName_.NamePart();
    separator = " - ";
  }
  // The generated text is cut to its first 80 bytes, while a stored description goes in whole.
  std::string text =
      DescriptionIsEmpty() ? DefaultDescription().substr(0, 80) : std::string(history_.text);
  if (!text.empty())
    title += separator + OneLine(text);
  const regions::ImageExtent e = ImageSize();
  // A null result means that no sub-field applies to this image size, and the title then shows no
  // area.
  if (SubField *s = subFields_.Active(&e)) {
    const int64_t x = std::min<int64_t>(s->axis[0].start, std::max<int64_t>(e.width - 1, 0));
    const int64_t top =
        std::max<int64_t>(e.height - s->axis[1].start - static_cast<int64_t>(s->axis[1].count), 0);
    // The size is cut at the image edge: width 640, start 600 and count 100 show 40. The sum is
    // done in 64 bits, so it does not wrap as an unsigned one would.
    const int64_t w = std::min<int64_t>(s->axis[0].count, e.width - s->axis[0].start);
    const int64_t h = std::min<int64_t>(s->axis[1].count, e.height - s->axis[1].start);
    Appendf(title, " [%d: %d, %d - %d x %d]", subFields_.current + 1, static_cast<int>(x),
            static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
  }
  // zoom_ is in 1/256, so 256 is 100 % and not mentioned. The percentage is truncated: 128 gives
  // 50 and 100 gives 39. With zoom to window the number is left out.
  if (viewFlags_ & kViewZoomToWindow)
    title += " (Zoom)";
  else if (zoom_ != 256)
    Appendf(title, " (%d%%)", zoom_ * 100 / 256);
  if (list_.active && list_.Size() > 1) {
    // The position counts from 0 and is shown from 1. When it is negative the master's place
    // stands in, provided neither a local image nor a data set is there; otherwise 0 is shown.
    const int shown = listPosition_ >= 0 ? listPosition_ + 1
                      : list_.HasMaster() && !HasPixels(localImage_) && dataSet_ < 0
                          ? list_.master + 1
                          : 0;
    Appendf(title, " %d/%d (%d ausgewählt)", shown, list_.Size(), list_.CountSelected(false));
  }
  frame_->SetCaption(title);
}

// --- information text -------------------------------------------------------------------------

bool BitmapView::HasEditName() const {
  const char *t = editName_.Text();
  return t && *t;
}

void BitmapView::InfoText(NewStr &target, const char *appendix, unsigned parts) {
  // The text already in target is kept and the new parts go behind it.
  std::string text = target.text ? target.text : "";
  InfoTextInto(text, appendix, parts);
  target.Assign(text.c_str());
}

void BitmapView::InfoTextInto(std::string &target, const char *appendix, unsigned parts) {
  // Bits of parts: 1 the description, 2 the current area, 4 the calibration, 8 the settings. The
  // appendix with its date does not depend on them, but keeps its place between description and
  // area.
  if (parts & 1)
    target += DescriptionOrDefault();
  if (appendix) {
    target += appendix;
    target += FormatNow("[ (dd/MM/yyyy hh:mm:ss)");
  }
  if (parts & 2)
    AreasText(target, 0);
  // File flag 0x1000 suppresses the calibration part even when it is asked for.
  if ((parts & 4) && !(fileFlags_ & 0x1000))
    CalibrationText(target, false);
  if (parts & 8)
    SettingsText(target, 0);
}

void BitmapView::AreasText(std::string &target, int mode) {
  const regions::ImageExtent e = ImageSize();
  for (int n = 0; n < 3; ++n) {
    // Mode -1 goes through all three sub-fields, the other modes take the current one.
    if (mode != -1 && n != subFields_.current)
      continue;
    const SubField *s = subFields_.fields[n];
    // A sub-field that is not partial for this image size is not listed.
    if (!s || !regions::SubFieldIsPartialFor(e.width, e.height, s))
      continue;
    AppendArea(target, mode, n + 1, n == subFields_.current, *s, e.width, e.height);
  }
}

void BitmapView::CalibrationText(std::string &target, bool withOffset) {
  const DecodeSettings &s = *settingsInUse_;
  BadPixelList bad;
  BadPixelList::Parse(bad, &masters_[MasterBadpixel].image);
  if (bad.count > 0)
    Appendf(target, "\r\nBadpixel: %d Pixel (aus %s)", static_cast<int>(bad.count),
            FileNameOf(masters_[MasterBadpixel]).c_str());
  const CalibMaster &dark = dark_.dark;
  const bool rawDark = (s.rawOptions & DsRawSubtractDark) != 0;
  // The option alone is not enough: without a dark image nothing is written about it, and the
  // scaling, temperature and bias lines below are dropped with it.
  if ((s.options & DsOptApplyDark) && dark.HasImage()) {
    if (rawDark)
      target += "\r\nRaw Dark: ";
    else
      Appendf(target, "\r\n%s: ", MasterText(MasterDark, "%s").text);
    // A master marked Stored is named by its file, one held in memory by its quoted description
    // after "(intern)".
    target += dark.Has(CalibMaster::Stored) ? FileNameOf(dark) : MasterDescription(dark);
    const bool scaled = s.darkScale != 1.0;
    if (scaled)
      Appendf(target, "\r\n Skalierung x %.3lf", s.darkScale);
    // The offset is in 1/256. It continues the scaling line after a comma when there is one, and
    // starts a line of its own otherwise.
    if (withOffset && (s.options & DsOptKeepNegative) && !rawDark)
      Appendf(target, "%s Neg. ZwSumme mit Offset %.3g", scaled ? "," : "\r\n",
              list_.ZeroOffset / 256.0);
    const CalibMaster &bias = masters_[MasterBias];
    const bool biasPresent = bias.HasImage();
    // Bias matters to the text when a temperature code is set or the dark is scaled; in other
    // cases it is not mentioned.
    if (s.darkTempCode > 0 || scaled) {
      if (s.darkTempCode > 0) {
        // Temperature codes count 1/64 degree from -274 °C, and values up to 0 mean none: 18816 /
        // 64 - 274 gives 20.0 °C.
        Appendf(target, "\r\n Temperaturinterpolation: %.1f°C", s.darkTempCode / 64.0 - 274.0);
        if (biasPresent && s.biasTempCode > 0)
          Appendf(target, " - %.1f°C", s.biasTempCode / 64.0 - 274.0);
        Appendf(target, ", dT2: %.1f°C", s.tempCoefficient / 256.0);
      }
      if (biasPresent) {
        // With both temperature codes set, the bias master is the second dark of the interpolation
        // and is named so; otherwise it is named as the bias frame.
        if (s.darkTempCode <= 0 || s.biasTempCode <= 0)
          Appendf(target, " \r\n Bias-Frame: %s", FileNameOf(bias).c_str());
        else
          Appendf(target, "\r\n Dark 2: %s", FileNameOf(bias).c_str());
      }
    }
  }
  const CalibMaster &flat = masters_[MasterFlat];
  if ((s.options & DsOptApplyFlat) && flat.HasImage()) {
    Appendf(target, "\r\n%s: ", MasterText(MasterFlat, "%s").text);
    target += flat.Has(CalibMaster::Stored) ? FileNameOf(flat) : MasterDescription(flat);
  }
}

void BitmapView::SettingsText(std::string &target, int flags) {
  const DecodeSettings &s = *settingsInUse_;
  // This break separates the settings from the text before. If nothing is reported, the last step
  // of the method takes it away again and target ends up as it came in.
  target += "\r\n";
  // The sign is dropped and the size limited: -2 is given as 2, and 0 as 0.001.
  if (s.levelGain != 1.0)
    Appendf(target, "Pegelkorrektur = %.3g\r\n", std::clamp(std::fabs(s.levelGain), 0.001, 1000.0));
  // Bit 4 of flags leaves out the Bayer lines, and so does bit 0x400 of the decode mode.
  if (!(flags & 4) && (s.decodeMode & DsModeBayer) && !(s.decodeMode & 0x400)) {
    const int pattern = (s.decodeMode & DsModePatternMask) >> DsModePatternShift;
    Appendf(target, "Dekodiert für Bayer-Matrix %s\r\n",
            BayerName(PictureBayerCode(pattern, ImageSize().height)));
    // The balance is worth a line when its option is set and red or green differs from 1.
    if ((s.options & DsOptModeFlag40) &&
        (s.debayerBalance[0] != 1.0 || s.debayerBalance[1] != 1.0)) {
      // Without the stray closing parentheses: they would leave the line's break half cut
      // when the text's last line break is removed.
      Appendf(target, "Bayerbalance: Rot %.3g", s.debayerBalance[0]);
      Appendf(target, ", Grün %.3g\r\n", s.debayerBalance[1]);
    }
  }
  // Channel levels: offset in 1/256, gain, linear (the gradation leaves the channel out).
  double offset[3], gain[3];
  bool linear[3], active[3], reported[3];
  for (int c = 0; c < 3; ++c) {
    offset[c] = s.LevelOffset(c) / 256.0;
    gain[c] = s.LevelGain(c);
    // Bits 0x04, 0x08 and 0x10 stand for red, green and blue in both words, but with different
    // senses: in displayFlags a set bit means not linear, in options it means active.
    linear[c] = !(s.displayFlags & (0x04 << c));
    active[c] = (s.options & (0x04 << c)) != 0;
    // Inactivity alone does not make a channel reported; such channels are gathered in idle
    // further down.
    reported[c] = offset[c] != 0 || gain[c] != 1.0 || linear[c];
  }
  const bool agree = offset[0] == offset[1] && offset[1] == offset[2] && gain[0] == gain[1] &&
                     gain[1] == gain[2] && linear[0] == linear[1] && linear[1] == linear[2];
  // When all three agree their reported values are equal too, so channel 0 speaks for all. Three
  // neutral channels write nothing, and the note of inactivity appears when none of the three is
  // active.
  if (agree && reported[0]) {
    AppendChannelLetters(target, 7);
    Appendf(target, "Offset = %+.3g, ", offset[0]);
    Appendf(target, "Pegel = %.3g", gain[0]);
    if (linear[0])
      target += ", linear";
    target += (active[0] || active[1] || active[2]) ? "\r\n" : ", inaktiv\n\r";
  } else if (!agree) {
    for (int c = 0; c < 3; ++c) {
      if (!reported[c])
        continue;
      Appendf(target, "%c: ", "RGB"[c]);
      Appendf(target, "Offset = %+.3g, ", offset[c]);
      Appendf(target, "Pegel = %.3g", gain[c]);
      if (linear[c])
        target += ", linear";
      if (!active[c])
        target += ", inaktiv";
      target += "\r\n";
    }
    // Channels with neutral levels that are switched off share one line: if red has an offset and
    // green and blue are idle, it reads "G,B: inaktiv". With no such channel AppendChannelLetters
    // returns false and the line is left out.
    unsigned idle = 0;
    for (int c = 0; c < 3; ++c)
      if (!reported[c] && !active[c])
        idle |= 1u << c;
    if (AppendChannelLetters(target, idle))
      target += "inaktiv\r\n";
  }
  // Without data for both axes the text falls back to the gradation and range branch.
  if (s.UsesFreeCurve() && s.curve.X.Data() && s.curve.Y.Data()) {
    // The arrays are built as ArrDouble because the casts below read their bytes as double.
    const Arry xs(s.curve.X, ArrDouble, 0), ys(s.curve.Y, ArrDouble, 0);
    // The shorter array sets the number of points, so neither is read past its end.
    const int64_t n = std::min(xs.Length(), ys.Length());
    const double *px = reinterpret_cast<const double *>(xs.Data());
    const double *py = reinterpret_cast<const double *>(ys.Data());
    Appendf(target, "Grad(%d):", static_cast<int>(n));
    // Up to 50 points are written out, scaled by 65535 and truncated, so 0.5 gives 32767. A longer
    // curve gives its count and " ..".
    if (n <= 50) {
      for (int64_t i = 0; i < n; ++i)
        Appendf(target, " %d, %d;", static_cast<int>(px[i] * 65535),
                static_cast<int>(py[i] * 65535));
    } else {
      target += " ..";
    }
    target += "\r\n";
  } else {
    NewStr grad;
    const bool function = s.GradationText(grad) && grad.text;
    if (function)
      target += grad.text;
    if (s.RangeIsPartial()) {
      if (function)
        target += ", ";
      const double lo = s.rangeLow, hi = s.rangeHigh;
      // The ends keep a share g of their room. With low 2560, high 51200 and an effective
      // compression of 2, g is 0.5 and the text reads [10 - 200] >> [5 - 228], the last from
      // (65535 - 14335 * 0.5) / 256.
      const double g = 1.0 / EffectiveEdgeCompression(s.edgeCompression);
      Appendf(target, "Histogrammstreckung: [%.4g - %.4g] >> [%.4g - %.4g]", lo / 256, hi / 256,
              lo * g / 256, (65535 - (65535 - hi) * g) / 256);
      if (s.displayFlags & 0x400)
        target += (s.displayFlags & 0x02) ? " (alle Farben gemeinsam, Farbton erhalten)"
                                          : " (alle Farben gemeinsam)";
    }
    // Function and range share one line, so a single break ends it whichever of the two was
    // written.
    if (function || s.RangeIsPartial())
      target += "\r\n";
  }
  if (s.displayPercent != 0) {
    Appendf(target, "Farbsättigung: %+d", static_cast<int>(s.displayPercent));
    if ((s.options & 0x1000) && s.displayPercent < 0)
      target += " (nichtlinear)";
    target += "\r\n";
  }
  if (s.fringeSuppression > 0)
    Appendf(target, "Farbsaumunterdrückung = %.3g, Rot/Blau-Minimum = %.3g\r\n",
            s.fringeSuppression / 10000.0, s.redBlueMinimum);
  // The low byte holds the threshold: 0x0105 gives 5. This last line carries no break; without it
  // the two break characters of the line before are cut off, so the text ends without an empty
  // line.
  const int noise = s.noiseThreshold & 0xFF;
  if (noise != 0)
    Appendf(target, "Rauschfilterschwelle: %d", noise);
  else if (target.size() >= 2)
    target.resize(target.size() - 2);
}

// --- image report -------------------------------------------------------------------------------

std::string BitmapView::ImageReportText(bool copy) {
  std::string r;
  if (Capturing())
    Appendf(r, "Live-Capture:\t%s\r\n", CaptureSourceName().c_str());
  r += "Master-Frame:\t";
  // The master counts as the source while the list is active, or when neither a local image nor a
  // data set could be it.
  const bool fromList =
      list_.HasMaster() && (list_.active || (!HasPixels(localImage_) && dataSet_ < 0));
  if (fromList) {
    const std::string path = list_.MasterFileName() ? list_.MasterFileName() : "";
    r += NamePart(path);
    const ImageListEntry *m = list_.MasterEntry();
    if (m && m->frame > 0) {
      Appendf(r, ", Frame %d", m->frame);
    } else {
      const int i = list_.master;
      // Frame 0 is named when a neighbouring entry uses the same file, which shows that several
      // frames of it are listed. The previous entry is asked when there is no next one.
      const ImageListEntry *next = list_.Entry(i + 1) ? list_.Entry(i + 1) : list_.Entry(i - 1);
      if (next && path == next->name)
        r += ", Frame 0";
    }
    r += FormatFileTime("[  (dd.MM.yyyy hh:mm:ss)", path);
    r += "\r\nDatei-Pfad:\t" + FolderPart(path);
  } else {
    if (HasPixels(localImage_) || HasPixels(image_))
      r += "Lokales Bild";
    else if (dataSet_ >= 0)
      Appendf(r, "Datensatz %d", dataSet_ + 1);
    else
      r += "(Kein Bild vorhanden)";
    r += "\r\nDatei-Pfad:\t(Keine Datei)";
  }
  if (list_.Size() == 0) {
    r += "\r\nDatei-Liste:\t(leer)";
  } else {
    // The plural is completed below: one entry reads "1 Bild", five read "5 Bilder".
    Appendf(r, "\r\nDatei-Liste:\t%d Bild", list_.Size());
    if (!list_.active) {
      if (list_.Size() > 1)
        r += "er";
      r += " (inaktiv)";
    } else if (list_.Size() > 1) {
      Appendf(r, "er (%d ausgewählt)", list_.CountSelected(false));
      if (list_.HasMaster())
        Appendf(r, ", Master = Bild %d", list_.master + 1);
    }
  }
  const DecodeSettings &s = *settingsInUse_;
  const bool rawImage = IsRawSource();
  for (int kind : {MasterDark, MasterFlat, MasterBias}) {
    const CalibMaster &m = Master(kind);
    r += "\r\n";
    r += MasterText(kind, "Master-%s").text;
    if (!m.HasImage()) {
      r += ":     \t-";
      continue;
    }
    // The bias master has no switch of its own here and follows the dark option.
    const bool applied =
        kind == MasterFlat ? (s.options & DsOptApplyFlat) != 0 : (s.options & DsOptApplyDark) != 0;
    // The tests are ordered: a master not applied is inactive whatever its kind. "(Raw?)" marks a
    // raw master used while the image source itself is not raw.
    if (!applied)
      r += ":     \tInaktiv, ";
    else if (rawImage)
      r += " (Raw):\t";
    else if (m.Has(CalibMaster::Raw))
      r += " (Raw?):\t";
    else
      r += ":     \t";
    if (m.weight != 0)
      Appendf(r, "Gewicht %d, ", m.weight);
    if (m.Has(CalibMaster::Stored)) {
      r += FileNameOf(m);
    } else {
      std::string d = m.description.text ? m.description.text : "";
      // For the message box the description is put on one line; a copy takes it with its breaks
      // and in full length.
      if (!copy) {
        std::string one;
        for (size_t i = 0; i < d.size(); ++i) {
          // A pair of two different break characters counts as one break, two equal ones as two:
          // "a\r\nb" gives "a/ b" and "a\n\nb" gives "a//b". The size test keeps d[i + 1] inside
          // the text.
          if ((d[i] == '\r' || d[i] == '\n') && i + 1 < d.size() &&
              (d[i + 1] == '\r' || d[i + 1] == '\n') && d[i + 1] != d[i]) {
            one += "/ ";
            ++i;
          } else if (d[i] == '\r' || d[i] == '\n') {
            one += '/';
          } else {
            one += d[i];
          }
        }
        if (one.size() > 112)
          one = one.substr(0, 112) + "..";
        d = one;
      }
      r += "\"" + d + "\"";
    }
  }
  BadPixelList bad;
  BadPixelList::Parse(bad, &masters_[MasterBadpixel].image);
  if (bad.count > 0)
    Appendf(r, "\r\nBadpixel: %d Pixel (aus %s)", static_cast<int>(bad.count),
            FileNameOf(masters_[MasterBadpixel]).c_str());
  r += "\r\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ ";
  const Arry *image = CurrentImageConst();
  if (image) {
    const regions::ImageExtent e = ImageSize();
    if (list_.active && list_.HasMaster()) {
      Appendf(r, "\r\nGröße (Master):\t%d x %d Pixel", static_cast<int>(e.width),
              static_cast<int>(e.height));
      const uint32_t rawWidth = LoadedFrameWidth(), rawHeight = LoadedFrameHeight();
      // The raw size is added when both sides are known and at least one differs from the shown
      // image.
      if (rawWidth && rawHeight && (rawWidth != e.width || rawHeight != e.height))
        Appendf(r, " (Raw: %d x %d)", static_cast<int>(rawWidth), static_cast<int>(rawHeight));
      const CropRecord &crop = AppliedCrop();
      if (!crop.IsZero())
        Appendf(r, ", Crop(%d, %d, %d, %d)", crop.left, crop.right, crop.top, crop.bottom);
    } else {
      Appendf(r, "\r\nGröße:\t\t%d x %d Pixel", static_cast<int>(e.width),
              static_cast<int>(e.height));
    }
    r += "\r\nFarbtiefe:   \t";
    const bool bayer = (s.decodeMode & DsModeBayer) != 0;
    // The file's channels and bits describe the picture if the current image is image_ and no
    // local image exists; otherwise the depth is taken from the decode mode.
    const bool fromFile = fileChannels_ > 0 && image == &image_ && !HasPixels(localImage_);
    if (fromFile) {
      // A one-channel BMP of at most 8 bits is reported as a palette. For a Bayer file the
      // channels are tripled and capped at 3, so one channel reads "3 x 16 Bit" at 16 bits.
      if ((fileFormat_ & 0xFF) == ImgFmtBmp && fileBits_ <= 8 && fileChannels_ == 1)
        r += "Palette";
      else
        Appendf(r, "%d", bayer ? std::min(fileChannels_ * 3, 3) : fileChannels_);
      // The readers give floating-point samples a negative width (FITS BITPIX, TIFF sample
      // format 3).
      Appendf(r, " x %d Bit", std::abs(fileBits_));
      if (fileBits_ < 0)
        r += " (floating point)";
    } else {
      Appendf(r, "%d Bit", (s.decodeMode & DsModeMask) == 1 ? 16 : 8);
    }
    if (bayer) {
      const int pattern = (s.decodeMode & DsModePatternMask) >> DsModePatternShift;
      Appendf(r, ", Bayer-Matrix (Anordnung %s)", BayerName(PictureBayerCode(pattern, e.height)));
    } else if (!fromFile) {
      r += (s.decodeMode & DsModeMask) == 2 ? " Graustufen" : " RGB";
      if (hasWeights_)
        r += " + Alpha/Gewichtung";
    }
    AreasText(r, -1);
  } else {
    r += "\r\n\r\nKeine Bilddaten vorhanden!";
  }
  // Adding just under a half before floor rounds to the nearest percent, with an exact half going
  // down: a scale of 0.125 gives 12. The vertical value is added when the rounded figures differ.
  const int sx = static_cast<int>(std::floor(scaleX_ * 100 + 0.49999));
  const int sy = static_cast<int>(std::floor(scaleY_ * 100 + 0.49999));
  Appendf(r, "\r\nSkalierung:\t%d%%", sx);
  if (sy != sx)
    Appendf(r, " x %d%%", sy);
  if (viewFlags_ & kViewZoomToWindow)
    r += " (auf Fenstergröße)";
  // Without a stored description the bare file comment is taken, not the generated text, since the
  // source is already named at the top.
  std::string d = DescriptionIsEmpty() ? fileComment_ : std::string(history_.text);
  if (!d.empty()) {
    r += "\r\n---------- Beschreibung: ---------\r\n";
    if (!copy) {
      size_t pos = 0;
      // pos moves behind one line feed per round and becomes npos when the text has fewer than 15.
      // What follows the fifteenth is replaced by "...", while a text ending exactly there stays
      // whole.
      for (int line = 0; line < 15 && pos != std::string::npos; ++line) {
        pos = d.find('\n', pos);
        if (pos != std::string::npos)
          ++pos;
      }
      if (pos != std::string::npos && pos < d.size()) {
        d.resize(pos);
        while (!d.empty() && (d.back() == '\n' || d.back() == '\r'))
          d.pop_back();
        d += "\r\n...";
      }
    }
    r += d;
  }
  return r;
}

void BitmapView::ImageReport(bool copy) {
  const std::string text = ImageReportText(copy);
  if (copy) {
    // If the clipboard cannot be opened, nothing is copied and no message appears. Once open, it
    // is emptied before the text is set, and closed so that other programs can use it.
    if (Clipboard::Get().Open(this)) {
      Clipboard::Get().Empty();
      Clipboard::Get().SetText(text);
      Clipboard::Get().Close();
    }
    return;
  }
  // The number is worked out as in UpdateTitle, so box and window name the same image; without a
  // frame it is 0.
  std::string title = "Info: ";
  if (HasEditName())
    title += editName_.NamePart();
  else
    Appendf(title, "Bild %d", frame_ ? frame_->GetWindowId() - 20302 : 0);
  MsgBoxEx(this, 0, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}
