/*
 * Turns PrintSettings into device measurements and a configured QPrinter, finds the installed
 * printers and runs print jobs. Printer::Print first measures with a context from CreateDC, so the
 * printout can tell its page range, then asks the user if wanted, and finally opens the real job
 * and hands the printout a second context to draw on. Both contexts take their measurements from
 * PrinterDeviceInfo, so what was measured agrees with what is printed as long as the settings stay
 * the same. The settings count in tenths of a millimetre.
 */
#include "platform/qt/printer_qt.h"

#include "platform/prompter.h"
#include "platform/qt/runtime.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>

#include <algorithm>
#include <utility>

namespace platform {

namespace detail {

// An inch is 254 tenths of a millimetre, so pixels are tenths * dpi / 254: a sheet 2100 wide at
// 600 dpi gives about 4961 pixels. The resolution field holds the printable area, which is the
// sheet less the margins on both sides.
DeviceInfo PrinterDeviceInfo(const PrintSettings &s) {
  DeviceInfo d;
  d.technology = DT_RASPRINTER;
  d.dpiX = d.dpiY = std::clamp(s.resolution, 72, 2400);
  Size paper = s.paperSize;
  Rect m = s.deviceMargins;
  // The settings describe the upright sheet. Turning it swaps the paper's sides and moves each
  // margin along: the top one becomes the left, the right one the top, the bottom one the right
  // and the left one the bottom.
  if (s.orientation == DMORIENT_LANDSCAPE) {
    std::swap(paper.cx, paper.cy);
    m = {m.top, m.right, m.bottom, m.left};
  }
  auto px = [&](int tenths) { return MulDiv(tenths, d.dpiX, 254); };
  d.physical = {px(paper.cx), px(paper.cy)};
  d.physicalOffset = {px(m.left), px(m.top)};
  d.resolution = {d.physical.cx - px(m.left) - px(m.right),
                  d.physical.cy - px(m.top) - px(m.bottom)};
  return d;
}

// An output file wins over a printer name; with both empty the QPrinter keeps the printer it came
// with. Sizes are divided by 10 because Qt takes millimetres here.
void ApplySettings(QPrinter &printer, const PrintSettings &s) {
  if (!s.outputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(s.outputFile));
  } else if (!s.printerName.empty()) {
    printer.setPrinterName(QString::fromStdString(s.printerName));
  }
  printer.setResolution(std::clamp(s.resolution, 72, 2400));
  const QPageSize size(QSizeF(s.paperSize.cx / 10.0, s.paperSize.cy / 10.0), QPageSize::Millimeter);
  const Rect &m = s.deviceMargins;
  QPageLayout layout(
      size, s.orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(m.left / 10.0, m.top / 10.0, m.right / 10.0, m.bottom / 10.0),
      QPageLayout::Millimeter);
  layout.setMode(QPageLayout::StandardMode);
  printer.setPageLayout(layout);
  // Without full page mode the painter's origin lies at the margins, which matches a context whose
  // page size is the printable area.
  printer.setFullPage(false);
  printer.setCopyCount(std::max(s.copies, 1));
  printer.setDocName(QStringLiteral("Orvalis"));
}

// The name is read for native output alone, so a job that goes to a PDF keeps the printer chosen
// before. Resolution and margins stay as they are in s. Adding 0.5 rounds: 215.9 mm becomes 2159.
void ReadSettings(const QPrinter &printer, PrintSettings &s) {
  if (printer.outputFormat() == QPrinter::NativeFormat)
    s.printerName = printer.printerName().toStdString();
  const QPageLayout layout = printer.pageLayout();
  const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
  s.paperSize = {static_cast<int>(mm.width() * 10 + 0.5), static_cast<int>(mm.height() * 10 + 0.5)};
  s.orientation =
      layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  s.copies = printer.copyCount();
}

} // namespace detail

// The canvas state is built on the painter and info inside impl_, so impl_ has to be in place
// first.
PrinterDC::PrinterDC(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  state_ = std::make_unique<detail::CanvasState>(impl_->painter, impl_->info);
}

// The state goes first because it was built on the painter. The painter is ended here just for a
// measuring context, which owns its image; for a job Printer::Print ends it.
PrinterDC::~PrinterDC() {
  state_.reset();
  if (impl_->image && impl_->painter.isActive())
    impl_->painter.end();
}

Size PrinterDC::GetPageSize() const { return impl_->info.resolution; }

// Keeps a bare pointer, which serves as long as that context lives. Print therefore calls this
// again with the job's context once the measuring one is gone.
void Printout::SetPrintParams(DeviceContext &dc, Size pageSize) {
  dc_ = &dc;
  pageSize_ = pageSize;
}

void Printout::GetDialogInfo(int &minPage, int &maxPage, int &fromPage, int &toPage) {
  minPage = maxPage = fromPage = toPage = 1;
}

namespace {

// While a lookup is set here it replaces Qt's list of printers; an empty one means Qt is asked.
PrinterLookup &InstalledLookup() {
  static PrinterLookup lookup;
  return lookup;
}

} // namespace

// The default printer comes first, as the Printer constructor takes the front entry, and the loop
// leaves it out so that it is not listed twice.
std::vector<std::string> SystemPrinters() {
  if (const PrinterLookup &lookup = InstalledLookup())
    return lookup();
  detail::Runtime::Get();
  const QString standard = QPrinterInfo::defaultPrinterName();
  std::vector<std::string> names;
  if (!standard.isEmpty())
    names.push_back(standard.toStdString());
  for (const QString &name : QPrinterInfo::availablePrinterNames())
    if (name != standard)
      names.push_back(name.toStdString());
  return names;
}

// Hands back the previous lookup so that the caller can restore it later.
PrinterLookup SetPrinterLookup(PrinterLookup lookup) {
  return std::exchange(InstalledLookup(), std::move(lookup));
}

Printer::Printer() {
  if (const std::vector<std::string> names = SystemPrinters(); !names.empty())
    settings_.printerName = names.front();
}

// A file needs no printer. An empty name is content with whatever printer is installed, while a
// given name has to be in the current list.
bool Printer::Available() const {
  if (!settings_.outputFile.empty())
    return true;
  const std::vector<std::string> names = SystemPrinters();
  if (settings_.printerName.empty())
    return !names.empty();
  return std::find(names.begin(), names.end(), settings_.printerName) != names.end();
}

std::unique_ptr<PrinterDC> Printer::CreateDC() const {
  if (!Available())
    return nullptr;
  auto impl = std::make_unique<PrinterDC::Impl>();
  impl->info = detail::PrinterDeviceInfo(settings_);
  // Fonts are sized in device pixels, so a small image measures as the printer would.
  impl->image.emplace(1, 1, QImage::Format_RGB32);
  // Converts dpi to dots per metre: 600 * 10000 / 254 is 23622.
  impl->image->setDotsPerMeterX(MulDiv(impl->info.dpiX, 10000, 254));
  impl->image->setDotsPerMeterY(MulDiv(impl->info.dpiY, 10000, 254));
  impl->painter.begin(&*impl->image);
  return std::make_unique<PrinterDC>(std::move(impl));
}

// An answer without an output file leaves the earlier file in force. On cancel the settings stay
// untouched.
bool Printer::Setup(Window *owner) {
  PrintDialogSpec spec{settings_, PD_PRINTSETUP};
  auto answer = GetPrompter().AskPrintSetup(owner, spec);
  if (!answer)
    return false;
  const std::string file = settings_.outputFile;
  settings_ = *answer;
  if (settings_.outputFile.empty())
    settings_.outputFile = file;
  return true;
}

// Orientation and paper come from the printer's settings whatever spec holds, and go back there on
// acceptance. A cancelled dialog changes neither spec nor settings.
bool Printer::PageSetup(Window *owner, PageSetupSpec &spec) {
  PageSetupSpec ask = spec;
  ask.orientation = settings_.orientation;
  ask.paperSize = settings_.paperSize;
  auto answer = GetPrompter().AskPageSetup(owner, ask);
  if (!answer)
    return false;
  spec = *answer;
  // The margins mean nothing without a unit, so an answer that names none counts as hundredths of
  // a millimetre.
  if (!(spec.flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
    spec.flags |= PSD_INHUNDREDTHSOFMILLIMETERS;
  spec.flags |= PSD_MARGINS;
  settings_.orientation = spec.orientation;
  settings_.paperSize = spec.paperSize;
  return true;
}

// Returns false for failure, cancel and abort alike; error_ tells them apart, as it stays empty
// when the user cancelled or the job was aborted.
bool Printer::Print(Window *owner, Printout &printout, bool prompt) {
  error_.clear();
  aborted_ = false;
  if (!Available()) {
    error_ = "Kann Drucker nicht ansprechen!";
    return false;
  }
  try {
    {
      // The range is needed before the dialog opens, because the dialog offers it. The block
      // releases the measuring context before the job starts.
      auto measure = CreateDC();
      printout.SetPrintParams(*measure, measure->GetPageSize());
      int minPage = 1, maxPage = 1, fromPage = 1, toPage = 1;
      printout.GetDialogInfo(minPage, maxPage, fromPage, toPage);
      settings_.minPage = minPage;
      settings_.maxPage = maxPage;
      settings_.fromPage = fromPage;
      settings_.toPage = toPage;
    }
    if (prompt) {
      auto answer = GetPrompter().AskPrintSetup(owner, PrintDialogSpec{settings_, 0});
      if (!answer)
        return false;
      const std::string file = settings_.outputFile;
      const int minPage = settings_.minPage;
      const int maxPage = settings_.maxPage;
      settings_ = *answer;
      // The document's range is the printout's, whatever the dialog hands back.
      settings_.minPage = minPage;
      settings_.maxPage = maxPage;
      if (settings_.outputFile.empty())
        settings_.outputFile = file;
    }
    int from = settings_.minPage;
    int to = settings_.maxPage;
    // Cuts the chosen range to the document's: pages 3 to 9 of a document with pages 1 to 5 print
    // as 3 to 5. A range wholly outside leaves from above to, and the loop below prints nothing.
    if (settings_.flags & PD_PAGENUMS) {
      from = std::max(settings_.fromPage, settings_.minPage);
      to = std::min(settings_.toPage, settings_.maxPage);
    }
    QPrinter qprinter(QPrinter::HighResolution);
    detail::ApplySettings(qprinter, settings_);
    qprinter.setDocName(QString::fromStdString(printout.GetTitle()));
    auto impl = std::make_unique<PrinterDC::Impl>();
    impl->info = detail::PrinterDeviceInfo(settings_);
    if (!impl->painter.begin(&qprinter)) {
      error_ = "Der Druckauftrag konnte nicht gestartet werden.";
      return false;
    }
    PrinterDC dc(std::move(impl));
    const Size page = dc.GetPageSize();
    printout.SetPrintParams(dc, page);
    printout.BeginPrinting();
    bool first = true;
    if (printout.BeginDocument(from, to)) {
      // An abort set while a page is drawn takes effect before the next page.
      for (int p = from; p <= to && !aborted_; ++p) {
        if (!printout.HasPage(p))
          break;
        // begin() has already opened the first page, so a call before that one would leave a blank
        // sheet in front.
        if (!first)
          qprinter.newPage();
        first = false;
        printout.PrintPage(dc, p, {0, 0, page.cx, page.cy});
      }
      printout.EndDocument();
    }
    printout.EndPrinting();
    // The job must be aborted before end(), which would otherwise finish it normally.
    if (aborted_)
      qprinter.abort();
    dc.GetImpl().painter.end();
    return !aborted_;
  } catch (const std::exception &e) {
    error_ = e.what();
    return false;
  } catch (...) {
    error_ = "Fehler beim Drucken";
    return false;
  }
}

} // namespace platform
