// One drawing routine for every device a plot goes to (screen, printer page, metafile), the
// printout with its paper-format check, and the export as a vector picture (SVG) into a file or
// onto the clipboard, or as a bitmap (PNG) into a file.

#include "plot/window/plot_window.h"

#include "app/print/app_printer.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/file_names.h"
#include "diagram/diagram.h"
#include "platform/clipboard.h"
#include "platform/dc.h"
#include "platform/messages.h"
#include "platform/metafile.h"
#include "platform/printer.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"
#include "platform/safe_file_errors.h"
#include "plot/draw/drag_tracker.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

constexpr Colour kOutsidePage = 0xE0E0E0;
constexpr int32_t kRed = 0x0000FF;
constexpr char kNoPrinter[] = "Kann Drucker nicht ansprechen!";
constexpr char kPaperQuestion[] =
    "Das gewählte Plotformat stimmt nicht mit dem am Drucker eingestellten Papierformat "
    "überein!\nSoll der Plot auf die Größe und das Seitenverhältnis des Druckerformats "
    "skaliert werden?";
constexpr char kCannotDelete[] = "Kann Datei nicht löschen!";
constexpr char kCannotCreate[] = "Kann Metafile nicht erstellen";
constexpr char kNoBitmap[] = "Für eine Bitmap dieser Größe fehlt der Speicher!";
// What a diagram's file can be: the drawing, or a bitmap of it.
const char *const kPictureExtensions[] = {"svg", "png", nullptr};
constexpr double kPaperTolerance = 12.0; // millimetres
constexpr int kUnitsLimit = 32767;
// The most pixels a bitmap of the plot gets (an A4 page at the high resolution would have 623
// million): what programs on our toolkit, this one too, still read back from the clipboard
// (128 MiB of pixels at four bytes each).
constexpr double kMostBitmapPixels = 32e6;
constexpr double kRound = 0.49999971;

// Set when a drawing error was reported; cleared by the next drawing without errors.
bool errorReported = false;

enum class Device { Screen, Printer, Metafile };

Device KindOf(DeviceContext &dc) {
  const int tech = dc.GetDeviceCaps(TECHNOLOGY);
  if (tech == DT_METAFILE)
    return Device::Metafile;
  if (tech == 0 || tech == DT_RASPRINTER)
    return Device::Printer;
  return Device::Screen;
}

// The colour of the printable-area frame: each channel moved by 0x40 away from its half.
Colour FrameColourOn(Colour paper) {
  auto move = [](int c) { return c & 0x80 ? c - 0x40 : c + 0x40; };
  return MakeColour(move(RedOf(paper)), move(GreenOf(paper)), move(BlueOf(paper)));
}

// Plot printout: one page, optionally reduced to the real size of the plot.
class PlotPrintout : public Printout {
public:
  PlotPrintout(PlotWindow &w) : Printout(w.Title()), window_(w) {}
  void BeginPrinting() override {
    printRect_ = {0, 0, pageSize_.cx, pageSize_.cy};
    if (dc_)
      window_.CheckPaperFormat(printRect_, *dc_);
  }
  void PrintPage(DeviceContext &dc, int page, const Rect &rect) override {
    if (page != 1)
      return;
    const bool reduced = !(printRect_ == rect);
    window_.DrawAll(dc, false, rect, rect, reduced ? &printRect_ : nullptr);
  }
  void EndPrinting() override { window_.SetPrinting(false); }

private:
  PlotWindow &window_;
  Rect printRect_;
};

// What zooming centres: the extent the diagram drew last, labels included, else its own
// rectangle; withLabels tells which.
PageRect ZoomExtent(const Diagram &d, bool *withLabels = nullptr) {
  PageRect e;
  const bool drawn = d.DrawnExtent(e) && e.Width() > 0 && e.Height() > 0;
  if (!drawn)
    e = {d.x, d.y, d.x + d.width, d.y + d.height};
  if (withLabels)
    *withLabels = drawn;
  return e;
}

} // namespace

void PlotWindow::ResetErrorReport() { errorReported = false; }

void PlotWindow::DrawAll(DeviceContext &dc, bool erase, const Rect &paintRect,
                         const Rect &outputRect, const Rect *fitRect) {
  (void)erase;
  (void)paintRect;
  if (OutputDC() || drawing_)
    return; // a nested paint
  const int32_t count = list_.Count();
  if (count == 0 && PaperColor() == kNoColour)
    return;
  drawing_ = true;
  const Device kind = KindOf(dc);
  const bool screen = kind == Device::Screen;
  std::unique_ptr<MemoryDC> measuring;
  if (kind == Device::Metafile)
    measuring = std::make_unique<MemoryDC>(Size{1, 1});
  SetOutputDC(&dc, measuring.get());

  if (PaperColor() != kNoColour && !(screen && partialRepaint_)) {
    SetBrushColor(PaperColor());
    dc.FillRect(fitRect ? *fitRect : outputRect,
                Brush{BS_SOLID, static_cast<Colour>(PaperColor())});
  }
  const PageMapping saved = GetPageMapping();

  DrawError collected;
  int32_t stoppedAt = -1;
  bool mapped = count > 0 && MapPage(outputRect, fitRect);
  Diagram *zoomed = nullptr;
  double zoomScale = 0;
  if (mapped && screen) {
    FitPageToAspect();
    Diagram *cur = list_.GetAt(list_.CurrentIndex());
    if (zoom_ && cur) {
      bool withLabels = false;
      PageRect e = ZoomExtent(*cur, &withLabels);
      // The bare rectangle leaves a wider rim for the labels around it.
      const double s = (withLabels ? 0.95 : 0.9) / std::max(e.Width(), e.Height());
      zoomed = cur;
      zoomScale = s;
      ScalePage(s, s);
      // The page point at the lower left corner: the extent's centre comes to the middle.
      SetPageOrigin((e.x0 + e.x1) / 2 - 0.5 / s, (e.y0 + e.y1) / 2 - 0.5 / s);
    }
    // The desk around the page.
    const int left = OriginX(), bottom = OriginY();
    const int right = left + static_cast<int>(ScaleX() + kRound);
    const int top = bottom - static_cast<int>(ScaleY() + kRound);
    const Brush grey{BS_SOLID, kOutsidePage};
    const Rect &o = outputRect;
    if (right < o.right)
      dc.FillRect({right, o.top, o.right, o.bottom}, grey);
    if (left > o.left)
      dc.FillRect({o.left, o.top, left, o.bottom}, grey);
    if (bottom < o.bottom)
      dc.FillRect({std::max(left, o.left), bottom, std::min(right, o.right), o.bottom}, grey);
    if (top > o.top)
      dc.FillRect({std::max(left, o.left), o.top, std::min(right, o.right), top}, grey);
    if (AspectMode() == 3)
      dc.IntersectClipRect({left, top, right, bottom});
  }

  bool remeasured = false;
  if (mapped) {
    const int32_t current = list_.CurrentIndex();
    for (int32_t i = count - 1; i >= 0; --i) {
      Diagram *d = list_.GetAt(i);
      if (!d)
        continue;
      if (screen && partialRepaint_ && i != current)
        continue;
      int32_t label = 0;
      if (screen && outlineMode_ != 0 &&
          !(i == current && (outlineMode_ == 1 || outlineMode_ == 2)))
        label = i + 1;
      const DrawError &e = d->Paint(this, label, screen && indexing_ ? 1 : 0);
      ReleaseObjects();
      if (d == zoomed) {
        // The layout may have changed the extent: a scale far off is drawn again.
        const PageRect now = ZoomExtent(*d);
        const double fresh = 1 / std::max(now.Width(), now.Height());
        if (fresh < zoomScale || fresh > 1.5 * zoomScale) {
          remeasured = true;
          break;
        }
      }
      if (e.severity > collected.severity)
        collected = e;
      if (collected.severity >= DrawErrFailure) {
        stoppedAt = i;
        if (screen) {
          d->SetOutput(true);
          char text[96];
          std::snprintf(text, sizeof text, "Abbruch nach Fehler beim Zeichnen von Diagramm %d!",
                        i + 1);
          SetPenColor(kRed);
          SetFontSize(1, 0, nullptr);
          const double h = FontSize();
          SetTextStart(d->x, d->y + d->height - h);
          DrawText(text);
          SetTextStart(d->x, d->y + d->height - 2.5 * h);
          DrawText(collected.Text());
        }
        break;
      }
    }
  }

  // The file name and the printable area.
  if (mapped && stoppedAt < 0 && !remeasured && kind != Device::Metafile) {
    double mx = 0, my = 0;
    if (screen) {
      double paper[4];
      GetPaperSize(paper, true);
      mx = PageWidth() > 0 ? paper[2] / PageWidth() : 0;
      my = PageHeight() > 0 ? paper[3] / PageHeight() : 0;
    } else {
      const double pw = dc.GetDeviceCaps(PHYSICALWIDTH), ph = dc.GetDeviceCaps(PHYSICALHEIGHT);
      mx = pw > 0 ? dc.GetDeviceCaps(PHYSICALOFFSETX) / pw : 0;
      my = ph > 0 ? dc.GetDeviceCaps(PHYSICALOFFSETY) / ph : 0;
    }
    const int position = FileNamePosition();
    if (position >= 1 && position <= 4 && (screen || hasFile_)) {
      const char *name = hasFile_ ? plotName_.Text() : "(unbenannt)";
      LogFont base;
      GetBaseFont(base, 2);
      SetPenColor(0);
      SetFontSize(base.height > 0 ? 70.0 / base.height : 1, 0, nullptr);
      const double w = TextWidth(name), h = FontSize();
      const bool right = position == 2 || position == 4;
      const bool top = position >= 3;
      const double x = right ? 1 - mx - w : mx;
      const double y = top ? 1 - my - h : my + 0.3 * h;
      SetTextStart(x, y);
      DrawText(name);
    }
    if (screen && showPrintable_) {
      const Colour paper = static_cast<Colour>(PaperColor() == kNoColour ? 0xFFFFFF : PaperColor());
      Point a, b;
      if (PageToDevice(mx, my, a) && PageToDevice(1 - mx, 1 - my, b)) {
        Flush();
        const Pen old = dc.SelectPen(Pen{PS_DOT, 1, FrameColourOn(paper)});
        const Point pts[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
        dc.Polyline(pts);
        dc.SelectPen(old);
      }
    }
  }

  if (kind == Device::Printer)
    SetPageMapping(saved);
  partialRepaint_ = false;
  ReleaseObjects();
  SetOutputDC(nullptr);
  drawing_ = false;

  if (remeasured) {
    Invalidate(true);
    return;
  }
  if (screen)
    DrawMarkOutline(false);
  if (collected.severity > DrawErrNone && !errorReported) {
    if (collected.severity < DrawErrFailure) {
      GetPrompter().MessageBox(this, collected.Text(),
                               "Fehler bei der Datenanzeige:", MB_OK | MB_ICONWARNING);
    } else {
      char heading[96];
      std::snprintf(heading, sizeof heading, "Abbruch nach Fehler beim Zeichnen von Diagramm %d!",
                    stoppedAt + 1);
      GetPrompter().MessageBox(this, collected.Text(), heading, MB_OK | MB_ICONERROR);
    }
  }
  errorReported = collected.severity > DrawErrNone;
}

bool PlotWindow::CheckPaperFormat(Rect &printRect, DeviceContext &dc) {
  const double paperW = GetDeviceMetric(&dc, 1), paperH = GetDeviceMetric(&dc, 9);
  if (paperW > 0 && paperH > 0 &&
      (std::fabs(PageWidth() - paperW) > kPaperTolerance ||
       std::fabs(PageHeight() - paperH) > kPaperTolerance)) {
    const int answer =
        GetPrompter().MessageBox(this, kPaperQuestion, Title(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) {
      if (AppPrinter *p = GetAppPrinter(this))
        p->StopPrinting();
      return false;
    }
    if (answer == IDNO) {
      const double f = PageWidth() / paperW, g = PageHeight() / paperH;
      if (f < 1) {
        const int w = printRect.Width();
        const int nw = static_cast<int>(w * f);
        printRect.left += static_cast<int>(w * (1 - f) * 0.5);
        printRect.right = printRect.left + nw;
      }
      if (g < 1) {
        const int h = printRect.Height();
        const int nh = static_cast<int>(h * g);
        printRect.top += static_cast<int>(h * (1 - g) * 0.5);
        printRect.bottom = printRect.top + nh;
      }
    }
  }
  printing_ = true;
  return true;
}

bool PlotWindow::Print() {
  AppPrinter *printer = GetAppPrinter(this);
  if (!printer) {
    ErrorBox(this, kNoPrinter);
    return false;
  }
  printer->SetOrientation(PageHeight() > 0 ? PageWidth() / PageHeight() : 1);
  PlotPrintout printout(*this);
  // A failure has been told by the printer.
  const bool done = printer->Print(this, printout, true);
  printing_ = false;
  return done;
}

int PlotWindow::MetafileUnits(double pageMm, bool fine) {
  int units = fine ? 100 : 10;
  if (pageMm > 0 && units * pageMm > kUnitsLimit)
    units = std::max(1, static_cast<int>(kUnitsLimit / pageMm));
  return units;
}

Size PlotWindow::ShownPageSize() {
  if (!Exists() || !MapPage(GetClientRect(), nullptr))
    return {};
  FitPageToAspect();
  const Size shown{static_cast<int>(ScaleX() + kRound), static_cast<int>(ScaleY() + kRound)};
  MapPage(GetClientRect(), nullptr);
  return shown;
}

bool PlotWindow::ExportMetafile(int mode) {
  const bool toFile = mode & 1, fine = mode & 2;
  std::string path;
  if (toFile) {
    metafileName_.SetDlgFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    metafileName_.SetOwner(this);
    if (!metafileName_.AskSave("Grafik speichern in Windows Metafile"))
      return false;
    path = metafileName_.Text();
    // The file is what its name says: the drawing, or a bitmap of it.
    const char *ext = GetFileExt(path.c_str());
    if (*ext && !HasExtensionIn(path.c_str(), kPictureExtensions)) {
      const std::string text = std::string("Dateien vom Typ \"") + ext +
                               "\" kann das Programm "
                               "nicht schreiben: Grafiken werden als SVG (*.svg) oder PNG (*.png) "
                               "gespeichert!";
      FileErrorBox(this, path.c_str(), text.c_str(), "Fehler:", 0);
      return false;
    }
  }
  const bool pngFile = toFile && HasExtension(path.c_str(), "png");
  const double w = PageWidth(), h = PageHeight();
  const int ux = std::min(MetafileUnits(w, fine), MetafileUnits(h, fine));
  auto record = [&](Size size) {
    MetafileDC mdc(size);
    const Rect out{0, 0, size.cx, size.cy};
    DrawAll(mdc, false, out, out, nullptr);
    return mdc.Close();
  };
  const Size frame{static_cast<int>(ux * w + 0.5), static_cast<int>(ux * h + 0.5)};
  Metafile picture = record(frame);
  picture.SetPhysicalFrame(w, h);
  picture.SetDescription("Diagramm", "Orvalis");
  // Programs that paste pictures rather than drawings get the plot as a bitmap beside it: as
  // large as the window shows the page (at the screen's density without a window), or at the
  // high resolution, a large page there in its proportions at fewer pixels. A PNG file has the
  // drawing's size.
  Bytes png;
  if (!toFile || pngFile) {
    Size size = fine || pngFile ? frame : ShownPageSize();
    if (size.cx < 1 || size.cy < 1) {
      const double perMm = MemoryDC({1, 1}).GetDeviceCaps(LOGPIXELSX) / 25.4;
      size = {static_cast<int>(w * perMm + 0.5), static_cast<int>(h * perMm + 0.5)};
    }
    const double pixels = static_cast<double>(size.cx) * size.cy;
    if (pixels > kMostBitmapPixels) {
      const double s = std::sqrt(kMostBitmapPixels / pixels);
      size = {std::max(1, static_cast<int>(size.cx * s)),
              std::max(1, static_cast<int>(size.cy * s))};
    }
    MemoryDC bitmap(size);
    (size == frame ? picture : record(size)).Play(bitmap);
    png = bitmap.EncodePng();
  }
  if (Exists())
    MapPage(GetClientRect(), nullptr);

  const char *error = nullptr;
  if (toFile) {
    // The old file is replaced only once the new one is complete.
    SafeFile file;
    const std::string svg = pngFile ? std::string() : picture.ToSvg();
    const char *bytes = pngFile ? reinterpret_cast<const char *>(png.data()) : svg.data();
    const size_t size = pngFile ? png.size() : svg.size();
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    int fd = -1;
    int begun = 0;
    if (size == 0) {
      error = kNoBitmap;
    } else if ((begun = file.Begin(path)) == kSafeFolderNotWritable) {
      error = DataFileErrorText(begun);
    } else if (begun != 0 || (fd = file.Create()) < 0) {
      error = existed ? kCannotDelete : kCannotCreate;
    } else {
      size_t done = 0;
      while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0)
          break;
        done += static_cast<size_t>(n);
      }
      if (done != size)
        error = kCannotCreate;
      else if (file.Commit() != 0)
        error = file.ReplaceFailed() ? kCannotDelete : kCannotCreate;
    }
    if (error) {
      file.Discard();
      FileErrorBox(this, path.c_str(), error, "Fehler:", 0);
      return false;
    }
    return true;
  }
  constexpr char kNotCopied[] = "Die Daten können nicht in die Zwischenablage kopiert werden!";
  Clipboard &clip = Clipboard::Get();
  if (png.empty()) {
    error = kNotCopied; // no bitmap of that size could be made
  } else if (!clip.Open(this)) {
    error = "Die Zwischenablage wird momentan von einer anderen Applikation blockiert!";
  } else {
    clip.Empty();
    if (!picture.SetToClipboard() || !clip.SetData(CF_BITMAP, std::move(png)))
      error = kNotCopied;
    clip.Close();
  }
  if (error) {
    GetPrompter().MessageBox(this, error, "Fehler:", MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}
