#pragma once
// Operations on the command language's value record: setting, copying, releasing,
// converting and checking arguments, and the handles through which scripts address
// data sets and windows. Every check throws MathError with the text the built-ins share.

#include "base/array/script_value.h"

#include <cstdint>
#include <cstring>

#include "base/text/any_error.h"

class Arry;
class NewStr;
class BrelixData;

// MathError whose full text survives: the shared exception keeps 79 bytes, which cuts German
// texts of 80 characters. Script code throws its static texts through this.
class ScriptTextError : public MathError {
public:
  explicit ScriptTextError(const char *text) : MathError(text), full(text) {}
  const char *FullText() const { return full; }

private:
  const char *full;
};

// The text of an exception as the interpreter reports it.
inline const char *ScriptErrorText(const AnyError &e) {
  if (const auto *s = dynamic_cast<const ScriptTextError *>(&e))
    return s->FullText();
  return e.Message();
}

// ---- raw payload access ----
template <class T> inline T SvGet(const ScriptValue &v, int offset = 0) {
  T x;
  std::memcpy(&x, v.payload + offset, sizeof x);
  return x;
}
template <class T> inline void SvPut(ScriptValue &v, T x, int offset = 0) {
  std::memcpy(v.payload + offset, &x, sizeof x);
}
// Numbers behind references: a variable cell's number sits 2 bytes into its record, so it is
// read and written without assuming alignment.
inline double SvLoad(const void *p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return d;
}
inline void SvStore(void *p, double d) { std::memcpy(p, &d, sizeof d); }
inline ScriptValue SvMakeNumber(double d) {
  ScriptValue v{};
  v.kind = SvNumber;
  SvPut(v, d);
  return v;
}
inline Arry *SvArrayPtr(const ScriptValue &v) { return SvGet<Arry *>(v); }
inline bool SvIsArrayKind(int kind) { return kind >= SvTempArray && kind <= SvArrayVar; }
inline bool SvIsTextKind(int kind) { return kind >= SvSourceText && kind <= SvStaticText; }
inline bool SvIsHandleKind(int kind) { return kind >= SvUndefHandle && kind <= SvImageHandle; }
inline bool SvIsScalarKind(int kind) { return kind >= SvNumberRef && kind <= SvNumber; }
inline bool SvIsVariableKind(int kind) {
  return kind == SvNumberRef || kind == SvArrayVar || kind == SvTextVar;
}

// ---- setting (each first releases a temporary text held by the target) ----
// Frees the temporary text a value holds and leaves the number 0.
void SvDropTempText(ScriptValue &v);
// Inline: operators and readers set numbers on every evaluated node.
inline void SvSetNumber(ScriptValue &v, double d) {
  if (v.kind == SvTempText) [[unlikely]]
    SvDropTempText(v);
  v.kind = SvNumber;
  SvPut(v, d);
}
void SvSetByte(ScriptValue &v, unsigned char b);
void SvSetTempArray(ScriptValue &v, Arry *array);
// Element reference over all dimensions of the array held by arrayValue (ArryError when out
// of range); the owning array is recorded for a foreign view or a shared data block.
void SvSetElementRef(ScriptValue &v, const ScriptValue &arrayValue, const int32_t *indexes);
void SvSetSourceText(ScriptValue &v, int32_t offset);
void SvSetStaticText(ScriptValue &v, const char *text);
// A copy of text with room for at least length characters (a negative length: at most -length
// characters of text are taken); null text: length zero bytes.
void SvSetText(ScriptValue &v, const char *text, int64_t length);
void SvSetText(ScriptValue &v, NewStr &text); // takes over the buffer
void SvSetDataSetHandle(ScriptValue &v, int32_t index);
void SvMakeHandle(ScriptValue &v, int32_t id, int16_t kind);
void SvSetHandleId(ScriptValue &v, int32_t id);
inline void SvSetMissing(ScriptValue &v) {
  v = ScriptValue{};
  v.kind = SvMissing;
}

// Handle payload fields.
inline uint16_t SvHandleSlot(const ScriptValue &v) { return SvGet<uint16_t>(v, 0); }
inline uint16_t SvHandleWindow(const ScriptValue &v) { return SvGet<uint16_t>(v, 2); }
inline int32_t SvHandleDataSet(const ScriptValue &v) { return SvGet<int32_t>(v, 4); }
inline void SvSetHandleSlot(ScriptValue &v, uint16_t slot) { SvPut(v, slot, 0); }
// The selection a window handle carries where data sets keep their index: a plot's diagram and
// curve numbers (1-based, 0 for the plot's current one); data views, fits and optics analyses
// use the diagram field as their index.
inline int16_t SvHandleDiagram(const ScriptValue &v) { return SvGet<int16_t>(v, 4); }
inline int16_t SvHandleCurve(const ScriptValue &v) { return SvGet<int16_t>(v, 6); }
inline void SvSetHandleDiagram(ScriptValue &v, int16_t diagram) { SvPut(v, diagram, 4); }
inline void SvSetHandleCurve(ScriptValue &v, int16_t curve) { SvPut(v, curve, 6); }

// ---- copying and releasing ----
// Copies type and payload; a temporary text source gives the destination its own copy.
void SvCopyText(ScriptValue &dst, const ScriptValue &src);
inline void SvCopy(ScriptValue &dst, const ScriptValue &src) {
  if (src.kind != SvTempText && dst.kind != SvTempText) [[likely]] {
    dst = src;
    return;
  }
  SvCopyText(dst, src);
}
inline void SvRawCopy(ScriptValue &dst, const ScriptValue &src) { dst = src; }
// Copies a handle but keeps the destination's variable-slot field.
void SvCopyHandle(ScriptValue &dst, const ScriptValue &src);
// Frees a temporary text, or unregisters and destroys a temporary array; leaves a number.
void SvRelease(ScriptValue &v);

// ---- conversions and checks ----
double SvElementAsDouble(const char *element, int type);
// Values that are no plain number or number reference (throws for non-scalars).
double SvNumberOfOther(const ScriptValue &v);
inline double SvNumberOf(const ScriptValue &v) {
  if (v.kind == SvNumber)
    return SvGet<double>(v);
  if (v.kind == SvNumberRef || v.kind == SvElementRef)
    return SvLoad(SvGet<const double *>(v));
  return SvNumberOfOther(v);
}
const double *SvNumberPtr(const ScriptValue &v); // null when not a scalar
int32_t SvIntOf(const ScriptValue &v);           // truncated toward zero
void SvOptional(const ScriptValue &v, double &value);
void SvOptional(const ScriptValue &v, int32_t &value);
int32_t SvDataSetIndex(const ScriptValue &v, int mode);
// Requires the index to be accessible in the current context; returns the data set.
int32_t SvVerifiedDataSetIndex(const ScriptValue &v, int mode, BrelixData **set = nullptr);
int32_t SvHandleId(const ScriptValue &v);
// The text of a value; a text list keeps all its entries (out.text is the first).
void SvTextOf(const ScriptValue &v, NewStr &out);
// Text read from the source text at an offset: doubled quotes become one, adjacent literals
// joined. Appends to out.
void ReadSourceLiteral(const char *source, int32_t offset, NewStr &out);

Arry &SvArrayOf(const ScriptValue &v);
Arry &SvArray1D(const ScriptValue &v);
Arry &SvArray2D(const ScriptValue &v);
bool SvIsStaticArray(const ScriptValue &v);
Arry &SvStaticArray(ScriptValue &v, bool convert);
Arry &SvStaticArrayWithData(ScriptValue &v, bool convert);
void SvRequireData(const Arry &a);
void SvRequire1D(const Arry &a);
void SvRequireDim(int d, int rank);
void SvCheckParamCount(int difference);
void SvRequireMissing(const ScriptValue &v);
void SvThrowIf(bool condition, const char *text);
// Longest text a script may ask for by a size (a width, a count): 16 MiB.
constexpr uint64_t kMaxTextLength = uint64_t{1} << 24;
// "Maximale Stringlänge überschritten" for a length above kMaxTextLength.
void SvRequireTextLength(uint64_t length);
void SvRequireStringTarget(const ScriptValue &v);

// Elements a vector of arguments gives: 1 per number, handle or missing argument, the length
// of one-dimensional arrays; -1 on overflow.
int64_t SvVectorCount(const ScriptValue *args, int n);
void SvConcatenate(Arry &target, const ScriptValue *args, int n);
// Integer list of arguments (modes -1 data-set list, 0, 1, 2 sizes); see the callers.
int64_t SvIntegerList(const ScriptValue *args, int n, int mode, int32_t *list, int &count,
                      int capacity);

// GETTYPE code of a value.
int32_t SvTypeCode(const ScriptValue &v);

// Window-kind answer of request 11 code 18 to a handle kind and back.
int16_t HandleKindOfWindowAnswer(int32_t answer);
int32_t WindowAnswerOfHandleKind(int16_t kind);
// Writes a handle's description ("Datensatz 3", "Plot 2 (\"Titel\")").
void DescribeHandle(const ScriptValue &v, NewStr &out);

// Change notification after a write through v (arrays: also for shared temporary views).
void SvNotifyWrite(const ScriptValue &v, bool arrays);

// A text argument that is built only when asked.
class LazyText {
public:
  void Set(const ScriptValue &v); // throws "String erwartet!" for a non-text
  bool IsSet() const { return kind != 0; }
  int32_t Length() const;
  char At(int32_t i) const;
  void Build(NewStr &out) const;
  void Substring(int32_t start, int32_t length, NewStr &out) const;

private:
  int kind = 0; // 0 unset, 1 source offset, 2 chars
  int32_t offset = 0;
  const char *chars = nullptr;
};
