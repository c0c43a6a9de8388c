/*
 * Numbers the kinds of entries in the directory. The values are stored in files as 16-bit types,
 * so existing numbers must stay as they are.
 */
#pragma once
// Entry types of the xdf directory.

#include <cstdint>

enum XdfEntryType : uint16_t {
  // Zero, so that a zero-filled directory consists of free entries.
  XDF_FREE = 0,
  XDF_STRING = 1,
  XDF_INT16 = 2,
  XDF_UINT16 = 3,
  XDF_INT32 = 4,
  XDF_UINT32 = 5,
  XDF_INT64 = 6,
  XDF_UINT64 = 7,
  XDF_FLOAT = 8,
  XDF_DOUBLE = 9,
  XDF_EXTENDED = 10,
  XDF_COMPLEX = 11,
  XDF_XTD_COMPLEX = 12,
  XDF_ARRAY = 13,
  XDF_DATASET = 14,
  XDF_DIAGRAM = 15,
  XDF_AXIS = 16,
  XDF_GAUSS_PEAK = 17,
  XDF_GAUSS_SET = 18,
  XDF_OPTICS_EVAL = 19,
  XDF_CURVE = 20,
  XDF_PLOT = 21,
  XDF_CURVE_FIT = 22,
  XDF_OPTICS_REF = 23,
  XDF_CONTOUR_PARAMS = 24,
  XDF_DATALABEL_PARAMS = 25,
  // Not an object but a link to a block of further directory entries.
  XDF_DIR_EXTENSION = 26,
  XDF_CURVE_TEMPLATE = 27,
  XDF_OLE_PLOT_INFO = 28,
  XDF_APP_DATASET = 29,
  XDF_APP_PROJECT = 30,
  XDF_STRINGS = 31,
  XDF_RTF = 32,
  XDF_APP_VIEW = 33,
  XDF_OPTICS_EVAL_EXT = 34,
  XDF_CMD_VARIABLE = 35,
  XDF_MATH_FUNCTION = 36,
  XDF_FILE_LIST = 37,
  XDF_IMAGE_FILE_LIST = 38,
  XDF_COLOR_SETTINGS = 39,
  XDF_IMAGE_EDIT = 40,
  XDF_USER_BUTTON = 41,
  XDF_LAYER_NAMES = 42,
};

// One more than the highest value, 42; it also sets the size of the name table.
constexpr int XdfEntryTypeCount = 43;

// Display name of a type ("unbekannt" above 42).
const char *XdfTypeName(uint32_t type);
