#pragma once
// The command language's value record: a 16-bit kind followed without a gap by
// a 16-byte payload whose meaning the kind selects. The record stays a plain,
// trivially copyable aggregate: the command language copies it freely, so
// releasing what a value owns is an explicit call (Destroy, ReleaseStorage),
// never a C++ destructor. Payload fields are read and written with memcpy (the
// payload starts at offset 2).

#include <cstddef>
#include <cstdint>

// Kind codes of the record. Handles are kinds 10 to 16 (HandleKind).
enum ScriptKind : int16_t {
  SvNumberRef = 0,    // reference to a scalar variable (double*); in a variable cell the number
  SvElementRef = 1,   // double* to an array element, then the owning Arry* or null
  SvNumber = 2,       // double
  SvTempArray = 3,    // Arry* registered with the running context
  SvForeignArray = 4, // Arry* owned by a data set or a bound set
  SvArrayVar = 5,     // Arry* owned by a variable cell
  SvSourceText = 6,   // int32 offset into the running context's source text
  SvTempText = 7,     // counted text block owned by the value
  SvTextVar = 8,      // counted text block owned by a variable cell
  SvStaticText = 9,   // const char* owned by nobody
  SvUndefHandle = 10, // handle payload: u16 variable slot, u16 window id, i32 data-set index
  SvDataSetHandle = 11,
  SvViewHandle = 12,
  SvPlotHandle = 13,
  SvFitHandle = 14,
  SvOpticsHandle = 15,
  SvImageHandle = 16,
  SvMissing = 17, // omitted argument
};

// The handle kinds of ScriptValue (kinds 10 to 16).
enum HandleKind : int16_t {
  HandleUndefined = 10,
  HandleDataSet = 11,
  HandleDataView = 12,
  HandlePlot = 13,
  HandleFit = 14,
  HandleOptics = 15,
  HandleImage = 16,
};

struct ScriptValue {
  int16_t kind;
  unsigned char payload[16];

  // Stores the kind and zeroes the first 8 payload bytes.
  void Reset(int16_t newKind);
  // End of a value's life: frees a value-owned text (kind 7), then kind 2.
  void Destroy();
  // Frees what a variable cell owns (array of kind 5, text of kind 8) and
  // leaves the cell a number variable holding 0; other kinds stay as they are.
  void ReleaseStorage();
  void SetUndefinedHandle(int32_t number, uint16_t index);
  // Throws MathError unless the kind is a number or array kind (0 to 5).
  void RequireNumber() const;
};

static_assert(sizeof(ScriptValue) == 18);
static_assert(offsetof(ScriptValue, payload) == 2);
