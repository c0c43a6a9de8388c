// The fit group of a fit window: written to .fmo files, projects and the clipboard, read back
// with its data, weights, curve styles and function text; and the commands that save and load
// fit-model files.

#include "exchange/clipboard_objects.h"
#include "fit/dialogs/fit_dialog.h"
#include "fit/files/fit_model_part.h"
#include "fit/files/fit_record.h"
#include "fit/models/fit_model.h"
#include "fit/window/fit_frame.h"
#include "fit/window/fit_sub_dialog.h"
#include "fit/window/fit_window.h"

#include "app/client/import_request.h"
#include "app/project/project_records.h"
#include "base/array/dset_views.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/file_names.h"
#include "base/datafile/xdf_file.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/files/cmnt_dialog.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/packed_window_pos.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace platform;

namespace {

const char kReplaceFromFile[] =
    "Soll der aktuelle Datensatz durch den in der\nFit-Datei gespeicherten ersetzt werden ?";
const char kReplaceFromProject[] =
    "Soll der aktuelle Datensatz durch den in der\nProjekt-Datei gespeicherten ersetzt werden ?";
const char kLoadCaption[] = "Fitmodell laden";
const char kLoadTitle[] = "Fitmodell laden (*.fmo)";
const char kSaveTitle[] = "Fitmodell speichern (*.fmo)";
const char kSaveCaption[] = "Fitmodell speichern:";
const char kSaveDataCheck[] = "&Datensatz ebenfalls abspeichern";
const char kNoFits[] = "Die Datei enthält keine Fitmodelldaten!";
const char kWhichFit[] = "Welches Fitmodell soll geladen werden?";
const char kWhichFitCaption[] = "Fitmodell-Auswahl";
const char kSaveBeforeLoad[] = "Neues Fit-Modell laden: aktuelles Modell speichern?";
const char kNoClipFormat[] = "Kein geeignetes Datenformat!";
const char kPasteCaption[] = "Fehler beim Einfügen";
const char kLargeGrid[] = "Der eingelesene Fit verlangt %d Punkte für die Simulationsrechnung "
                          "(etwa %lld MB Speicher).\nSollen so viele Punkte berechnet werden? "
                          "Sonst werden die Punkte automatisch verteilt.";
constexpr int kCurveSlots = 3;
// A grid count read with a fit is the file's, not the user's choice (the range dialog's limit
// is the user's): beyond this many points the grid is built only when wanted.
constexpr int32_t kMostUnaskedPoints = 1 << 22;

// Result flags.
constexpr int32_t kModelRead = 1, kDataTaken = 2, kWeightsLost = 4;
// The result flags of the last ReadFit, for the loading commands that called it.
int32_t g_readFlags = 0;

// Walks the entries of a group: each object is read from its first entry, then the walk moves
// past it whatever the reader left behind.
struct GroupWalk {
  xdfile &file;
  uint32_t next;
  uint32_t last;
  uint16_t lastType = FitRecord::kType;

  void Enter() { file.SetCurrentEntry(next); }
  // The record alone (the container counts the whole group as its object).
  void LeaveRecord() {
    file.SetCurrentEntry(next);
    file.NextEntry();
    next = file.CurrentEntry();
  }
  void Leave(uint16_t type) {
    last = next;
    lastType = type;
    file.SetCurrentEntry(next);
    if (!file.SkipObject(-1, type, false))
      next = file.CurrentEntry();
  }
  // Leaves the file at the group's last entry.
  void Finish() {
    file.SetCurrentEntry(last);
    if (lastType != FitRecord::kType)
      file.SkipObject(-1, lastType, true);
  }
};

// Whether a grid of that many points, read with a fit, is to be built.
bool StoredGridWanted(Window *owner, int32_t points) {
  if (points <= kMostUnaskedPoints)
    return true;
  const long long megabytes = (2LL * sizeof(double) * points + (1 << 20) - 1) >> 20; // X and Y
  char text[sizeof kLargeGrid + 32];
  std::snprintf(text, sizeof text, kLargeGrid, points, megabytes);
  return MsgBoxCentered(owner, text, kLoadCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
         IDYES;
}

} // namespace

const char *FitFrame::WriteFit(xdfile &file, int32_t what) {
  FitRecord r;
  r.windowFlags = static_cast<int32_t>(window_->Flags());
  if (parameterDialog_) {
    parameterDialog_->SaveState(r.dialogState, r.dialogOffset);
  }
  if (rangeDialog_ && rangeDialog_->Exists()) {
    uint32_t place = kNoWindowPos;
    PackWindowPos(place, rangeDialog_, this);
    r.rangeDialogPos = static_cast<int32_t>(place);
  }
  const bool reference = dataKind_ == FitDataReference;
  const bool individual =
      block_.weightMode == FitWeightIndividual || block_.weightMode == -FitWeightIndividual;
  r.dataSet = (what & 1) || ((what & 2) && !reference) ? 1 : 0;
  r.weights = individual && (what & 3) && weights_.Dims() ? 1 : 0;
  r.curves = (what & 3) ? kCurveSlots : 0;
  r.diagram = (what & 3) ? 1 : 0;
  const int16_t entry =
      r.dataSet ? static_cast<int16_t>(file.CountEntries(XDF_DATASET)) : static_cast<int16_t>(-1);
  if (const char *error = ExportFitModel(model_.get(), entry, r))
    return error;
  block_.Write(r.frameBlock.data());
  if ((what & 2) && reference) {
    for (int d = 0; d < 2 && d < static_cast<int>(dataX_.Rank()); ++d) {
      ArryDimInfo info;
      dataX_.GetDimInfo(d, info);
      r.ranges[d][0] = info.start, r.ranges[d][1] = info.count, r.ranges[d][2] = info.step;
    }
  }
  if (const char *error = WriteFitRecord(file, r))
    return error;
  if (r.dataSet) {
    // The comment names the set, unless it is only the model's name.
    std::string name = comment_;
    if (name.empty() || (model_ && model_->Entry() && name == model_->Entry()->name)) {
      std::string origin;
      if (dataKind_ == FitDataCopy || dataKind_ == FitDataReference) {
        origin = "(aus D" + std::to_string(block_.dataSetIndex + 1);
        const std::string set = reference ? DataSetName() : "";
        origin += set.empty() ? ")" : ", " + set + ")";
      } else if (dataKind_ == FitDataFile && dataFile_.NamePart()) {
        origin = dataFile_.NamePart();
      }
      name = origin.empty() ? name : origin + " - " + name;
    }
    const Arry *arrays[2] = {&dataX_, &dataY_};
    const uint16_t count = block_.arrayCount == 2 ? 2 : kXdfThreeArrays;
    if (const char *error = file.WriteDataSet(arrays, count, false, name.c_str(), 0))
      return error;
  }
  if (r.weights)
    if (const char *error = file.WriteArray(weights_, false, 0))
      return error;
  for (int k = 0; k < r.curves; ++k)
    if (const char *error = file.WriteCurve(*SlotStyle(k), 0, nullptr, false))
      return error;
  if (r.diagram)
    if (const char *error = window_->WriteFitDiagram(file))
      return error;
  if (r.userFunction && model_)
    return WriteFitFunctionText(file, *model_);
  return nullptr;
}

int32_t FitFrame::LastReadFlags() { return g_readFlags; }

const char *FitFrame::ReadFit(xdfile &file, int32_t mode) {
  int32_t flags = 0;
  g_readFlags = 0;
  static std::string error;
  error.clear();
  FitRecord r;
  const int32_t first = file.FindEntry(-1, FitRecord::kType);
  if (const char *e = ReadFitRecord(file, -1, r))
    return e;
  FitFrameBlock stored;
  stored.Read(r.frameBlock.data());
  // Refused before anything changes: no window has a grid of that many points.
  if (r.version >= 1 && !stored.SimulationModeValid())
    return DataFileErrorText(DFE_UNKNOWN_OBJECT);
  GroupWalk walk{file, static_cast<uint32_t>(first), static_cast<uint32_t>(first)};
  walk.LeaveRecord();
  // The model.
  if (r.ModelId() == -1)
    ClearModel();
  if (const char *e = ImportFitModel(r, model_)) {
    error = e;
    walk.Finish();
    return error.c_str();
  }
  if (model_) {
    flags |= kModelRead;
    SetComment(model_->Comment());
  }
  SetStateBits(Modified, false);
  ResetForModel(!r.userFunction);
  // The data set.
  bool dataAnnounced = r.dataSet != 0;
  bool relinked = false;
  if (r.version == 0 && model_)
    dataAnnounced = model_->DataSetEntry() >= 0;
  if (dataAnnounced) {
    const bool take =
        (mode & kFitReadTakeData) ||
        ((mode & kFitReadAskData) &&
         MsgBoxCentered(this, kReplaceFromFile, kLoadCaption, MB_YESNO | MB_ICONQUESTION) == IDYES);
    if (take) {
      walk.Enter();
      Arry *read[3] = {};
      char name[kFitCommentRoom + 4] = {};
      const char *e = file.ReadDataSetArrays(-1, read, -2, ArrDouble, name, nullptr);
      if (!e && (!read[0] || !read[1]))
        e = "Keine zweidimensionalen Daten!";
      if (!e)
        e = SetFitData(*read[0], *read[1], FitDataModelFile);
      for (Arry *a : read)
        delete a;
      walk.Leave(XDF_DATASET);
      if (e) {
        error = e;
        walk.Finish();
        return error.c_str();
      }
      flags |= kDataTaken;
      SetComment(name[0] ? name : nullptr);
      boundToFile_ = true;
    } else {
      walk.Leave(XDF_DATASET);
    }
  } else if ((file.ContentStamp() & 0xFFFFFF00u) == kProjectStampBase) {
    if ((mode & kFitReadTakeData) && (mode & kFitReadRestoreWindow)) {
      // A fit on a referenced set: link it again (as its own set, so that the fit keeps its
      // comment) and restore its visible range.
      block_.dataSetIndex = stored.dataSetIndex;
      if (!ChooseDataSet(kFitOwnSet, true)) { // null: linked
        flags |= kDataTaken;
        relinked = true;
      }
    } else if (stored.dataSetIndex >= 0 &&
               ((mode & kFitReadTakeData) ||
                ((mode & kFitReadAskData) &&
                 MsgBoxCentered(this, kReplaceFromProject, kLoadCaption,
                                MB_YESNO | MB_ICONQUESTION) == IDYES))) {
      // Outside its project the fit takes the project's own copy of that set.
      d2DSet set;
      const char *e = file.FindAppDataSet(static_cast<uint32_t>(stored.dataSetIndex), set);
      e = e ? e : SetFitData(set.X, set.Y, FitDataFile);
      if (e) {
        error = e;
        walk.Finish();
        return error.c_str();
      }
      flags |= kDataTaken;
    }
  }
  if (r.version == 0) {
    walk.Finish();
    return nullptr;
  }
  if (flags & kDataTaken) {
    block_.Read(r.frameBlock.data());
    if (block_.weightMode == -1 || block_.weightMode == -2)
      block_.weightMode = static_cast<int16_t>(-block_.weightMode); // computed again when due
    if ((mode & kFitReadTakeData) && (mode & kFitReadRestoreWindow) &&
        (block_.displayFlags & kFitDataIsCopy))
      SetDataKind(FitDataCopy);
    if (r.version >= 2 && relinked) {
      // Stored ranges apply only where they lie inside the data.
      for (int d = 0; d < 2 && r.ranges[d][1] != 0; ++d) {
        const uint32_t n = d < static_cast<int>(dataX_.Rank()) ? dataX_.Length() : 0;
        if (!FitRangeInside(r.ranges[d], n)) {
          flags &= ~kDataTaken;
          break;
        }
        dataX_.SetRangeDim(r.ranges[d][0], r.ranges[d][1], r.ranges[d][2], d);
        dataY_.SetRangeDim(r.ranges[d][0], r.ranges[d][1], r.ranges[d][2], d);
      }
    }
    // A grid not wanted, or one that does not fit into memory, gives way to the automatic one.
    if (block_.simulationMode > 0 && (!StoredGridWanted(this, block_.simulationMode) ||
                                      !BuildSimulationGrid(block_.simulationMode)))
      BuildSimulationGrid(kSimAuto);
  }
  // Weights.
  if (r.weights) {
    if (!(flags & kDataTaken)) {
      walk.Leave(XDF_ARRAY);
    } else {
      walk.Enter();
      Arry w;
      const char *e = file.ReadArrayInto(-1, w, false);
      walk.Leave(XDF_ARRAY);
      if (e || SetIndividualWeights(w) == 0) {
        SetWeightMode(0);
        flags |= kWeightsLost;
      }
    }
  }
  // Curve styles.
  for (int k = 0; k < r.curves && k < 8; ++k) {
    if ((flags & kDataTaken) && k < kCurveSlots) {
      walk.Enter();
      file.ReadCurve(-1, *SlotStyle(k), nullptr, false, false);
    }
    walk.Leave(XDF_CURVE);
  }
  // The diagram, with the window's display flags.
  if (r.diagram) {
    // The window's display settings come back even when the window keeps its data.
    if (r.version >= 3) {
      window_->ModifyFlags(0xFFFFFFFFu, false);
      window_->ModifyFlags(static_cast<uint32_t>(r.windowFlags), true);
    }
    if (flags & kDataTaken) {
      walk.Enter();
      const char *e = window_->ReadFitDiagram(file);
      walk.Leave(XDF_DIAGRAM);
      curvesAttached_ = false; // the fit curves go back into the new diagram
      if (e) {
        error = e;
        walk.Finish();
        return error.c_str();
      }
      if (block_.simulationMode < 1)
        BuildSimulationGrid(block_.simulationMode);
    } else {
      walk.Leave(XDF_DIAGRAM);
    }
  }
  // The function text.
  if (r.userFunction) {
    walk.Enter();
    const std::string e = ReadFitFunctionText(file, model_);
    walk.Leave(XDF_STRINGS);
    if (!e.empty()) {
      error = e;
      flags &= ~kModelRead;
      ResetForModel(true);
      walk.Finish();
      return error.c_str();
    }
    // The refresh for the new function hides the fit curves; a restored window shows them as
    // they were stored (the frame block read above).
    const auto display = block_.displayFlags;
    ModelChanged();
    if (mode & kFitReadRestoreWindow)
      block_.displayFlags = display;
  }
  if (model_ && (r.dialogState & static_cast<int32_t>(0x80000000u))) {
    if (!parameterDialog_)
      parameterDialog_ = new FitDialog(*this);
    parameterDialog_->RestoreState(r.dialogState, r.dialogOffset);
    OpenParameterDialog(false, true);
  }
  // An open range dialog comes back where it was.
  if ((flags & kDataTaken) && (mode & kFitReadRestoreWindow) &&
      static_cast<uint32_t>(r.rangeDialogPos) != kNoWindowPos) {
    OpenRangeDialog(nullptr, 0);
    // Placed once the frame is laid out: before that its client area has no place yet.
    PostMessage(kMsgFitPlaceRangeDialog, 0,
                static_cast<LParam>(static_cast<uint32_t>(r.rangeDialogPos)));
  }
  if (model_ && !ParameterDialogOpen())
    ShowParameterText(false);
  else
    window_->SetCurveText(kFitSlotModel, "");
  // The fit is as the group holds it: taking its data, name and weights changed nothing.
  SetStateBits(Modified, false);
  g_readFlags = flags;
  walk.Finish();
  return nullptr;
}

bool FitFrame::SaveFit(bool askName, int32_t format, bool withDialog) {
  if (!model_)
    return false;
  if (format == 3) {
    SetStateBits(Modified, false);
    return true;
  }
  if (ParameterDialogOpen() && parameterDialog_->ApplyEdits() < 0)
    return false;
  char comment[kFitCommentRoom];
  std::memcpy(comment, comment_, sizeof comment);
  CmntCheckBox saveData{(block_.displayFlags & kFitSaveData) ? 1 : 0, kSaveDataCheck};
  CmntDialog dialog(this, comment, &saveData, kSaveCaption);
  static constexpr uint32_t kModes[] = {SaveAskAppend, SaveCreate, 4};
  const uint32_t saveMode = format >= 0 && format < 3 ? kModes[format] : SaveAskAppend;
  if (!askName && boundToFile_ && modelFile_.Text() && *modelFile_.Text())
    modelFile_.SetExternal(modelFile_.Text());
  modelFile_.SetFormat(FNameXdf);
  modelFile_.SetOwner(this);
  // A fit not saved yet starts in the folder that fit windows used last (the remembered start
  // folder is only written when a window closes).
  if (!boundToFile_ && !modelFile_.External())
    if (const std::string last = ::RecentLists::Instance().LastFolder(kFitMruGroup, "fmo");
        !last.empty()) {
      modelFile_.Set("", 0x01);
      modelFile_.SetInitialDir(last.c_str());
    }
  std::unique_ptr<::DataFile> created = modelFile_.CreateSaveFile(
      saveMode | SaveOpenAtOnce, kSaveTitle, withDialog ? &dialog : nullptr);
  auto *xdf = dynamic_cast<xdfile *>(created.get());
  if (!xdf) {
    modelFile_.SetExternal(nullptr);
    return false;
  }
  SetComment(comment);
  if (saveData.state)
    block_.displayFlags |= kFitSaveData;
  else
    block_.displayFlags &= ~kFitSaveData;
  const char *error = WriteFit(*xdf, saveData.state ? 1 : 0);
  // A failed write leaves the old file: the container is discarded, not closed.
  error = error ? error : xdf->Close(true);
  if (error) {
    modelFile_.Error(error);
    UpdateCaption();
    return false;
  }
  SetStateBits(Modified, false);
  boundToFile_ = true;
  ::RecentLists::Instance().Add(kFitMruGroup, modelFile_.Text());
  UpdateCaption();
  return true;
}

const char *FitFrame::LoadFitModel(const char *name, int32_t index, int32_t dataMode) {
  static std::string error;
  error.clear();
  if (name)
    modelFile_.Set(name, 0x01);
  modelFile_.SetOwner(this);
  modelFile_.SetFormat(FNameXdf);
  if (!name || !*name) {
    // A fit without a file of its own starts where fit files were saved or loaded last.
    if (!boundToFile_)
      modelFile_.StartIn(::RecentLists::Instance().LastFolder(kFitMruGroup, "fmo"));
    modelFile_.SetDlgFlags(OFN_FILEMUSTEXIST);
    if (modelFile_.AskOpen(kLoadTitle) == 0)
      return nullptr;
  }
  XtdDataFile file;
  if (const char *e = file.Open(modelFile_.Text(), false))
    return e;
  const int32_t count = static_cast<int32_t>(file.CountEntries(FitRecord::kType));
  if (count == 0) {
    file.Close(false);
    if (index < 0) {
      LoadDataFile(modelFile_.Text(), -1);
      return nullptr;
    }
    return kNoFits;
  }
  if (index < 0 || index >= count) {
    if (index == -2 || count == 1) {
      index = count - 1;
    } else {
      index = AskItemNumber(this, count - 1, count, kWhichFit, kWhichFitCaption);
      if (index < 0) {
        file.Close(false);
        return nullptr;
      }
    }
  }
  const bool haveData = dataX_.Data() && dataKind_ != FitDataReference;
  const int32_t mode = dataMode < 0                ? 0
                       : dataMode != 0 && haveData ? kFitReadAskData
                                                   : kFitReadTakeData;
  file.SetCurrentEntry(static_cast<uint32_t>(file.FindEntry(index, FitRecord::kType)));
  const char *e = ReadFit(file, mode);
  file.Close(false);
  if (e) {
    error = e;
    UpdateCaption();
    return error.c_str();
  }
  ::RecentLists::Instance().Add(kFitMruGroup, modelFile_.Text());
  UpdateCaption();
  return nullptr;
}

const char *FitFrame::LoadFitModelAsking(const char *name, int32_t index, int32_t dataMode) {
  if (model_ && (GetState() & Modified)) {
    const int answer = MsgBoxCentered(this, kSaveBeforeLoad, GetCaption().c_str(),
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL || (answer == IDYES && !SaveFit(false, 0, true)))
      return nullptr;
  }
  return LoadFitModel(name, index, dataMode);
}

const char *FitFrame::OpenDroppedFile(const char *name) {
  XtdDataFile file;
  const bool fits = !file.Open(name, false) && file.CountEntries(FitRecord::kType) > 0;
  file.Close(false);
  if (fits)
    return LoadFitModelAsking(name, -1, 0);
  LoadDataFile(name, -1);
  return nullptr;
}

const char *FitFrame::CopyFit() {
  XtdClipbdFile clip;
  if (const char *error = WriteFit(clip, 3))
    return error;
  return clip.PutOnClipboard(this, nullptr, CLIP_CURVE_FIT);
}

const char *FitFrame::CopyFitFromFile(const char *fileName, int32_t index) {
  static std::string error;
  error.clear();
  XtdDataFile file;
  if (const char *e = file.Open(fileName, false))
    return error = e, error.c_str();
  const auto finish = [&](const char *e) {
    if (e)
      error = e;
    file.Close(false);
    return e ? error.c_str() : nullptr;
  };
  const uint16_t type = index >= 0 ? file.EntryType(static_cast<uint32_t>(index)) : uint16_t{0};
  if (type != FitRecord::kType)
    return finish(type == XDF_FREE ? kBadObjectIndex : kFitObjectRefused);
  // The record as stored, with its auxiliary word.
  file.SetCurrentEntry(static_cast<uint32_t>(index));
  uint8_t bytes[FitRecord::kSize];
  uint16_t aux = 0;
  if (const char *e = file.ReadRecord(-1, FitRecord::kType, bytes, FitRecord::kSize, &aux))
    return finish(e);
  FitRecord r;
  r.Read(bytes);
  XtdClipbdFile clip;
  if (const char *e = clip.WriteBlob(FitRecord::kType, bytes, FitRecord::kSize, aux))
    return finish(e);
  // Then the entries the record announces, walked as ReadFit walks them; each is written anew
  // so that the entry numbers it holds fit the clipboard container.
  GroupWalk walk{file, static_cast<uint32_t>(index), static_cast<uint32_t>(index)};
  walk.LeaveRecord();
  const auto copy = [&](uint16_t entryType, bool dataSet) {
    // The arrays of the group's data set carry no aux word of their own.
    const uint16_t entryAux = dataSet ? 0 : file.Entry(walk.next).aux;
    walk.Enter();
    const char *e = nullptr;
    if (entryType == XDF_CURVE) {
      // A style holder has no data, which its reader reports after taking the style: as in
      // ReadFit, the style read is what counts.
      Curve style(2);
      file.ReadCurve(-1, style, nullptr, false, false);
      e = clip.WriteCurve(style, entryAux, nullptr, false);
    } else {
      e = CopyXdfObject(file, entryType, -1, clip, entryAux);
    }
    walk.Leave(entryType);
    return e;
  };
  bool dataSet = r.dataSet != 0;
  if (r.version == 0)
    dataSet = r.ModelId() != -1 && FitModel::RecordDataSetEntry(r.model.data()) >= 0;
  const char *e = dataSet ? copy(XDF_DATASET, true) : nullptr;
  if (r.version != 0) {
    if (!e && r.weights)
      e = copy(XDF_ARRAY, false);
    for (int k = 0; !e && k < r.curves && k < 8; ++k)
      e = copy(XDF_CURVE, false);
    if (!e && r.diagram)
      e = copy(XDF_DIAGRAM, false);
    if (!e && r.userFunction)
      e = copy(XDF_STRINGS, false);
  }
  if (!e)
    e = clip.PutOnClipboard(this, nullptr, CLIP_CURVE_FIT);
  return finish(e);
}

bool FitFrame::PasteFit(bool report) {
  const auto diagramPaste = [&] { return window_->CanPasteHere(report) && window_->Paste(report); };
  ElementRef marked;
  if (window_->MarkedElement(marked))
    return diagramPaste();
  static std::string error;
  error.clear();
  const int kind = FindClipFormat();
  const bool fit = kind == CLIP_CURVE_FIT;
  const bool data = kind == CLIP_DATASET || kind == CLIP_DATASET_OBJECT || kind == CLIP_OPTICS_EVAL;
  if (kind >= 0 && !fit && !data)
    return diagramPaste();
  if (kind < 0) {
    error = kNoClipFormat;
  } else {
    XtdClipbdFile clip(this, kind);
    if (!clip.Holds()) {
      error = kNoClipFormat;
    } else if (fit) {
      const char *e = ReadFit(clip, kFitReadTakeData);
      error = e ? e : "";
      boundToFile_ = false;
    } else {
      // A data-set object is a project data set, read by its ordinal.
      const int32_t index = kind == CLIP_DATASET_OBJECT ? static_cast<int32_t>(0x80000000u) : 0;
      const char *e = ReadDataEntry(clip, 2, index);
      error = e ? e : "";
    }
    if (error.empty())
      MarkModified();
  }
  UpdateCaption();
  if (!error.empty() && report)
    MsgBoxCentered(this, error.c_str(), kPasteCaption, MB_OK | MB_ICONERROR);
  return error.empty();
}
