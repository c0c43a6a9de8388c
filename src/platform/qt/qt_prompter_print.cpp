// The print and page set-up dialogs of the Qt prompter.

#include "platform/qt/printer_qt.h"
#include "platform/qt/window_peer.h"
#include "platform/qt_prompter.h"
#include "platform/window.h"

#include <QPageSetupDialog>
#include <QPrintDialog>

namespace platform {

namespace {

QWidget *DialogOwner(Window *owner) {
  if (owner && owner->GetPeer() && owner->GetPeer()->Widget())
    return owner->GetPeer()->Widget()->window();
  return nullptr;
}

} // namespace

// The dialog edits the QPrinter, not the settings: they are put onto it, and after acceptance the
// changes are read back.
std::optional<PrintSettings> QtPrompter::AskPrintSetup(Window *owner, const PrintDialogSpec &spec) {
  QPrinter printer(QPrinter::HighResolution);
  detail::ApplySettings(printer, spec.settings);
  QPrintDialog dialog(&printer, DialogOwner(owner));
  dialog.setWindowTitle(spec.flags & PD_PRINTSETUP ? QStringLiteral("Druckeinrichtung")
                                                   : QStringLiteral("Drucken"));
  if (spec.flags & PD_PRINTSETUP) {
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
  } else {
    // A page range makes sense for an actual job; mere set-up leaves it out and returns flags and
    // pages unchanged.
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile);
    dialog.setMinMax(spec.settings.minPage, spec.settings.maxPage);
    printer.setFromTo(spec.settings.fromPage, spec.settings.toPage);
  }
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  // Starting from a copy keeps what the dialog does not cover, such as margins, resolution and the
  // document's own range.
  PrintSettings out = spec.settings;
  detail::ReadSettings(printer, out);
  if (printer.outputFormat() == QPrinter::PdfFormat)
    out.outputFile = printer.outputFileName().toStdString();
  if (!(spec.flags & PD_PRINTSETUP)) {
    // The page numbers count only together with PD_PAGENUMS, which Printer::Print checks before it
    // narrows the range.
    if (printer.printRange() == QPrinter::PageRange) {
      out.flags = (out.flags & ~PD_SELECTION) | PD_PAGENUMS;
      out.fromPage = printer.fromPage();
      out.toPage = printer.toPage();
    } else {
      out.flags &= ~(PD_PAGENUMS | PD_SELECTION);
    }
  }
  return out;
}

std::optional<PageSetupSpec> QtPrompter::AskPageSetup(Window *owner, const PageSetupSpec &spec) {
  PrintSettings settings;
  settings.paperSize = spec.paperSize;
  settings.orientation = spec.orientation;
  QPrinter printer(QPrinter::HighResolution);
  detail::ApplySettings(printer, settings);
  const bool inches = spec.flags & PSD_INTHOUSANDTHSOFINCHES;
  // Margins travel in millimetres through the dialog.
  const double perMm = inches ? 1000 / 25.4 : 100;
  if (spec.flags & PSD_MARGINS) {
    const Rect &m = spec.margins;
    printer.setPageMargins(
        QMarginsF(m.left / perMm, m.top / perMm, m.right / perMm, m.bottom / perMm),
        QPageLayout::Millimeter);
  }
  QPageSetupDialog dialog(&printer, DialogOwner(owner));
  dialog.setWindowTitle(QStringLiteral("Seite einrichten"));
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  PageSetupSpec out = spec;
  // Here settings is a scratch copy that carries paper and orientation through ReadSettings.
  detail::ReadSettings(printer, settings);
  out.paperSize = settings.paperSize;
  out.orientation = settings.orientation;
  const QMarginsF mm = printer.pageLayout().margins(QPageLayout::Millimeter);
  auto units = [&](double v) { return static_cast<int>(v * perMm + 0.5); };
  out.margins = {units(mm.left()), units(mm.top()), units(mm.right()), units(mm.bottom())};
  // The flags are replaced as a whole: the answer states that margins are set and in which unit,
  // the same one the caller used.
  out.flags = PSD_MARGINS | (inches ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS);
  return out;
}

} // namespace platform
