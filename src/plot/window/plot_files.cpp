// Whole plots in plot files: loading (with the choice among several plots of one file), saving
// with the file comment, pasting a plot, and the recent files and folders of plot files.

#include "plot/window/plot_window.h"

#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "diagram/diagram.h"
#include "diagram/plot_settings.h"
#include "platform/messages.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kLoadQuestion[] = "Plot-Datei laden: sollen die Plotdaten zuvor gesichert werden?";
constexpr char kInsertQuestion[] = "Plot einfügen: sollen die Plotdaten zuvor gesichert werden?";
constexpr char kLoadTitle[] = "Plot-Datei laden (*.qgm)";
constexpr char kSaveTitle[] = "Plot speichern (*.qgm)";
constexpr char kWhichSettings[] = "Welche Plot-Einstellungen sollen geladen werden?";
constexpr char kWhichPlot[] = "Welcher Plot soll geladen werden?";
constexpr char kNoSettings[] = "Die Datei enthält keine Plot-Einstellungen!";
constexpr char kNoDiagrams[] = "Die Datei enthält keine Diagramme!";

// The plot-settings object to read: 0 to count - 1 directly, -2 the last, else asked; -1 when
// the question was cancelled.
int32_t ChoosePlot(PlotWindow &w, int32_t count, int32_t index, const char *prompt,
                   const char *caption) {
  // A single plot is taken whatever index says; a count of 0 must not get here, and ReadPlot makes
  // sure of that.
  if (count == 1)
    return 0;
  // With three plots, index 1 gives 1 and -2 gives 2, while -1 or 5 falls through to the question.
  if (index >= 0 && index < count)
    return index;
  if (index == -2)
    return count - 1;
  return AskItemNumber(&w, count - 1, count, prompt, caption);
}

} // namespace

// Works on a file the caller has opened and will close. Errors are shown here in a box, so a
// caller must not report them again; false means an error or a cancelled choice.
bool PlotWindow::ReadPlot(xdfile &file, const char *name, bool settingsOnly, int32_t index) {
  const char *error = nullptr;
  bool read = false;
  const auto count = static_cast<int32_t>(file.CountEntries(XDF_PLOT));
  if (count > 0) {
    const int32_t chosen =
        ChoosePlot(*this, count, index, settingsOnly ? kWhichSettings : kWhichPlot, name);
    if (chosen < 0) {
      NotifyChanged();
      SetModified(false);
      return false;
    }
    PlotSettings settings;
    uint16_t diagrams[2] = {};
    error = file.ReadPlotSettings(chosen, settings, diagrams);
    if (!error) {
      ApplyPageSettings(settings);
      hasFile_ = true;
      UpdateCaption(nullptr);
      // The present diagrams are cleared only once the settings have been read, so an unreadable
      // settings object leaves them in place. With settingsOnly they stay in any case.
      if (!settingsOnly) {
        Clear();
        // The pair holds the count in [0] and the first diagram's index in [1], hence the swapped
        // order: {2, 3} loads two diagrams starting at index 3.
        error = LoadDiagrams(file, diagrams[1], diagrams[0], 0);
        RecentLists::Instance().Add(kPlotRecentGroup, name);
      }
      read = !error;
    }
  } else if (settingsOnly) {
    error = kNoSettings;
  } else if (const auto diagrams = static_cast<int32_t>(file.CountEntries(XDF_DIAGRAM))) {
    // Without a plot object, all diagrams of the file are loaded from index 0 and the page
    // settings stay as they are.
    Clear();
    error = LoadDiagrams(file, 0, diagrams, 0);
    read = !error;
  } else {
    error = kNoDiagrams;
  }
  NotifyChanged();
  SetModified(false);
  if (error)
    FileErrorBox(this, name, error, nullptr, 0);
  return read;
}

bool PlotWindow::LoadPlotFile(const char *name, int32_t index) {
  // Asked before plotName_ is touched, so Cancel keeps the current file name.
  if (!AskSaveFirst(kLoadQuestion))
    return false;
  plotName_.SetOwner(this);
  plotName_.SetFormat(FNameXdf);
  if (name && *name) {
    plotName_.Set(name, 0x01);
  } else {
    // A plot without a file of its own starts where plot files were saved or loaded last.
    if (!hasFile_)
      plotName_.StartIn(RecentLists::Instance().LastFolder(kPlotRecentGroup, "qgm"));
    plotName_.SetDlgFlags(platform::OFN_FILEMUSTEXIST);
    if (plotName_.AskOpen(kLoadTitle) == 0)
      return false;
  }
  XtdDataFile file;
  if (const char *error = file.Open(plotName_.Text(), false)) {
    plotName_.Error(error);
    return false;
  }
  const bool read = ReadPlot(file, plotName_.Text(), false, index);
  file.Close(false);
  if (read) {
    // ReadPlot sets hasFile_ only when it finds plot settings; a file holding nothing but diagrams
    // gets it here.
    hasFile_ = true;
    zoom_ = false;
  }
  return read;
}

bool PlotWindow::SavePlot() {
  char comment[kXdfTitleRoom] = {};
  // Cuts a long title between characters, never inside a UTF-8 sequence. The buffer starts zeroed
  // and its last byte is not copied to, so the text stays terminated.
  std::memcpy(comment, Title(), Utf8FitLength(Title(), sizeof comment - 1));
  CmntDialog dialog(this, comment, nullptr, nullptr);
  plotName_.SetOwner(this);
  plotName_.SetFormat(FNameXdf);
  if (!hasFile_)
    plotName_.StartIn(RecentLists::Instance().LastFolder(kPlotRecentGroup, "qgm"));
  // Copied now because the save dialog can change plotName_; the comparison after saving needs the
  // old name.
  const std::string before = plotName_.Text();
  SetPlotFilter(true);
  std::unique_ptr<DataFile> created =
      plotName_.CreateSaveFile(SaveCreate | SaveOpenAtOnce, kSaveTitle, &dialog);
  // Reset before the result is looked at, so the early return after a cancel cannot leave the
  // filter on.
  SetPlotFilter(false);
  auto *xdf = dynamic_cast<xdfile *>(created.get());
  // Null covers both no file at all and a data file of another type; neither has changed the
  // plot's title yet.
  if (!xdf)
    return false;
  SetTitle(comment);
  // The comment is the file's title; nothing is written yet, so the header can be made anew.
  xdf->InitHeader(0, comment);
  const char *error = WritePlot(*xdf);
  // A failed write leaves the old file: the container is discarded, not closed.
  error = error ? error : xdf->Close(true);
  if (error) {
    plotName_.Error(error);
    return false;
  }
  hasFile_ = true;
  SetModified(false);
  RecentLists::Instance().Add(kPlotRecentGroup, plotName_.Text());
  // A repaint is needed only when the plot shows its file name and that name has changed.
  if (before != plotName_.Text() && FileNamePosition() != 0)
    Invalidate(true);
  UpdateCaption(nullptr);
  return true;
}

// Returns null on success, an error text, or "" when the save question was cancelled. Unlike
// ReadPlot it shows no error itself and takes index as given, without asking.
const char *PlotWindow::PasteOrInsertPlot(xdfile &file, int32_t index, bool insert) {
  if (!AskSaveFirst(insert ? kInsertQuestion : kLoadQuestion))
    return "";
  PlotSettings settings;
  uint16_t diagrams[2] = {};
  if (const char *error = file.ReadPlotSettings(index, settings, diagrams))
    return error;
  ApplyPageSettings(settings);
  // An inserted plot belongs to no file and counts as modified below; a pasted one counts as
  // loaded and unmodified.
  hasFile_ = !insert;
  UpdateCaption(nullptr);
  Clear();
  const char *error = LoadDiagrams(file, diagrams[1], diagrams[0], 0);
  NotifyChanged();
  SetModified(insert);
  return error;
}

bool PlotWindow::OpenRecent(int command) {
  std::string name;
  RecentLists &recent = RecentLists::Instance();
  if (!recent.ResolveCommand(this, kPlotRecentGroup, command, name))
    return false;
  const int base = recent.FileMenu(kPlotRecentGroup).Base();
  // File commands end where the folder commands begin: with bases 100 and 110, 104 is a file and
  // 112 a folder.
  const bool isFile = command >= base && command < recent.DirMenu(kPlotRecentGroup).Base();
  if (isFile) {
    const bool read = LoadPlotFile(name.c_str(), -1);
    if (read)
      recent.Add(kPlotRecentGroup, plotName_.Text());
    return read;
  }
  // A folder: the file is chosen in it.
  const FName previous = plotName_;
  plotName_.SetDirectory(name.c_str());
  if (!AskSaveFirst(kLoadQuestion)) {
    // The folder has already been put into plotName_, so each cancel from here on must restore the
    // old name.
    plotName_ = previous;
    return false;
  }
  plotName_.SetOwner(this);
  plotName_.SetDlgFlags(platform::OFN_FILEMUSTEXIST);
  if (plotName_.AskOpen(kLoadTitle) == 0) {
    plotName_ = previous;
    return false;
  }
  SetModified(false); // asked already
  // A copy, since LoadPlotFile sets plotName_ from the pointer it gets, which must not point into
  // plotName_ itself.
  const std::string chosen = plotName_.Text();
  const bool read = LoadPlotFile(chosen.c_str(), -1);
  if (read)
    recent.Add(kPlotRecentGroup, plotName_.Text());
  return read;
}

// The null name brings up the file dialog, and -1 asks when the file holds several plots.
void PlotWindow::CmLoadPlot() { LoadPlotFile(nullptr, -1); }

void PlotWindow::CmSavePlot() { SavePlot(); }

platform::LResult PlotWindow::EvRecentCommand(const platform::Message &m) {
  OpenRecent(static_cast<int>(m.wParam));
  return 0;
}
