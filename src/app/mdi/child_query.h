#pragma once
// The record with which the main client asks or tells all its windows something: one visitor
// walks the children with it. Negative codes are general queries, 0-9 data-set notices that
// each window kind takes in its own way (DMDIChild::DataSetNotice).

#include "platform/messages.h"

#include <cstdint>

class DMDIChild;

struct ChildQuery {
  int32_t code = 0;
  int32_t value = 0;
  // The argument: one or two i32 (a kinds or layer mask, a message wParam) or a pointer.
  int32_t arg = 0;
  int32_t arg2 = 0;
  void *ptr = nullptr;
  // The found window, or a second input pointer (a message lParam).
  void *result = nullptr;
};

// Query codes.
enum ChildQueryCode : int32_t {
  kQueryFindById = -500,
  kQueryNthOfKinds = -499,
  kQueryMatchStacking = -498, // ptr: std::vector<StackEntry> (window_layers.h)
  kQueryFindByCaption = -497,
  kQueryCountPlots = -496,
  kQueryListWindows = -495,
  kQueryCloseCheck = -494,
  kQueryAnyChanged = -493,
  kQuerySetChanged = -492,
  kQueryMarkSaved = -491,
  kQueryMarkLoaded = -490,
  kQueryOccupiedLayers = -489,
  kQuerySetLayerBits = -488,
  kQueryDuplicateLayer = -487,
  kQueryDuplicateExclusive = -486,
  kQueryReduceLayer = -485,
  kQueryAllMayClose = -484,
  kQuerySetRanks = -483,
  kQueryCollectStacking = -482,
  kQueryDestroy = -481,
  kQueryFindCommandWindow = -480,
  kQueryTellFits = -479,
  kQueryTellPlots = -478,
  kQueryTellImages = -477,
  kQueryForwardAll = -476,
  kQuerySaveSettingsAll = -475,
  kQueryMoveAway = -474,
};

// Data-set notices (codes 0-9).
enum DataSetNoticeCode : int32_t {
  kNoticeRepaint = 0,
  kNoticeSelection = 1,
  kNoticeSelectionChanged = 2,
  kNoticeLayout = 3,
  kNoticeArgument = 4,      // value 0 changed, 1 going; arg = the set's index
  kNoticeFindView = 5,      // result := the view that shows value under argument
  kNoticeGrid = 6,          // ptr = a data set's grid; taken (1001) sets it to null
  kNoticePalette = 7,       // ptr = the palette
  kNoticeSelectDataSet = 8, // value = index
  kNoticeIndexShift = 9,    // value, arg, arg2 = first, end, number; ptr = that IndexMove
};

// Caption match modes (-497 and the data-set name search): 0/1 equal, 2/3 begins with, 4/5 ends
// with, 6/7 contains; even modes ignore case. A text longer than the caption never matches.
bool CaptionMatches(const char *caption, const char *text, int mode);
