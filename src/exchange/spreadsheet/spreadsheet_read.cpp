/*
 * Reads data sets from spreadsheet files in two ways. ImportSpreadsheetRange lets ranges be chosen
 * in a loop, where a step counter leads from X over Y to Z and ReadSelection judges each range by
 * its shape. ImportSpreadsheet takes sheet, range and layout from options and hands over to the
 * first function when no sheet is given. Both set the shared cell modes first, connect, fetch the
 * values into a Variant and let a pSA convert them. The reader's position is the common thread:
 * whoever takes titles or an axis moves it past them before the next read.
 */
#include "exchange/spreadsheet/spreadsheet_read.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/sheet_range_dialog.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "script/spreadsheet_import_options.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

using namespace platform;

namespace {

constexpr const char *kRangeCaption = "Excel Arbeitsmappe einlesen";
constexpr int kRangeHelp = 7720;
constexpr const char *kMarkOne =
    "Bitte den gewünschten Datenbereich in einem Arbeitsblatt markieren, dann bestätigen.";
constexpr const char *kMarkNext = "Bitte den ersten/nächsten gewünschten Datenbereich in einem "
                                  "Arbeitsblatt markieren, dann bestätigen.\n\n";
// The same where the user picks the range in the program's own dialog.
constexpr const char *kChooseOne =
    "Bitte das Arbeitsblatt und den gewünschten Datenbereich wählen, dann bestätigen.";
constexpr const char *kChooseNext = "Bitte das Arbeitsblatt und den ersten/nächsten gewünschten "
                                    "Datenbereich wählen, dann bestätigen.\n\n";
constexpr const char *kLinesOrPairs =
    "Erlaubte Bereichsformen sind einzelne Zeilen oder Spalten oder Paare davon";
constexpr const char *kAreaShapes =
    "Erlaubte Bereichsformen sind 2 einzelne Zeilen oder Spalten und ein 2D-Bereich\noder ein "
    "2D-Bereich unter einer X-Zeile und rechts einer Y-Spalte.";
constexpr const char *kAnyShapes =
    " und 2D-Bereiche\nmit oder ohne X-Zeile und Y-Spalte sowie sinnvolle Kombinationen (X vor Y "
    "und 1D- vor 2D-Bereichen).";
constexpr const char *kNoData = "Keine Daten gefunden!";
constexpr const char *kNotOneDimensional = "Eindimensionale Datenstruktur erwartet!";
constexpr const char *kMoreValues =
    "Weitere Werte dieses Datensatzes aus einer Excel-Arbeitsmappe übernehmen?";
constexpr const char *kNoSuitableData = "Keine geeigneten Daten gefunden!";
constexpr const char *kNoFileImport = "Kann Excel nicht zum Dateiimport aktivieren!";

// The step counter of the range import.
enum : int { StepX = 0, StepY = 1, StepZ = 2, StepDone = -1, StepCancelled = -2 };

// The prompts for several steps end in a blank line, because the allowed shapes follow; the
// one-step prompts stand alone.
std::string RangePrompt(int mode, bool inDialog) {
  if (mode == SsRangeOneStep)
    return inDialog ? kChooseOne : kMarkOne;
  std::string prompt = inDialog ? kChooseNext : kMarkNext;
  if (mode == SsRangeLinesOnly)
    prompt += std::string(kLinesOrPairs) + ".";
  else if (mode == SsRangeWithArea)
    prompt += kAreaShapes;
  else
    prompt += std::string(kLinesOrPairs) + kAnyShapes;
  return prompt;
}

// A missing cell counts as empty here but not in IsEmptyOrText below, whose callers must stop at
// the edge of the range.
bool IsEmptyCell(const Variant *cell) {
  return !cell || cell->IsEmpty() ||
         (cell->Type() == VT_BSTR && cell->TextValue().empty());
}

bool IsEmptyOrText(const Variant *cell) {
  return cell && (cell->IsEmpty() || cell->Type() == VT_BSTR);
}

// The values 0 to n - 1, so n = 3 gives 0, 1, 2. n must not be negative, which the callers ensure;
// for 0 the array stays empty and is not filled.
Arry Ramp(int64_t n) {
  Arry a(ArrDouble, static_cast<uint32_t>(n));
  if (n > 0)
    a.FillLinear(0, static_cast<double>(n - 1));
  return a;
}

// Who marks ranges: the user in the office where it has windows; a script that drives the
// office itself (forced headless mode), in a hidden document; in a headless office, where a
// visible document would even end it, the user in the program's own dialog.
enum class Marking { ByUser, ByScript, InDialog };

Marking RangeMarking() {
  const platform::OfficeDisplay display = platform::OfficeDisplayMode();
  // Tested before headless, since a forced display is the script's case whatever the other field
  // says.
  if (display.forced)
    return Marking::ByScript;
  return display.headless ? Marking::InDialog : Marking::ByUser;
}

// The sheet and range chosen in the dialog become the current ones; false when cancelled.
bool ChooseRange(Window *owner, SpreadSheetApp &app, const std::string &prompt,
                 const std::vector<std::string> &sheets, int &sheet) {
  // Shows the used block of whichever sheet the dialog asks about; this also changes the
  // application's current sheet.
  SheetRangeDialog dialog(owner, prompt, sheets, sheet, [&app](int i) {
    app.SelectSheet(i);
    return app.UsedBlock();
  });
  if (dialog.RunModal() != IDOK)
    return false;
  // Kept in the caller's variable, so the dialog for the next range opens on the same sheet.
  sheet = dialog.Sheet();
  // Looking through sheets may have moved the current one, so the chosen sheet is selected before
  // its block.
  app.SelectSheet(sheet);
  app.SelectBlock(dialog.Block());
  return true;
}

// A text such as "3,5" is a value and not a heading, because IsNumberText accepts it.
bool IsHeading(const Variant *cell) {
  return cell && cell->Type() == VT_BSTR && !IsNumberText(*cell);
}

// Texts heading the lines of a range of rows or columns name them, as the first row of an area
// does: with titles wanted they become titles and the values start one cell further.
void TakeLineHeadings(pSA &reader, SpreadsheetImport &import, bool columns, int lines) {
  // At least two cells per line are needed, or a heading would leave no value behind it.
  if (import.titleMode == kTitlesNone || (columns ? reader.rows : reader.columns) < 2)
    return;
  bool any = false;
  // Looks at all lines before adding anything: one number among the first cells means that they
  // are data, and the titles must then stay untouched.
  for (int i = 0; i < lines; ++i) {
    const Variant *cell = columns ? reader.Fetch(reader.column + i, reader.row)
                                  : reader.Fetch(reader.column, reader.row + i);
    if (!IsHeading(cell) && !IsEmptyCell(cell))
      return;
    any = any || IsHeading(cell);
  }
  if (!any)
    return;
  // An empty first cell still gives an empty title, so that title i belongs to line i.
  for (int i = 0; i < lines; ++i) {
    const Variant *cell = columns ? reader.Fetch(reader.column + i, reader.row)
                                  : reader.Fetch(reader.column, reader.row + i);
    import.AddText(IsHeading(cell) ? std::string_view(cell->TextValue()) : std::string_view());
  }
  import.titleDirection = columns ? 0 : 1;
  // One step serves all lines, as their headings share a row or column. Two columns of 11 cells
  // headed "t" and "U" leave 10 values each.
  ++(columns ? reader.row : reader.column);
}

// The program's top-level window, minimised while the user works in the spreadsheet.
class MinimisedProgram {
public:
  // Without an application or main window the handle stays 0 and nothing is minimised.
  MinimisedProgram() {
    if (Application *app = Application::Current())
      if (Window *main = app->GetMainWindow()) {
        handle_ = main->GetHandle();
        main->Show(SW_SHOWMINIMIZED);
      }
  }
  // Looks the window up again by its handle instead of keeping a pointer, as the window may have
  // gone in the meantime. Being a destructor, it also runs when an import ends by an exception.
  ~MinimisedProgram() {
    if (Window *main = Window::FromHandle(handle_))
      main->Show(SW_RESTORE);
  }

private:
  Handle handle_ = 0;
};

// One confirmed selection as a 2-D area; the error text, empty when Z was read in full.
std::string ReadArea(SpreadSheetApp &, pSA &reader, SpreadsheetImport &import, int mode,
                     int &step, int &bits) {
  d3DSet &view = *import.target;
  bool cornerEmpty = false;
  // With one step the bits stay as they are, so no axes are made. At the first step both axes
  // count as made until one is read below; at the second, X has already been read and only Y is
  // missing.
  if (mode != SsRangeOneStep) {
    if (step == StepX) {
      cornerEmpty = IsEmptyCell(reader.Fetch(reader.column, reader.row));
      bits = SsMadeX | SsMadeY;
    } else if (step == StepY) {
      bits |= SsMadeY;
    }
  }
  view.noZ = 0;
  if (cornerEmpty) {
    import.titleMode = kTitlesNone;
    bool xRead = false;
    // An empty corner announces an X row and a Y column. For 4 rows by 6 columns X takes 5 values,
    // the row moves down, Y takes 3, the column moves right, and Z becomes 5 by 3.
    if (reader.ReadVector(view.X, 0, 1)) {
      bits &= ~SsMadeX;
      ++reader.row;
      xRead = true;
    }
    // Y starts below the corner either way: after an X row the position has already moved there,
    // otherwise skip passes the corner. The column may move only after this read.
    if (reader.ReadVector(view.Y, 1, xRead ? 0 : 1)) {
      bits &= ~SsMadeY;
      ++reader.column;
    }
  } else if (import.titleMode != kTitlesNone) {
    const Variant *first = reader.Fetch(reader.column, reader.row);
    if (!IsEmptyOrText(first)) {
      import.titleMode = kTitlesNone;
    } else {
      import.AddTitleCell(*first);
      // Titles along the first row when its second cell is one, else down the first column.
      int direction = -1;
      // Fetch gives null beyond the edge, which IsEmptyOrText refuses, so a range without a
      // neighbour in this direction falls to the other test.
      if (IsEmptyOrText(reader.Fetch(reader.column + 1, reader.row)))
        direction = 0;
      else if (IsEmptyOrText(reader.Fetch(reader.column, reader.row + 1)))
        direction = 1;
      if (direction >= 0) {
        import.titleDirection = direction;
        // Ends at the edge or at the first cell that gives no title; with kTitlesNumbers numbers
        // are taken as well.
        for (int64_t i = 1;; ++i) {
          const Variant *cell = direction == 0 ? reader.Fetch(reader.column + i, reader.row)
                                               : reader.Fetch(reader.column, reader.row + i);
          if (!cell || import.AddTitleCell(*cell) != 1)
            break;
        }
        // The line that held the titles is left out of Z.
        if (direction == 0)
          ++reader.row;
        else
          ++reader.column;
      }
    }
  }
  // Made axes count the cells of Z, so that they match it when titles took a row or column.
  if (bits & SsMadeX)
    view.X = Ramp(std::max<int64_t>(reader.ColumnEnd() - reader.column, 0));
  // Counted after the titles have moved the position: 5 rows with one title row give 0 to 3.
  if (bits & SsMadeY)
    view.Y = Ramp(std::max<int64_t>(reader.RowEnd() - reader.row, 0));
  const char *error = reader.ReadMatrix(view.Z);
  // step is not advanced, so the next selection is tried for the same part of the set.
  if (error)
    return error;
  step = StepDone;
  return std::string();
}

// Appends the detail in brackets after at most 350 characters of the staged text, or returns the
// detail alone when nothing was staged.
std::string WithMessage(const std::string &staged, const char *message) {
  if (staged.empty())
    return message;
  return staged.substr(0, 350) + "\n\r(" + message + ")";
}

// The confirmed selection, the application's current range: the error text, empty when it was
// read.
std::string ReadSelection(SpreadSheetApp &app, SpreadsheetImport &import, int mode, int &step,
                          int &bits) {
  // Stands until a branch succeeds, so the early returns and a failed pair of lines report it
  // without further code.
  std::string error = kNoData;
  Variant values;
  try {
    app.ReadValues(values, kRangeImportCells);
  } catch (const AutomationError &e) {
    // A selection whose used area is above the limit is refused; the user may mark another.
    return WithMessage(error, e.what());
  }
  if (!values.IsArray())
    return error;
  pSA reader;
  reader.Init(values);
  if (reader.rows == 0 || reader.columns == 0)
    return error;
  d3DSet &view = *import.target;
  // Tested first, so one row of two cells is a single line and not a pair. The step picks the
  // target array, and after Z it becomes 3, which ends the loop of the caller.
  if (reader.rows == 1 || reader.columns == 1) {
    Arry &array = step == StepX ? view.X : step == StepY ? view.Y : view.Z;
    TakeLineHeadings(reader, import, reader.columns == 1, 1);
    // The direction follows the size of the whole range, which taking a heading does not change.
    if (reader.ReadVector(array, reader.rows == 1 ? 0 : 1, 0)) {
      view.noZ = step == StepZ ? 0 : 1;
      error.clear();
      ++step;
    } else {
      error = kNotOneDimensional;
    }
  } else if ((reader.columns == 2 || reader.rows == 2) && step == StepX &&
             mode != SsRangeOneStep) {
    // A block of 2 by 2 counts as two columns. A pair is accepted only at the first step, since it
    // fills X and Y at once and completes the set.
    const bool columns = reader.columns == 2;
    const int direction = columns ? 1 : 0;
    TakeLineHeadings(reader, import, columns, 2);
    if (reader.ReadVector(view.X, direction, 0)) {
      (columns ? reader.column : reader.row) += 1;
      if (reader.ReadVector(view.Y, direction, 0)) {
        error.clear();
        view.noZ = 1;
        step = StepDone;
      }
    }
  } else {
    error = ReadArea(app, reader, import, mode, step, bits);
  }
  import.sourceName = app.GetSheetName();
  return error;
}

// After a failure the document is closed still, so that it does not stay loaded in the office.
void CloseQuietly(SpreadSheetApp *app) {
  if (!app)
    return;
  // The caller is already reporting an error; a second one from closing must not escape and take
  // its place.
  try {
    app->Close();
  } catch (const std::exception &) {
  }
}


} // namespace

int ImportSpreadsheetRange(Window *owner, const char *path, SpreadsheetImport &import, int mode,
                           std::string &error) {
  // Both rules start by asking in each import, whatever an earlier one left. An answer given
  // during the import then switches its question off, for dates only when the check box is set.
  InvalidCellMode() = 0;
  DateBaseMode() = -std::abs(DateBaseMode());
  CellDialogOwner() = owner;
  error.clear();
  const Marking marking = RangeMarking();
  const bool named = path && *path;
  // Without windows only the sheets of a file can be chosen from.
  if (marking == Marking::InDialog && !named) {
    error = kNoSpreadsheetApp;
    return -1;
  }
  const std::string prompt = RangePrompt(mode, marking == Marking::InDialog);
  // Lets the readers write without testing for a target. It is local, so the pointer goes back to
  // null before the function returns.
  d3DSet fallback;
  if (!import.target)
    import.target = &fallback;
  int step = StepX, bits = 0;
  // Declared outside the try block, so the connection still exists when the handler closes app.
  SpreadsheetConnection connection;
  SpreadSheetApp *app = nullptr;
  try {
    const unsigned flags =
        SsConnectReadOnly | (marking == Marking::ByUser ? SsConnectVisible : 0u);
    app = connection.Connect(named ? path : nullptr, named ? SpreadsheetFileTypeOf(path) : 0,
                             flags);
    if (!app) {
      error = kNoSpreadsheetApp;
    } else {
      // Lives until the end of this block, so the program's window comes back after the document
      // was closed, and also on a break or an exception.
      std::optional<MinimisedProgram> minimised;
      std::vector<std::string> sheets;
      int sheet = 0;
      if (marking == Marking::InDialog)
        sheets = app->SheetNames();
      else
        minimised.emplace();
      // Each round reads one range. Success moves step forward or to StepDone, failure leaves it
      // in place, and cancelling makes it negative; leaving 0 to 2 in either direction ends the
      // loop.
      while (step >= StepX && step <= StepZ && error.empty()) {
        if (marking == Marking::InDialog) {
          if (!ChooseRange(owner, *app, prompt, sheets, sheet)) {
            step = StepCancelled;
            break;
          }
        } else {
          if (MsgBoxEx(owner, kRangeHelp, prompt.c_str(), kRangeCaption,
                       MB_OKCANCEL | MB_ICONINFORMATION | MB_SYSTEMMODAL) != IDOK) {
            step = StepCancelled;
            break;
          }
          app->SelectRangeByMode(SsRangeUserSelection);
        }
        error = ReadSelection(*app, import, mode, step, bits);
        // OK clears the error and repeats the same step; Cancel sets a negative step, so that
        // continue leaves the loop.
        if (!error.empty()) {
          if (MsgBoxEx(owner, 0, error.c_str(), kRangeCaption, MB_OKCANCEL | MB_ICONHAND) != IDOK)
            step = StepCancelled;
          error.clear();
          continue;
        }
        if (mode == SsRangeOneStep)
          break;
        // Asked only while a part is still open, after X or after Y. No keeps what was read as the
        // finished set, Cancel makes the whole call return -1.
        if (step == StepY || step == StepZ) {
          const int answer = MsgBoxEx(owner, 0, kMoreValues, kRangeCaption,
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
          if (answer == IDCANCEL)
            step = StepCancelled;
          else if (answer == IDNO)
            step = StepDone;
        }
      }
      SpreadSheetApp *open = app;
      // Cleared before Close, so that a throwing Close does not lead the handler to close the same
      // document again.
      app = nullptr;
      open->Close();
    }
  } catch (const std::exception &e) {
    error = e.what();
    CloseQuietly(app);
  }
  if (import.target == &fallback)
    import.target = nullptr;
  // Parts read before a cancel stay in the target, so callers must heed the -1. Otherwise the bits
  // tell which axes were counted and not read.
  if (!error.empty() || step == StepCancelled)
    return -1;
  return bits;
}

int ImportSpreadsheet(Window *owner, const char *path, SpreadsheetImport &import,
                      std::string &error, const SpreadsheetImportOptions &options) {
  error.clear();
  // Neither a sheet name nor a number means that the user chooses; the cell modes are then set by
  // the other function.
  if ((!options.sheetName || !*options.sheetName) && options.sheetNumber == 0)
    return ImportSpreadsheetRange(owner, path, import,
                                  options.mode == 0 ? SsRangeOneStep : SsRangeAnyShape, error);
  const uint32_t flags = options.flags;
  CellDialogOwner() = owner;
  InvalidCellMode() = (flags & SsAskInvalid) ? 0 : 1;
  // Without the flag the base is fixed at 1900, so an answer from an earlier import has no effect
  // here.
  DateBaseMode() = (flags & SsAskDates) ? -std::abs(DateBaseMode()) : 1;
  d3DSet fallback;
  d3DSet &view = import.target ? *import.target : fallback;
  SpreadsheetConnection connection;
  SpreadSheetApp *app = nullptr;
  try {
    app = connection.Connect(path, SpreadsheetFileTypeOf(path ? path : ""), SsConnectReadOnly);
    if (!app) {
      error = kNoSpreadsheetApp;
      return -1;
    }
    app->OpenSheet(options);
    if (import.titleMode != kTitlesNone)
      import.sourceName = app->GetSheetName();
    app->SelectRange(RangeSpecOf(options));
    // Staged as the result: only a read that reaches its end clears or replaces it, so the steps
    // below can simply stop.
    error = kNoSuitableData;
    Variant values;
    bool haveValues = false;
    // Caught here and not by the outer handler, so that the document is still closed in the normal
    // way.
    try {
      app->ReadValues(values, kFileImportCells);
      haveValues = true;
    } catch (const std::exception &e) {
      error = WithMessage(error, e.what());
    }
    // The office closes the document while the cells convert here; an error of the close comes
    // with the next call to it.
    std::string closeError;
    SpreadSheetApp *open = app;
    // From here on the outer handler finds no document to close, even if the background close
    // throws.
    app = nullptr;
    try {
      open->CloseInBackground();
    } catch (const std::exception &e) {
      closeError = e.what();
    }
    if (haveValues) {
      try {
        pSA reader;
        reader.Init(values);
        // Titles.
        if (import.titleMode != kTitlesNone) {
          const bool keepBlank = (flags & SsBlankTitles) != 0;
          // Row by row, each cell becomes a title. The position does not move, so a later read of
          // values covers the same cells.
          if (flags & SsEveryCellTitle) {
            for (int64_t r = reader.row; r < reader.RowEnd(); ++r)
              for (int64_t c = reader.column; c < reader.ColumnEnd(); ++c)
                if (const Variant *cell = reader.Fetch(c, r))
                  import.AddCellAsText(*cell, keepBlank);
          } else if ((flags & (SsTitlesFirstCell | SsTitlesFirstRow)) !=
                     (SsTitlesFirstCell | SsTitlesFirstRow)) {
            // The number of leading cells per row looked at for titles: one, or the full width.
            const int64_t limit = (flags & SsTitlesFirstCell) ? 1 : reader.columns;
            // m becomes the smallest count of leading text or empty cells over the rows, firstData
            // the first row below the heading rows. With 3 columns and the rows "A" "B" "C", then
            // "r" 5 6 and "s" 7 8, the counts 3, 1, 1 give m = 1, so the values start one row down
            // and one column right.
            int64_t m = limit, firstData = reader.row;
            for (int64_t r = reader.row; reader.Fetch(reader.column, r); ++r) {
              int64_t taken = 0;
              while (taken < limit) {
                const Variant *cell = reader.Fetch(reader.column + taken, r);
                if (!cell || import.AddCellText(*cell, keepBlank) != 1)
                  break;
                ++taken;
              }
              // m == limit holds only while all rows before were full of titles, so a text row
              // further down is not taken for a heading.
              if (taken == limit && m == limit && !(flags & (SsTitlesFirstCell | SsKeepTitleCells)))
                firstData = r + 1;
              // Leaves before m is lowered; this is harmless, as m is not used with this flag.
              if (flags & SsTitlesFirstRow)
                break;
              m = std::min(m, taken);
            }
            reader.row = firstData;
            if (!(flags & (SsTitlesFirstRow | SsKeepTitleCells)))
              reader.column += m;
          }
        }
        // Values.
        const uint32_t wanted = flags & (SsWantX | SsWantY | SsWantZ);
        const int count = std::popcount(wanted);
        Arry *arrays[3] = {&view.X, &view.Y, &view.Z};
        // Titles alone were wanted, so this is a success without values.
        if (count == 0) {
          error.clear();
        } else if (flags & SsSeries) {
          const bool alongRows = (flags & SsSeriesAlongRows) != 0;
          bool complete = true;
          for (int i = 0; i < 3 && complete; ++i) {
            // Needs SsWantX, SsWantY and SsWantZ to be the lowest three bits in this order. An
            // unwanted array uses up no line: with X and Z wanted, the first line goes to X and
            // the second to Z.
            if (!(wanted & (1u << i)))
              continue;
            complete = reader.ReadVector(*arrays[i], alongRows ? 0 : 1, 0);
            (alongRows ? reader.row : reader.column) += 1;
          }
          // A series of Z is a third coordinate; without one the set has no Z.
          view.noZ = (wanted & SsWantZ) && complete ? 0 : 1;
          if (complete)
            error.clear();
        } else {
          view.noZ = 0;
          const char *matrixError = nullptr;
          bool read = true;
          if (count == 3) {
            // With all three wanted the range has a corner cell, which both reads skip. They share
            // the unmoved position, so it moves only after both.
            read = reader.ReadVector(view.X, 0, 1) && reader.ReadVector(view.Y, 1, 1);
            if (read) {
              ++reader.row;
              ++reader.column;
              matrixError = reader.ReadMatrix(view.Z);
            }
          } else {
            // Two arrays have no corner: the first row is X or the first column is Y, read in
            // full, and the rest of the range is the matrix.
            if (count == 2) {
              if (wanted & SsWantX) {
                read = reader.ReadVector(view.X, 0, 0);
                ++reader.row;
              } else {
                read = reader.ReadVector(view.Y, 1, 0);
                ++reader.column;
              }
            }
            if (read) {
              // The last wanted array takes the matrix: Z if wanted, else Y, and X only when it
              // stands alone.
              Arry &into = (wanted & SsWantZ) ? view.Z : (wanted & SsWantY) ? view.Y : view.X;
              matrixError = reader.ReadMatrix(into);
            }
          }
          // A failed axis keeps the staged message, while a failed matrix brings its own.
          if (read)
            error = matrixError ? matrixError : "";
        }
      } catch (const std::exception &e) {
        error = WithMessage(error, e.what());
      }
    }
    // An error of closing counts only when the values came through; otherwise the earlier message
    // says more.
    if (error.empty() && !closeError.empty())
      error = std::string(kNoFileImport) + "\n\r(" + closeError + ")";
  } catch (const std::exception &e) {
    // Empty when the failure came before the read, in connecting, opening the sheet or selecting
    // the range; a message already staged is kept.
    if (error.empty())
      error = std::string(kNoFileImport) + "\n\r(" + e.what() + ")";
    CloseQuietly(app);
  }
  return error.empty() ? 0 : -1;
}
