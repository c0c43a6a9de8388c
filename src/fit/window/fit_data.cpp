// The data of a fit: from a client data set (copied or referenced), from an xdf container or the
// clipboard, the data range, the export of data, model curve and differences, and the notices
// of the client about its data sets.

#include "fit/window/fit_frame.h"

#include "app/client/brelix.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/file_kind.h"
#include "base/datafile/unknown_file.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_encoding.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "exchange/text/text_import.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_values.h"
#include "fit/window/fit_window.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/fname.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/child_messages.h"
#include "ui/shell/shell_ids.h"

#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

// Brings x and y values into the frame's two data arrays and sends curves out again. Sets from the
// client come through ChooseDataSet; files pass through WithDataFile to a reader for their format,
// which hands its arrays to SetFitData. Both ways end with the data kind, the caption, the
// simulation grid and a redraw brought in line with the new values. A referenced set is also held
// as a converted copy, and the client's notices trigger a new transfer when the original changes.
// Readers report by text: null for success, "" for a silent stop, anything else for a message.
constexpr const char *kNotTwoD = "Die gelesenen Daten haben keine geeignete (2D-)Form!";
constexpr const char *kNoTransfer = "Datentransfer nicht möglich!";
constexpr const char *kUnsuitable = "Der Datensatz ist nicht für Fits geeignet!";
constexpr const char *kNoSets = "Die Datei enthält keine geeigneten Datensätze!";
constexpr const char *kComplex = "Komplexe Daten können nicht gelesen werden!";
constexpr const char *kUnknownFormat = "Kann Dateiformat nicht erkennen!";
constexpr const char *kLayoutHere = "Das gewählte Dateiformat kann hier nicht verarbeitet werden!";
constexpr const char *kLoadDataTitle = "Datensatz laden (*.xdf)";
constexpr const char *kTextDataTitle = "Daten aus Textdatei lesen (*.txt)";
// Layouts 2-5 (matrices and triples) are not offered for a fit's data.
constexpr uint32_t kTextLayoutsRefused = 0x3C;
constexpr const char *kKeepReference =
    "Bezug zum ausgewählten Datensatz bewahren (anstatt eine Kopie zu erstellen)?";
constexpr int32_t kDefaultSimulationPoints = 10;
constexpr int32_t kThreeArrays = 30000;
constexpr uint16_t kAppDataSetType = 29;

// The condition for fitting client data: two real, one-dimensional arrays of equal, nonzero
// length. Null pointers simply give false, so a transfer that delivered nothing needs no check of
// its own.
bool FitsXY(const Arry *x, const Arry *y) {
  return x && y && x->Data() && y->Data() && x->Rank() == 1 && y->Rank() == 1 &&
         x->Count() == y->Count() && x->Count() > 0 && x->Type() != ArrComplex &&
         y->Type() != ArrComplex;
}

// Two points with the values 0 and 1; used for x and y alike it gives the line from (0,0) to
// (1,1).
void Ramp(Arry &a) {
  a = Arry(ArrDouble, 2u);
  a.FillLinear(0, 1);
}

// Copies the name into a comment field (UTF-8, cut at a character boundary).
void CopyComment(char *field, const char *text) {
  std::string s(text ? text : "");
  // Leaves one byte for the terminator, which the copy below includes. The field must have
  // kFitCommentRoom bytes.
  CutUtf8(s, kFitCommentRoom - 1);
  std::memcpy(field, s.c_str(), s.size() + 1);
}

// Opens the fit's data file (name, or the one the user picks under title, the default
// extension ext meanwhile), runs read (null, "" for a cancel, or the message) on it and shows
// an error for the file; true when read succeeded, the model then marked changed and the file
// in the recent lists.
template <class Read>
bool WithDataFile(FitFrame &frame, const char *name, const char *title, const char *ext,
                  Read read) {
  FName &data = frame.DataFile();
  if (name && *name)
    data.Set(name, 0x04);
  if (ext)
    data.SetDefaultExt(ext);
  const char *error = nullptr;
  const char *caption = nullptr;
  const int handle = OpenImportFile(data, title, error, caption);
  // Put back right after the file dialog, before the first return, so that a cancelled text import
  // does not leave its extension behind.
  if (ext)
    data.SetDefaultExt("xdf");
  // The handle has three meanings: 0 for a cancelled choice, negative for a failed opening with
  // error and caption filled in, positive for an open descriptor that this function closes.
  if (handle == 0)
    return false;
  // A copy of the name, since the import options give the reader access to the same FName and the
  // name is still needed afterwards.
  const std::string file = data.Text();
  // The reader must leave the handle open, as it is closed below. Its message must outlive the
  // reader's own objects, because it is shown only after read has returned.
  const char *message = handle < 0 ? error : read(handle, file);
  if (handle > 0)
    ::close(handle);
  if (message) {
    // An empty message ends the import without a box, but still as a failure: nothing is marked
    // changed and the file stays out of the recent list.
    if (*message)
      FileErrorBox(&frame, file.c_str(), message, handle < 0 ? caption : nullptr, 0);
    return false;
  }
  frame.MarkModelChanged();
  ::RecentLists::Instance().Add(kFitMruGroup, file.c_str());
  return true;
}

} // namespace

// Takes over x and y as the fit's data. The checks come before the first change, so a refused pair
// leaves the old data in place. After success the caller's arrays hold the previous data and must
// not be read as the new ones.
const char *FitFrame::SetFitData(Arry &x, Arry &y, int16_t kind) {
  if (x.Rank() != 1 || y.Rank() != 1 || x.Count() != y.Count() || x.Count() == 0)
    return kNotTwoD;
  // Conversion to double happens before the output is stopped, so just the quick swaps remain in
  // between.
  Arry nx(x, ArrDouble, 0), ny(y, ArrDouble, 0);
  // The window's curves point at dataX_ and dataY_. Between the two swaps their lengths can
  // differ, for instance 40 new x values beside 100 old y values, so nothing may be drawn until
  // both are exchanged.
  window_->SetOutputStopped(true);
  dataX_.Swap(nx);
  dataY_.Swap(ny);
  x.Swap(nx);
  y.Swap(ny);
  window_->SetOutputStopped(false);
  MarkModelChanged();
  block_.arrayCount = 2;
  SetDataKind(kind);
  invalidFlags_ = kFitCheckDue;
  // Has to follow SetDataKind, as the caption's text depends on the kind.
  UpdateCaption();
  BuildSimulationGrid(kSimAuto);
  RefreshView();
  return nullptr;
}

// Fills in the default line and its settings but neither rebuilds the grid nor redraws;
// ChooseDataSet does that afterwards.
void FitFrame::SetDefaultData() {
  Ramp(dataX_);
  Ramp(dataY_);
  block_.arrayCount = 2;
  SetDataKind(FitDataOwn);
  block_.simulationMode = kDefaultSimulationPoints;
}

// Loads a client data set, given by index or by one of the special codes, as copy or reference.
// Null is returned for success and also for a cancelled choice, which keeps the present data. The
// simulation mode starts from the current one and is replaced where different data come in.
const char *FitFrame::ChooseDataSet(int32_t which, bool reference) {
  int32_t mode = block_.simulationMode;
  if (which == kFitDefaultData) {
    SetDefaultData();
    mode = kDefaultSimulationPoints;
  } else {
    TransferRequest r;
    // The special codes are translated for the client: both "ask" codes become -2, the frame's own
    // set becomes its stored index, and any remaining value below -2 becomes -1. A set index such
    // as 3 passes unchanged.
    TransferRequest::Clear(r);
    r.source = which == kFitAskSet || which == kFitAskSetAndReference ? -2
               : which == kFitOwnSet                                  ? block_.dataSetIndex
                                                                      : which;
    r.field = block_.dataSetIndex;
    if (r.source < -2)
      r.source = -1;
    if (SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestTransfer, reinterpret_cast<LParam>(&r),
                         kToClient) != kRequestHandled)
      return kNoTransfer;
    if (r.source < 0) {
      // The user cancelled the choice.
      BuildSimulationGrid(kDefaultSimulationPoints);
      RefreshView();
      return nullptr;
    }
    // Noted before the arrays change, as it decides below between falling back to the default line
    // and keeping what is there.
    const bool hadData = dataX_.Count() > 0;
    if (FitsXY(r.X, r.Y)) {
      block_.dataSetIndex = r.field;
      // A reference also holds converted copies; the link consists of the stored index and the
      // data kind, and EvDataSetNotice fetches the values again when the set changes.
      Arry x(*r.X, ArrDouble, 0), y(*r.Y, ArrDouble, 0);
      dataX_.Swap(x);
      dataY_.Swap(y);
      MarkModelChanged();
      block_.arrayCount = 2;
      // Asked only once the set has proved usable.
      if (which == kFitAskSetAndReference)
        reference = MsgBoxCentered(this, kKeepReference, "Datensatzauswahl",
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
      // A copy takes the set's name as its comment and a reference to a newly chosen set clears
      // it. Fetching the referenced own set again leaves the comment alone, so an edited one
      // survives each update. SetComment(nullptr) then fills an empty comment from the model and
      // renews the caption.
      SetDataKind(reference ? FitDataReference : FitDataCopy);
      if (!reference)
        CopyComment(comment_, r.name);
      else if (which != kFitOwnSet)
        CopyComment(comment_, "");
      if (!reference || which != kFitOwnSet)
        SetComment(nullptr);
      // Other data need a new automatic grid; the same set read again keeps the mode the user had.
      if (which != kFitOwnSet)
        mode = kSimAuto;
      invalidFlags_ = kFitCheckDue;
    } else if (!hadData) {
      SetDefaultData();
      mode = kDefaultSimulationPoints;
    } else if (which == kFitAskSetAndReference || !reference || r.field != block_.dataSetIndex) {
      return kUnsuitable;
    } else {
      SetDataKind(FitDataOwn);
      if (which != kFitOwnSet)
        mode = kDefaultSimulationPoints;
    }
  }
  UpdateCaption();
  BuildSimulationGrid(mode);
  RefreshView();
  return nullptr;
}

bool FitFrame::LoadDataFile(const char *name, int32_t index) {
  return WithDataFile(*this, name, kLoadDataTitle, nullptr,
                      [&](int handle, const std::string &file) -> const char * {
                        UnknownFile unknown;
                        unknown.Identify(handle, file.c_str());
                        if (unknown.attachError)
                          return unknown.attachError;
                        // The container is opened a second time by its name, separately from the
                        // handle, and is closed whether or not opening and reading succeeded.
                        if (unknown.kind == FK_XDF) {
                          XtdDataFile xdf;
                          const char *message = xdf.Open(file.c_str(), false);
                          if (!message)
                            message = ReadDataEntry(xdf, block_.arrayCount == 2 ? 2 : 3, index);
                          xdf.Close(false);
                          return message;
                        }
                        if (unknown.kind == FK_EXCEL)
                          return ReadSpreadsheetRange(file);
                        if ((unknown.kind & 0x80) && !(unknown.kind & 0x40))
                          return ReadTextFile(handle, nullptr);
                        return kUnknownFormat;
                      });
}

const char *FitFrame::ReadSpreadsheetRange(const std::string &file) {
  // The text lives until the caller has shown it.
  static std::string message;
  SpreadsheetImport import;
  import.titleMode = 0;
  d3DSet set;
  import.target = &set;
  // A negative result is a failure with its text in message; being static, that text is
  // overwritten by the next import.
  if (ImportSpreadsheetRange(this, file.c_str(), import, SsRangeLinesOnly, message) < 0)
    return message.c_str();
  // Checked before SetFitData, so that a set with z values leaves the present fit data untouched.
  if (set.HasZ())
    return kUnsuitable;
  if (const char *error = SetFitData(set.X, set.Y, FitDataFile))
    return error;
  std::string comment = import.sourceName;
  import.JoinColumnTitles(comment, " vs. ", true);
  // SetComment(nullptr) below picks up the comment just written and passes it to the model; an
  // empty one is replaced by the model entry's name.
  CopyComment(comment_, comment.c_str());
  SetComment(nullptr);
  MarkModified();
  UpdateCaption();
  return nullptr;
}

// The index has three forms: below -1 it is a project data set marked by bit 31, from 0 on it
// counts the file's data sets, and -1 leaves the choice to the user. Arrays that are read belong
// to this function until release.
const char *FitFrame::ReadDataEntry(xdfile &file, int32_t arrayCount, int32_t index) {
  Arry *read[3] = {};
  char name[kFitCommentRoom + 4] = {};
  // Deletes what has been read so far and clears the pointers, so entries that were never filled
  // do no harm.
  const auto release = [&] {
    for (Arry *&a : read) {
      delete a;
      a = nullptr;
    }
  };
  if (index < -1) {
    // Bit 31 names a project data set by its ordinal.
    const auto ordinal = static_cast<int32_t>(static_cast<uint32_t>(index) & 0x7FFFFFFFu);
    // The comparison is unsigned and comes before the read, so an ordinal past the last set ends
    // with kNoSets.
    if (static_cast<uint32_t>(ordinal) >= file.CountEntries(kAppDataSetType))
      return kNoSets;
    d2DSet set;
    if (const char *error = file.ReadAppDataSet(ordinal, set, name, nullptr))
      return error;
    read[0] = new Arry(set.X, ArrDouble, 0);
    read[1] = new Arry(set.Y, ArrDouble, 0);
  } else {
    const uint16_t aux = arrayCount == 3 ? kThreeArrays : static_cast<uint16_t>(arrayCount);
    const int32_t count = static_cast<int32_t>(file.CountDataSets(aux));
    if (count == 0)
      return kNoSets;
    if (index < 0 || index >= count) {
      int32_t chosen = 1;
      if (count > 1 && IntInputDialog(this, "Datensatzauswahl",
                                      "Welcher Datensatz soll gelesen werden?", chosen, 1, count)
                               .RunModal() != IDOK)
        return nullptr;
      // The question counts from 1 and the file from 0: answer 3 reads index 2. With a single set
      // nothing is asked, chosen stays 1 and index becomes 0.
      index = chosen - 1;
    }
    if (const char *error = file.ReadDataSetArrays(index, read, aux, -1, name, nullptr))
      return error;
  }
  // Must come before SetFitData, which converts to double. A third array is tested as well, though
  // just the first two are used as data.
  for (const Arry *a : read)
    if (a && a->Type() == ArrComplex) {
      release();
      return kComplex;
    }
  if (!read[0] || !read[1]) {
    release();
    return kNotTwoD;
  }
  // After success the two arrays hold the fit's previous data through the swap, and release then
  // frees those.
  const char *error = SetFitData(*read[0], *read[1], FitDataFile);
  release();
  if (error)
    return error;
  CopyComment(comment_, name);
  SetComment(nullptr);
  return nullptr;
}

const char *FitFrame::ReadTextFile(int handle, const TextImportOptions *options) {
  // Given options replace the stored ones at once, so they remain for later imports even if this
  // one fails.
  if (options)
    importOptions_ = *options;
  // The descriptor belongs to WithDataFile, so the text file is attached to it and detached again
  // rather than closed.
  AsciiFile file;
  if (const char *error = file.Attach(handle))
    return error;
  // Only the layouts that give one series are offered.
  TextImportOptions work(importOptions_);
  work.file = &dataFile_;
  // The low byte is rebuilt for this import: stored flags 0x1FF become 0x100, and with the refused
  // layouts 0x13C. Bits 2 to 5 of 0x3C stand for layouts 2 to 5. Flags from the caller are added
  // last.
  work.flags = (work.flags & ~0xFFu) | kTextLayoutsRefused | (options ? options->flags : 0u);
  const auto oneSeries = [](int32_t layout) {
    return layout == TextRows || layout == TextColumns || layout == TextFree;
  };
  // Without a dialog the user cannot change the layout, so an unsuitable one is refused before
  // reading.
  if ((work.flags & TextNoDialog) && !oneSeries(work.layout)) {
    file.Detach();
    return kLayoutHere;
  }
  d3DSet set;
  const bool read = ImportTextFile(file, set, work);
  file.Detach();
  // No message here: the empty text makes WithDataFile stop silently.
  if (!read)
    return "";
  // The user's settings are kept for the next import, but the flags changed just for this one are
  // not, and neither is the file pointer.
  const uint32_t keep = importOptions_.flags;
  importOptions_ = work;
  importOptions_.flags = keep;
  importOptions_.file = nullptr;
  // Tested again, because the import dialog may have changed the layout since the first test.
  if (!oneSeries(work.layout))
    return kLayoutHere;
  if (work.layout == TextFree) {
    // One value series: X counts the values.
    const uint32_t n = set.Y.Count();
    // Five values get x = 0, 1, 2, 3, 4. For none the filling is skipped, since n - 1.0 would be
    // -1, and SetFitData refuses the empty arrays.
    set.X = Arry(ArrDouble, n);
    if (n > 0)
      set.X.FillLinear(0, n - 1.0);
  }
  if (const char *error = SetFitData(set.X, set.Y, FitDataFile))
    return error;
  CopyComment(comment_, "");
  SetComment(nullptr);
  MarkModified();
  UpdateCaption();
  return nullptr;
}

bool FitFrame::ReadTextData(const char *name, const TextImportOptions *options) {
  return WithDataFile(*this, name, kTextDataTitle, "txt", [&](int handle, const std::string &) {
    return ReadTextFile(handle, options);
  });
}

// ---- the data range ----

void FitFrame::SetRangeBounds(const double *range) {
  // Given bounds are stored as they are; an open dialog shows them only if they differ. Null takes
  // the first and the last x value, not the smallest and largest: x = 3, 1, 2 gives 3 and 2.
  // Without data both are 0.
  if (range) {
    rangeBounds_[0] = range[0];
    rangeBounds_[1] = range[1];
    if (rangeDialog_ && rangeDialog_->Exists() && range[0] != range[1])
      rangeDialog_->ShowFrameBounds();
    return;
  }
  const uint32_t n = dataX_.Count();
  rangeBounds_[0] = n ? ViewValue(dataX_, 0) : 0;
  rangeBounds_[1] = n ? ViewValue(dataX_, n - 1) : 0;
  if (rangeDialog_ && rangeDialog_->Exists())
    rangeDialog_->ShowRange();
}

void FitFrame::OpenRangeDialog(const double *range, int axis) {
  (void)axis;
  // Set before the dialog is created, so that it finds the bounds when it starts.
  SetRangeBounds(range);
  if (!rangeDialog_)
    rangeDialog_ = new FitSubDialog(*this);
  // The object can exist without a window. An existing window is brought forward, otherwise one is
  // created for the object; EvModelessClosing clears the pointer when the object goes.
  if (rangeDialog_->Exists()) {
    rangeDialog_->Show(SW_SHOWNORMAL);
    rangeDialog_->SetFocus();
    return;
  }
  rangeDialog_->CreateWithIcon(ApplicationModule(), kFitIconId);
}

// Unlike new data, a new range keeps the present simulation mode; only its grid is built again.
void FitFrame::RangeApplied() {
  MarkModelChanged();
  MarkModified();
  RefreshView();
  BuildSimulationGrid(block_.simulationMode);
}

// ---- export ----

bool FitFrame::ExportCurve(int which, bool toClipboard) {
  // Starts with the data and their comment, which serve curve 0. The model replaces both arrays
  // and the name; the differences replace only y, as they belong to the data's x values.
  Arry *x = &dataX_, *y = &dataY_;
  std::string name = comment_;
  if (which == 1 || which == 2) {
    if (!model_)
      return false;
    // A shown curve is reused only if no computation is pending and the curves are attached; for
    // the differences these must be shown too. Otherwise the curve is computed now, so that no
    // outdated values are exported.
    const bool current =
        pending_ == 0 && curvesAttached_ && ModelShown() && (which == 1 || DifferenceShown());
    if (!current && !ComputeModelCurve(which == 2))
      return false;
    if (which == 1) {
      x = &modelX_;
      y = &modelY_;
      char text[768] = {};
      model_->ParameterText(text, 767, model_->Template());
      std::string label;
      // A doubled backslash is kept as a pair and a single one becomes a backspace character.
      // Looking at p[1] is allowed even for the last character, because the terminator follows it.
      for (const char *p = text; *p; ++p) {
        if (*p == '\\' && p[1] == '\\') {
          label += "\\\\";
          ++p;
        } else {
          label += *p == '\\' ? '\b' : *p;
        }
      }
      name = std::string(Utf8HeadChars(label, 80));
    } else {
      y = &differenceY_;
    }
  }
  if (toClipboard) {
    XtdClipbdFile clip;
    const Arry *arrays[2] = {x, y};
    // The two calls report differently: a result other than null or false means failure here,
    // while PutOnClipboard signals success by null.
    if (clip.WriteDataSet(arrays, 2, false, name.c_str(), 0))
      return false;
    return clip.PutOnClipboard(this, nullptr, CLIP_DATASET) == nullptr;
  }
  TransferRequest r;
  TransferRequest::Clear(r);
  // The request carries pointers to the frame's arrays and to the local name, so they need to stay
  // valid until the call returns. The client answers in source: an index from 0 on for the stored
  // set, negative if it was not stored.
  r.source = -2;
  r.X = x;
  r.Y = y;
  r.name = name.c_str();
  if (SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestStore, reinterpret_cast<LParam>(&r),
                       kToClient) != kRequestHandled ||
      r.source < 0)
    return false;
  ClientRequest show;
  show.kind = r.source;
  SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestShowDataSet, reinterpret_cast<LParam>(&show),
                   kToClient);
  return true;
}

// ---- notices of the client ----

void FitFrame::DataSetNotice(ChildQuery &query) { DMDIChild::DataSetNotice(query); }

LResult FitFrame::EvDataSetNotice(WParam type, LParam notice) {
  // Copies, file data and own data do not depend on the client's sets, so notices matter only to a
  // reference.
  if (dataKind_ != FitDataReference)
    return 0;
  // Asks the client whether the notice touches the referenced set. Both are needed: the request
  // was handled and its code is not 0.
  const auto concerns = [&] {
    ClientRequest r;
    r.kind = block_.dataSetIndex;
    r.a.SetPtr(reinterpret_cast<const void *>(notice));
    return SendToMainWindow(this, WM_CLIENT_REQUEST, kRequestInPlotSelection,
                            reinterpret_cast<LParam>(&r), kToClient) == kRequestHandled &&
           r.code != 0;
  };
  switch (type) {
  case 0:
  case 3:
  case 4:
    if (concerns()) {
      // The cached picture is dropped first. Fetching the own set as a reference then keeps
      // comment and simulation mode, and if the set has become unusable the last values stay as
      // own data.
      window_->InvalidateCache();
      if (const char *error = ChooseDataSet(kFitOwnSet, true); error && *error)
        ErrorBox(error);
    }
    break;
  case 6:
    if (concerns())
      UpdateCaption();
    break;
  case 5:
    if (const auto *move = reinterpret_cast<const IndexMove *>(notice)) {
      // Only the position in the client's list has changed, not the values, so no transfer is
      // needed. A set moved from index 4 to 2 changes the caption from D5 to D3.
      const int32_t moved = MapMovedIndex(block_.dataSetIndex, *move);
      if (moved != block_.dataSetIndex) {
        block_.dataSetIndex = moved;
        UpdateCaption();
      }
    }
    break;
  default:
    break;
  }
  return 0;
}
