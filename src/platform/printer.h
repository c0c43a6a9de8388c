#pragma once
// Printing: the printer of the program (the system's default at first), its set-up dialogs
// through the Prompter, printer device contexts with the device capabilities (resolution,
// printable area, physical sheet and offsets), and print jobs that draw a Printout page by page.

#include "platform/dc.h"
#include "platform/printer_settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The printers of the system by name, the default one first; empty on a machine without a
// printer. Tests put a lookup of their own in place of the system's (nullptr: the system's
// again) and get the one it replaces.
using PrinterLookup = std::function<std::vector<std::string>()>;
std::vector<std::string> SystemPrinters();
PrinterLookup SetPrinterLookup(PrinterLookup lookup);

class Window;

// A device context on a printer page (or, made by Printer::CreateDC, one that only measures).
// Device pixels at the settings' resolution; HORZRES/VERTRES the printable area,
// PHYSICALWIDTH/HEIGHT the sheet, PHYSICALOFFSETX/Y the printable area's place on it.
class PrinterDC : public CanvasDC {
public:
  ~PrinterDC() override;
  // The printable area in device pixels.
  Size GetPageSize() const;

  struct Impl;
  explicit PrinterDC(std::unique_ptr<Impl> impl);
  Impl &GetImpl() { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

// What a print job draws. The job calls, in order: SetPrintParams with a context and the page
// size, GetDialogInfo (the page range before the print dialog), BeginPrinting, BeginDocument,
// then for each page of the range that HasPage: PrintPage; EndDocument, EndPrinting.
class Printout {
public:
  explicit Printout(std::string title = {}) : title_(std::move(title)) {}
  virtual ~Printout() = default;

  const std::string &GetTitle() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }

  // The context to measure on (pagination) and the printable area in its device pixels.
  virtual void SetPrintParams(DeviceContext &dc, Size pageSize);
  virtual void GetDialogInfo(int &minPage, int &maxPage, int &fromPage, int &toPage);
  virtual void BeginPrinting() {}
  // False cancels the job.
  virtual bool BeginDocument(int fromPage, int toPage) { return fromPage <= toPage; }
  virtual bool HasPage(int page) { return page == 1; }
  // Draws page into dc; rect is the printable area in device pixels.
  virtual void PrintPage(DeviceContext &dc, int page, const Rect &rect) = 0;
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

protected:
  DeviceContext *dc_ = nullptr;
  Size pageSize_;

private:
  std::string title_;
};

class Printer {
public:
  // The system's default printer (SystemPrinters' first) with A4 paper; printing goes to a PDF
  // file when the settings name one.
  Printer();

  PrintSettings &Settings() { return settings_; }
  const PrintSettings &Settings() const { return settings_; }
  // Whether there is a device to print on: an output file, or the printer of the settings among
  // the system's (without a name, any of them).
  bool Available() const;

  // A context with the printer's metrics that draws nothing; nullptr without a device.
  std::unique_ptr<PrinterDC> CreateDC() const;

  // The printer set-up dialog (printer, paper, orientation); true after OK.
  bool Setup(Window *owner);
  // The page set-up dialog on spec (margins in its units); true after OK, spec then holds the
  // answer, its units PSD_INTHOUSANDTHSOFINCHES or PSD_INHUNDREDTHSOFMILLIMETERS.
  bool PageSetup(Window *owner, PageSetupSpec &spec);
  // Runs a print job: the print dialog first when prompt is set, then the pages of the range
  // onto the printer. False when cancelled, without a device, or when printing failed.
  bool Print(Window *owner, Printout &printout, bool prompt);
  // Ends a job that is running after its current page.
  void Abort() { aborted_ = true; }
  // The text of the last failure ("" after success or cancel).
  const std::string &GetError() const { return error_; }

private:
  PrintSettings settings_;
  bool aborted_ = false;
  std::string error_;
};

} // namespace platform
