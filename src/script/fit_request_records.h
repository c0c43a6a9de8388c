#pragma once
// The command language's requests to fit windows (client request 13, sub-kind 5): the codes and
// the records the built-ins fill and the fit windows read.
//
// Slots of the ClientRequest: a = the fit's window number (out: a text pointer for the codes that
// answer a text, else cleared), b = argument A, c = argument B.

#include <cstdint>

// Request codes of fit windows.
enum : int32_t {
  kFitReqNew = 17,
  kFitReqSetModified = 1013,
  kFitReqGetComment = 1014,
  kFitReqSetComment = 1015,
  kFitReqLoad = 1017,
  kFitReqLoadText = 1018,
  kFitReqSave = 1022,
  kFitReqSaveAs = 1023,
  kFitReqIsModified = 1027,
  kFitReqCopy = 1028,
  kFitReqPaste = 1029,
  kFitReqView = 1030,
  kFitReqGetFileName = 1031,
  kFitReqSetFileName = 1032,
  kFitReqSetDataSet = 1033,
  kFitReqSetData = 1034,
  kFitReqGetData = 1035,
  kFitReqPlot = 1036,
  kFitReqAxis = 1045,
  kFitReqAxisTitle = 1046,
  kFitReqWeights = 2000,
  kFitReqWeightMode = 2001,
  kFitReqSimGrid = 2002,
  kFitReqSimAtData = 2003,
  kFitReqSimAuto = 2004,
  kFitReqSimPoints = 2005,
  kFitReqSimRange = 2006,
  kFitReqGetSim = 2007,
  kFitReqCalcSim = 2008,
  kFitReqParamCount = 2009,
  kFitReqGetParam = 2010,
  kFitReqSetParam = 2011,
  kFitReqParamName = 2012,
  kFitReqParamText = 2013,
  kFitReqSetTemplate = 2014,
  kFitReqIterate = 2015,
  kFitReqChiSquare = 2016,
  kFitReqUndo = 2017,
  kFitReqIterCount = 2018,
  kFitReqSetModel = 2019,
  kFitReqModelId = 2020,
  kFitReqModelName = 2021,
  kFitReqEquation = 2022,
  kFitReqSubRange = 2023,
  kFitReqSubState = 2024,
};

// Argument A of 2011: the 1-based parameter number in the low 12 bits and the flags above.
inline constexpr int32_t kFitParamNumberMask = 0xFFF;
inline constexpr int32_t kFitParamNoValue = 0x2000;  // the value stays
inline constexpr int32_t kFitParamKeepFree = 0x4000; // the free/fixed state stays
inline constexpr int32_t kFitParamFixed = 0x8000;    // the parameter is fixed (else freed)

// Argument A of 2015.
struct FitIterateRecord {
  int32_t iterations = 0; // 0 or less: the model's iterations per run
  int32_t report = 1;     // errors are shown
};

// Argument A of 2023; argument B is the dimension.
struct FitSubRange {
  int32_t start, count, step, relative;
};
