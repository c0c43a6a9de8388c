/*
 * Implements the operations on the interpreter's tagged value record, whose kind decides how the
 * payload bytes are read: as a number, a pointer, a source offset or handle fields. Setters
 * release a temporary text in the target before they overwrite it, and readers turn a value into a
 * number, text, array or index or throw a ScriptTextError with a German message. Temporary arrays
 * are registered with the current ScriptContext, which SvRelease asks again before deleting one.
 * Literals stay offsets into the context's source until their text is needed, so reading them
 * depends on that context being current.
 */
#include "script/script_values.h"

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/symbol_table.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// The kind must already be SvTempText: the payload is taken for an owned block without a check,
// and for another kind unrelated bytes would be freed.
void SvDropTempText(ScriptValue &v) {
  NewStr::FreeBlock(SvGet<char *>(v));
  v.kind = SvNumber;
  SvPut<double>(v, 0);
}

namespace {
void DropText(ScriptValue &v) {
  if (v.kind == SvTempText)
    SvDropTempText(v);
}

// Elements are copied out bytewise, so p needs no alignment. ArrChar is signed: the byte 200 reads
// as -56. Types without a case of their own are read as 8-byte doubles.
double ElementAsDouble(const char *p, ArryType t) {
  switch (t) {
  case ArrChar:
    return static_cast<int8_t>(*p);
  case ArrInt:
  case ArrLong: {
    int32_t x;
    std::memcpy(&x, p, 4);
    return x;
  }
  case ArrFloat: {
    float x;
    std::memcpy(&x, p, 4);
    return x;
  }
  default: {
    double x;
    std::memcpy(&x, p, 8);
    return x;
  }
  }
}

// A counted text block with every entry of its list; an empty text for null.
char *CopyTextList(const char *text) {
  NewStr copy;
  if (text)
    copy.AssignList(text);
  else
    copy.Assign("");
  return copy.Detach();
}

// The exception keeps the pointer for its full text, so text must outlive it; string literals do.
[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }
} // namespace

double SvElementAsDouble(const char *element, int type) {
  return ElementAsDouble(element, static_cast<ArryType>(type));
}


void SvSetByte(ScriptValue &v, unsigned char b) { SvSetNumber(v, b); }

// With no current context the array is registered nowhere, and SvRelease then deletes it directly.
void SvSetTempArray(ScriptValue &v, Arry *array) {
  DropText(v);
  v.kind = SvTempArray;
  SvPut(v, array);
  if (ScriptContext *c = CurrentScriptContext())
    c->AddTemp(array);
}

void SvSetElementRef(ScriptValue &v, const ScriptValue &arrayValue, const int32_t *indexes) {
  Arry *a = SvArrayPtr(arrayValue);
  // The address is computed before v changes, so an index out of range throws while v still holds
  // its old value.
  char *p = a->ElementPtr(indexes, a->Rank() - 1);
  // The block stays alive until the statement ends, even when the array is replaced meanwhile.
  if (ScriptContext *c = CurrentScriptContext())
    c->PinBlock(a->Data());
  DropText(v);
  v.kind = SvElementRef;
  SvPut(v, reinterpret_cast<double *>(p));
  // The owner sits at byte 8, behind the element pointer, where SvNotifyWrite looks it up after a
  // write. It is null for an array that is neither foreign nor shared, and such a write is not
  // reported.
  Arry *owner = (arrayValue.kind == SvForeignArray || a->IsShared()) ? a : nullptr;
  SvPut(v, owner, 8);
}

void SvSetSourceText(ScriptValue &v, int32_t offset) {
  DropText(v);
  v.kind = SvSourceText;
  // The offset fills only four bytes; clearing first keeps remains of the former value out of the
  // rest of the payload.
  std::memset(v.payload, 0, sizeof v.payload);
  SvPut(v, offset);
}

// Only the pointer is stored and it is never freed through the value, so text must outlive every
// copy of v.
void SvSetStaticText(ScriptValue &v, const char *text) {
  DropText(v);
  v.kind = SvStaticText;
  SvPut(v, text);
}

void SvRequireTextLength(uint64_t length) {
  if (length > kMaxTextLength)
    Fail("Maximale Stringlänge überschritten");
}

// The new block is complete before v drops its old one, so text may point into v's own temporary
// text, and a failed length check leaves v unchanged. For "abc", length 10 gives a zeroed block of
// 11 bytes starting with "abc", length 2 still copies all three characters, and length -2 gives
// "ab".
void SvSetText(ScriptValue &v, const char *text, int64_t length) {
  char *block;
  if (!text) {
    const uint64_t n = length > 0 ? static_cast<uint64_t>(length) : 0;
    SvRequireTextLength(n);
    block = NewStr::AllocBlock(static_cast<uint32_t>(n + 1));
    std::memset(block, 0, n + 1);
  } else if (length >= 0) {
    // The room asked beyond the text is a size from the script: bounded before allocating.
    const uint64_t own = std::strlen(text);
    const uint64_t asked = static_cast<uint64_t>(length);
    if (asked > own)
      SvRequireTextLength(asked);
    const uint64_t room = own > asked ? own : asked;
    // One byte is added for the terminator, and the sum must still fit the 32-bit block size.
    if (room >= UINT32_MAX)
      Fail("Maximale Stringlänge überschritten");
    block = NewStr::AllocBlock(static_cast<uint32_t>(room + 1));
    std::memset(block, 0, room + 1);
    std::memcpy(block, text, own);
  } else {
    // INT64_MIN has no positive counterpart in int64_t, so its magnitude is written out instead of
    // negated.
    const uint64_t limit = length == INT64_MIN ? uint64_t{INT64_MAX} + 1 : uint64_t(-length);
    // strnlen stops at the limit, so text needs no terminator within the characters taken.
    const uint64_t n = strnlen(text, static_cast<size_t>(limit));
    if (n >= UINT32_MAX)
      Fail("Maximale Stringlänge überschritten");
    block = NewStr::AllocBlock(static_cast<uint32_t>(n + 1));
    std::memcpy(block, text, n);
    block[n] = 0;
  }
  DropText(v);
  v.kind = SvTempText;
  SvPut(v, block);
}

void SvSetText(ScriptValue &v, NewStr &text) {
  // A null buffer becomes an allocated empty text, so the value gets a block of its own in either
  // case.
  char *block = text.text ? text.Detach() : CopyTextList(nullptr);
  DropText(v);
  v.kind = SvTempText;
  SvPut(v, block);
}

void SvSetDataSetHandle(ScriptValue &v, int32_t index) {
  DropText(v);
  v.kind = SvDataSetHandle;
  std::memset(v.payload, 0, sizeof v.payload);
  SvPut(v, index, 4);
}

void SvMakeHandle(ScriptValue &v, int32_t id, int16_t kind) {
  DropText(v);
  // The kind has to be set before SvSetHandleId, which chooses the payload field by it.
  v.kind = kind;
  std::memset(v.payload, 0, sizeof v.payload);
  SvSetHandleId(v, id);
}

// A data set index takes 32 bits at byte 4, while a window id takes 16 bits at byte 2 and must
// therefore fit into 0 to 65535. The slot at byte 0 stays as it is.
void SvSetHandleId(ScriptValue &v, int32_t id) {
  if (v.kind == SvDataSetHandle)
    SvPut(v, id, 4);
  else
    SvPut(v, static_cast<uint16_t>(id), 2);
}

void SvCopyText(ScriptValue &dst, const ScriptValue &src) {
  if (&dst == &src)
    return;
  // The copy is made before dst is released and replaces the pointer that the plain assignment
  // brings over. Without it both values would own one block and free it twice.
  char *copy = src.kind == SvTempText ? CopyTextList(SvGet<const char *>(src)) : nullptr;
  DropText(dst);
  dst = src;
  if (copy)
    SvPut(dst, copy);
}

void SvCopyHandle(ScriptValue &dst, const ScriptValue &src) {
  // The slot is read first because the assignment overwrites the whole payload.
  const uint16_t slot = SvHandleSlot(dst);
  DropText(dst);
  dst = src;
  SvSetHandleSlot(dst, slot);
}

void SvRelease(ScriptValue &v) {
  if (v.kind == SvTempText) {
    DropText(v);
  } else if (v.kind == SvTempArray) {
    Arry *a = SvArrayPtr(v);
    ScriptContext *c = CurrentScriptContext();
    // Inside a context the array is deleted only if RemoveTemp returns true. Afterwards v is the
    // number 0, so a second release does nothing.
    if (!c || c->RemoveTemp(a))
      delete a;
    v = SvMakeNumber(0);
  }
}

// For a plain number the result points into v itself and is valid only while v lives unchanged.
// For a reference it points at the referenced number, which may be unaligned, so read it with
// SvLoad.
const double *SvNumberPtr(const ScriptValue &v) {
  switch (v.kind) {
  case SvNumberRef:
  case SvElementRef:
    return SvGet<const double *>(v);
  case SvNumber:
    return reinterpret_cast<const double *>(v.payload);
  default:
    return nullptr;
  }
}

double SvNumberOfOther(const ScriptValue &v) {
  switch (v.kind) {
  case SvNumberRef:
  case SvElementRef:
    return SvLoad(SvGet<const double *>(v));
  case SvNumber:
    return SvGet<double>(v);
  case SvTempArray:
  case SvForeignArray:
  case SvArrayVar: {
    const Arry *a = SvArrayPtr(v);
    // An array with exactly one element passes as a scalar, whatever its rank; two elements
    // already end in the error below.
    if (a && a->Data() && a->Rank() > 0 && a->Count() == 1)
      return ElementAsDouble(a->FirstElementPtr(), a->Type());
    break;
  }
  default:
    break;
  }
  Fail("Diese Funktion benötigt einen skalaren Parameter!");
}

int32_t SvIntOf(const ScriptValue &v) { return TruncToInt32(SvNumberOf(v)); }

// A missing argument leaves value untouched, so the caller puts the default there beforehand.
void SvOptional(const ScriptValue &v, double &value) {
  if (v.kind != SvMissing)
    value = SvNumberOf(v);
}

void SvOptional(const ScriptValue &v, int32_t &value) {
  if (v.kind != SvMissing)
    value = SvIntOf(v);
}

// A data set handle already holds the zero-based index. Numbers are accepted only when mode is not
// negative and count from 1.
int32_t SvDataSetIndex(const ScriptValue &v, int mode) {
  if (v.kind == SvDataSetHandle)
    return SvHandleDataSet(v);
  if (mode >= 0) {
    bool scalar = SvIsScalarKind(v.kind);
    if (SvIsArrayKind(v.kind)) {
      const Arry *a = SvArrayPtr(v);
      scalar = a && a->Data() && a->Rank() > 0 && a->Count() == 1;
    }
    if (scalar) {
      // Rounds to the nearest integer before shifting to base 0: 2.6 becomes floor(3.1) - 1 = 2.
      const double x = std::floor(SvNumberOf(v) + 0.5) - 1;
      // NaN gives -1 and large magnitudes are clamped, because casting a double outside the
      // int32_t range is undefined.
      return x != x          ? -1
             : x > INT32_MAX ? INT32_MAX
             : x < INT32_MIN ? INT32_MIN
                             : static_cast<int32_t>(x);
    }
  }
  Fail("Datensatzindex erwartet");
}

int32_t SvVerifiedDataSetIndex(const ScriptValue &v, int mode, BrelixData **set) {
  const int32_t i = SvDataSetIndex(v, mode);
  // The lookup runs even when the caller wants no pointer, since it is what verifies the index.
  BrelixData *d = ContextDataSet(i);
  if (set)
    *set = d;
  return i;
}

int32_t SvHandleId(const ScriptValue &v) {
  if (!SvIsHandleKind(v.kind))
    Fail("Diese Funktion benötigt ein Handle");
  return v.kind == SvDataSetHandle ? SvHandleDataSet(v) : SvHandleWindow(v);
}

// The offset must point just behind the opening quote. From there, a""b" "c" yields a"bc: the
// doubled quote becomes one, and the literal after the blank is joined on. A missing closing quote
// ends the text at the end of the source.
void ReadSourceLiteral(const char *source, int32_t offset, NewStr &out) {
  if (!source)
    return;
  const char *p = source + offset;
  std::string s;
  for (;;) {
    while (*p && *p != '"')
      s.push_back(*p++);
    if (!*p)
      break;
    // This test must precede the search for a following literal, which would otherwise take the
    // second quote of a pair for an opening one and lose the character.
    if (p[1] == '"') {
      s.push_back('"');
      p += 2;
      continue;
    }
    const char *q = p + 1;
    while (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\n')
      ++q;
    if (*q == '"') {
      p = q + 1;
      continue;
    }
    break;
  }
  out.AppendN(s.data(), static_cast<uint32_t>(s.size()));
}

void SvTextOf(const ScriptValue &v, NewStr &out) {
  switch (v.kind) {
  case SvSourceText:
    // ReadSourceLiteral appends, so earlier content of out has to go first.
    out.Assign("");
    ReadSourceLiteral(ContextSource(), SvGet<int32_t>(v), out);
    return;
  case SvTempText:
  case SvTextVar: // counted blocks carry the links of further list entries
    if (const char *t = SvGet<const char *>(v))
      out.AssignList(t);
    else
      out.Assign("");
    return;
  case SvStaticText:
    out.Assign(SvGet<const char *>(v));
    return;
  default:
    Fail("String erwartet!");
  }
}

// The reference points to the array the value holds; ownership stays where it was. An array
// without data or with rank 0 is refused too.
Arry &SvArrayOf(const ScriptValue &v) {
  if (!SvIsArrayKind(v.kind) || !SvArrayPtr(v))
    Fail("Diese Funktion benötigt ein Array als Parameter!");
  Arry &a = *SvArrayPtr(v);
  SvRequireData(a);
  return a;
}

Arry &SvArray1D(const ScriptValue &v) {
  Arry &a = SvArrayOf(v);
  if (a.Rank() != 1)
    Fail("Diese Funktion benötigt ein eindimensionales Array als Parameter!");
  return a;
}

Arry &SvArray2D(const ScriptValue &v) {
  Arry &a = SvArrayOf(v);
  if (a.Rank() != 2)
    Fail("Diese Funktion benötigt ein zweidimensionales Array als Parameter!");
  return a;
}

bool SvIsStaticArray(const ScriptValue &v) {
  if (v.kind == SvForeignArray || v.kind == SvArrayVar)
    return SvArrayPtr(v) != nullptr;
  // A temporary array passes only while its data block is shared.
  return v.kind == SvTempArray && SvArrayPtr(v) && SvArrayPtr(v)->IsShared();
}

Arry &SvStaticArray(ScriptValue &v, bool convert) {
  // With convert set, a number or text variable is first made an array variable, so a call can
  // change the variable even if a later check throws.
  if (convert && SvIsVariableKind(v.kind) && v.kind != SvArrayVar)
    SymbolTable::MakeArrayVariable(v);
  if (!SvIsStaticArray(v))
    Fail("Diese Funktion benötigt ein statisches Array!");
  return *SvArrayPtr(v);
}

Arry &SvStaticArrayWithData(ScriptValue &v, bool convert) {
  Arry &a = SvStaticArray(v, convert);
  SvRequireData(a);
  return a;
}

void SvRequireData(const Arry &a) {
  if (!a.Data() || a.Rank() == 0)
    Fail("Dieses Array ist nicht korrekt initialisiert!");
}

void SvRequire1D(const Arry &a) {
  if (a.Rank() != 1)
    Fail("Diese Funktion kann nur mit eindimensionalen Feldern ausgeführt werden!");
}

void SvRequireDim(int d, int rank) {
  // Accepts 0 to rank - 1, so rank 2 allows dimensions 0 and 1, and rank 0 allows none.
  if (!(d < rank && rank >= 0) || d < 0)
    Fail("Ungültige Dimensionsangabe!");
}

void SvCheckParamCount(int difference) {
  if (difference > 0)
    Fail("Zu viele Parameter!");
  if (difference < 0)
    Fail("Zu wenige Parameter!");
}

void SvRequireMissing(const ScriptValue &v) {
  if (v.kind != SvMissing)
    Fail("Zu viele Parameter!");
}

void SvThrowIf(bool condition, const char *text) {
  if (condition)
    Fail(text);
}

void SvRequireStringTarget(const ScriptValue &v) {
  if (!SvIsVariableKind(v.kind))
    Fail("Die Zuweisung eines Strings ist hier nicht möglich!");
}

int64_t SvVectorCount(const ScriptValue *args, int n) {
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    const ScriptValue &v = args[i];
    if (SvIsScalarKind(v.kind) || v.kind == SvDataSetHandle || v.kind == SvMissing) {
      ++total;
    } else if (SvIsArrayKind(v.kind) && SvArrayPtr(v) && SvArrayPtr(v)->Rank() == 1) {
      total += SvArrayPtr(v)->DimSize(0);
    } else {
      Fail("Skalar oder eindimensionales Array erwartet!");
    }
    // Checking after each argument keeps the 64-bit sum far from overflow. A number, an array of
    // five and a missing argument give 7.
    if (total > INT32_MAX)
      return -1;
  }
  return total;
}

// The target must already hold doubles and have room for everything, because only the address of
// element 0 comes from ElementPtr and the rest is plain 8-byte steps. The arguments 2 and [5, 6]
// fill elements 0 to 2 with 2, 5, 6.
void SvConcatenate(Arry &target, const ScriptValue *args, int n) {
  uint32_t k = 0;
  const int32_t zero = 0;
  for (int i = 0; i < n; ++i) {
    const ScriptValue &v = args[i];
    if (SvIsScalarKind(v.kind)) {
      *reinterpret_cast<double *>(target.ElementPtr(&zero, 0) + 8ull * k++) = SvNumberOf(v);
      continue;
    }
    if (!SvIsArrayKind(v.kind) || !SvArrayPtr(v))
      Fail("Diese Funktion benötigt ein Array als Parameter!");
    const Arry &a = *SvArrayPtr(v);
    if (a.Rank() != 1)
      Fail("Skalar oder eindimensionales Array erwartet!");
    if (!a.Data())
      continue;
    const uint32_t m = a.DimSize(0);
    for (uint32_t j = 0; j < m; ++j) {
      const int32_t idx = static_cast<int32_t>(j);
      *reinterpret_cast<double *>(target.ElementPtr(&zero, 0) + 8ull * k++) =
          ElementAsDouble(a.ElementPtr(&idx, 0), a.Type());
    }
  }
}

// Mode 1 takes array sizes and returns their product: 3 and 4 give the list 3, 4 and the answer
// 12. Modes 0 and 2 return how many arguments were missing, and mode -1 returns the number of
// entries. One-dimensional arrays contribute each element as an entry of its own.
int64_t SvIntegerList(const ScriptValue *args, int n, int mode, int32_t *list, int &count,
                      int capacity) {
  count = 0;
  int64_t answer = mode == 1 ? 1 : 0;
  auto add = [&](int64_t x, bool missing) {
    if (mode >= 0 && count >= 10)
      Fail("Die Dimensionszahl ist zu groß!");
    if (count >= capacity)
      Fail("Die Dimensionszahl ist zu groß!");
    if (mode == 0) {
      // INT32_MAX marks a missing entry in mode 0, so a real value of that size is lowered by one
      // to stay distinguishable.
      if (missing) {
        x = INT32_MAX;
        ++answer;
      } else if (x == INT32_MAX) {
        x = INT32_MAX - 1;
      }
    } else if (mode == 1) {
      if (x == 0)
        Fail("Dimensionsgrößen dürfen nicht null sein!");
      // The earlier product and x are both at most INT32_MAX, so the multiplication fits 64 bits
      // before it is compared.
      if (x < 0 || (answer *= x) > INT32_MAX)
        Fail("Zu viele Elemente für ein Array!");
    } else if (mode == 2) {
      if (missing)
        ++answer;
      if (x < 0)
        Fail("Zu viele Elemente für ein Array!");
    }
    list[count++] = static_cast<int32_t>(x);
  };
  for (int i = 0; i < n; ++i) {
    const ScriptValue &v = args[i];
    if (v.kind == SvMissing) {
      if (mode == 1)
        Fail("Diese Funktion benötigt einen skalaren Parameter!");
      add(0, true);
    } else if (v.kind == SvDataSetHandle) {
      // Mode -1 lists data sets counted from 1, as numbers in scripts are, so a handle's
      // zero-based index is raised by one.
      add(mode == -1 ? int64_t{SvHandleDataSet(v)} + 1 : SvHandleDataSet(v), false);
    } else if (SvIsScalarKind(v.kind)) {
      add(TruncToInt32(SvNumberOf(v)), false);
    } else if (SvIsArrayKind(v.kind) && SvArrayPtr(v) && SvArrayPtr(v)->Rank() == 1) {
      const Arry &a = *SvArrayPtr(v);
      if (!a.Data())
        continue;
      for (uint32_t j = 0; j < a.DimSize(0); ++j) {
        const int32_t idx = static_cast<int32_t>(j);
        add(TruncToInt32(ElementAsDouble(a.ElementPtr(&idx, 0), a.Type())), false);
      }
    } else {
      Fail("Skalar oder eindimensionales Array erwartet!");
    }
  }
  // An empty list gets one default entry in modes 0 and 2, and list needs room for it. The answer
  // stays 0, since no argument was passed as missing.
  if (count == 0 && mode == 0)
    list[count++] = INT32_MAX;
  else if (count == 0 && mode == 2)
    list[count++] = 0;
  return mode == -1 ? count : answer;
}

int32_t SvTypeCode(const ScriptValue &v) {
  switch (v.kind) {
  case SvNumberRef:
  case SvNumber:
    return 1;
  case SvElementRef:
    return 3;
  case SvTempArray:
  case SvForeignArray:
  case SvArrayVar:
    // An array counts as 6 while its data block is shared and as 4 otherwise, so the code can
    // differ between arrays of the same kind.
    return SvArrayPtr(v) && SvArrayPtr(v)->IsShared() ? 6 : 4;
  case SvSourceText:
  case SvTempText:
  case SvTextVar:
  case SvStaticText:
    return 8;
  case SvDataSetHandle:
    return 32;
  case SvViewHandle:
  case SvPlotHandle:
  case SvFitHandle:
  case SvOpticsHandle:
  case SvImageHandle:
    // Relies on the numeric order of the window handle kinds; inserting one between them shifts
    // the codes scripts see.
    return 48 + (v.kind - SvViewHandle);
  default:
    return 0;
  }
}

int16_t HandleKindOfWindowAnswer(int32_t answer) {
  static const int16_t table[7] = {HandleDataSet, HandleDataView, HandlePlot,     HandleFit,
                                   HandleOptics,  HandleImage,    HandleUndefined};
  if (answer < -1 || answer > 4)
    return HandleUndefined;
  // Answers start at -1 for a data set, hence the shift by one into the table.
  return table[answer + 1];
}

int32_t WindowAnswerOfHandleKind(int16_t kind) {
  if (kind >= HandleDataSet && kind <= HandleImage)
    return kind - HandleDataSet;
  return kind == HandleUndefined ? 6 : 7;
}

// A foreign array is reported regardless of the flag, other arrays only with arrays set and a
// shared block. An element reference is reported through the owner SvSetElementRef recorded.
// Without a context or its environment nothing happens.
void SvNotifyWrite(const ScriptValue &v, bool arrays) {
  ScriptContext *c = CurrentScriptContext();
  if (!c || !c->env)
    return;
  if (v.kind == SvForeignArray) {
    if (SvArrayPtr(v))
      c->env->MarkArrayChanged(*SvArrayPtr(v));
  } else if (arrays && SvIsArrayKind(v.kind)) {
    if (SvArrayPtr(v) && SvArrayPtr(v)->IsShared())
      c->env->MarkArrayChanged(*SvArrayPtr(v));
  } else if (v.kind == SvElementRef) {
    if (Arry *owner = SvGet<Arry *>(v, 8))
      c->env->MarkArrayChanged(*owner);
  }
}

// Keeps just an offset or a pointer, so the text, or the context whose source holds the literal,
// must still be there when it is read. Setting a value that is no text throws and leaves the
// former state.
void LazyText::Set(const ScriptValue &v) {
  if (v.kind == SvSourceText) {
    kind = 1;
    offset = SvGet<int32_t>(v);
  } else if (v.kind == SvTempText || v.kind == SvTextVar || v.kind == SvStaticText) {
    kind = 2;
    chars = SvGet<const char *>(v);
  } else {
    Fail("String erwartet!");
  }
}

// While nothing is set, out keeps its content.
void LazyText::Build(NewStr &out) const {
  if (kind == 1) {
    out.Assign("");
    ReadSourceLiteral(ContextSource(), offset, out);
  } else if (kind == 2) {
    out.Assign(chars ? chars : "");
  }
}

int32_t LazyText::Length() const {
  if (kind == 2)
    return chars ? static_cast<int32_t>(std::strlen(chars)) : 0;
  // A literal's length is known only after reading it: a""b takes four characters in the source
  // but gives three.
  NewStr s;
  Build(s);
  return static_cast<int32_t>(s.Length());
}

// An index outside the text gives 0. Each call measures or builds the whole text again, so a scan
// over many characters is cheaper on one Build result.
char LazyText::At(int32_t i) const {
  if (kind == 2)
    return chars && i >= 0 && i < Length() ? chars[i] : 0;
  NewStr s;
  Build(s);
  return i >= 0 && static_cast<uint32_t>(i) < s.Length() ? s.text[i] : 0;
}

void LazyText::Substring(int32_t start, int32_t length, NewStr &out) const {
  NewStr s;
  Build(s);
  const int32_t n = static_cast<int32_t>(s.Length());
  // A negative start counts from the end: for "abcdef", start -2 with length -1 gives "ef". Start
  // is clamped to 0 and n before the length is, so n - start cannot be negative.
  if (start < 0)
    start += n;
  if (start < 0)
    start = 0;
  if (start > n)
    start = n;
  if (length < 0 || length > n - start)
    length = n - start;
  out.Assign("");
  if (length > 0)
    out.AppendN(s.text + start, static_cast<uint32_t>(length));
}
