#pragma once
// Error codes of the data files: 0 for success, the run time's errno values, and the
// program's own codes with their fixed German texts. File code never throws; it returns
// a code or the text of one.

#include <cstdint>

class AnyError;

using DataFileError = int32_t;

enum : DataFileError {
  DFE_OK = 0,
  DFE_DISK_FULL = 17220,
  DFE_NOT_OPEN_READ = 17221,
  DFE_HEADER_OVERFLOW = 17222,
  DFE_BAD_COMMENT_INDEX = 17223,
  DFE_NOT_OPEN_WRITE = 17224,
  DFE_UNEXPECTED_EOF = 17225,
  DFE_TARGET_EXISTS = 17226,
  DFE_NOT_ASYST = 17227,
  DFE_UNKNOWN_OBJECT = 17228,
  DFE_UNKNOWN_TYPE = 17229,
  DFE_INCOMPATIBLE_TYPE = 17230,
  DFE_COMPLEX_TO_REAL = 17231,
  DFE_UNKNOWN_FORMAT = 17232,
  DFE_TOO_MANY_DIMS = 17233,
  DFE_ARRAY_TOO_LARGE = 17234,
  DFE_STRING_TOO_LONG = 17235,
  DFE_UNKNOWN_DIAGRAM = 17236,
  DFE_BAD_OBJECT_SIZE = 17237,
  DFE_UNKNOWN_CURVE = 17238,
  DFE_NO_DATA = 17239,
  DFE_UNKNOWN_PLOT = 17240,
  DFE_NO_CURVE_MEMORY = 17241,
  DFE_UNKNOWN_REFERENCE = 17242,
  DFE_ARRAY_NO_DATA = 17243,
  DFE_TOO_MANY_VALUES = 17244,
  DFE_TOO_FEW_VALUES = 17245,
  DFE_COMPRESS_FAILED = 17246,
  DFE_UNPACK_FAILED = 17247,
};

// Text of a code (null for 0, "Unbekannter Fehler" for a code without a text of its own).
const char *DataFileErrorText(DataFileError code);

// The static file-error text (80 characters): it holds the text of the last internal or
// exception-born file error and stays valid until the next one.
const char *FileErrorTextOf(const AnyError &error);
const char *InternalFileErrorText(int n);
