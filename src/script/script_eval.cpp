/*
 * Computes the value of a parse tree by recursion. Evaluate answers constants and plain number
 * variables itself and passes other nodes to EvaluatePair or EvaluateCall, which evaluate the
 * children into an argument array and call the handler that the symbol table holds for the node.
 * Variables are read as references into the symbol table, and that is what lets the assignment
 * handlers change a variable's value or type through their left argument. Rights are checked
 * against the current context before a node's arguments are evaluated, so a refused call has no
 * effects from its arguments.
 */
#include "script/script_eval.h"

#include "base/array/arry.h"
#include "base/array/cost_budget.h"
#include "base/engine/arry_op.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_parser.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <climits>
#include <cstring>
#include <vector>

using namespace symtab;

namespace {

// Marked noreturn so that callers can go on after a failed check as if it had passed, without a
// return of their own.
[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

// Frees the temporary texts of argument values; temporary arrays stay with the context.
struct ArgGuard {
  // The guard borrows the argument array, which must be declared before it and hold valid values
  // from the start: when an argument throws halfway, the destructor still looks at the kind of
  // every entry.
  ScriptValue *args;
  int32_t n;
  ~ArgGuard() {
    for (int32_t i = 0; i < n; ++i)
      if (args[i].kind == SvTempText)
        SvRelease(args[i]);
  }
};

// Decides by the symbol and the first argument. A negative symbol counts as writing. Pure refuses
// writing and anything not listed as free of side effects; Local lets a writing symbol through
// only when its target node is a variable or a parameter, so A=1 can pass while a write to a
// column node cannot.
void CheckSafetyOf(const ScriptContext *c, const ScriptNode *node, const ScriptNode *firstArg) {
  const int32_t symbol = node->symbol;
  const bool writes = symbol < 0 || SymbolTable::IsWriting(symbol);
  if (c->safety == ScriptSafety::Pure) {
    if (writes || !SymbolTable::IsSideEffectFree(symbol))
      throw AnyError("Diese Funktion ist hier nicht erlaubt!");
    return;
  }
  // Local: writes only into the run's own variables and bound arguments.
  if (writes) {
    if (!firstArg || (firstArg->kind != NodeVariable && firstArg->kind != NodeParameter))
      throw AnyError("Diese Funktion ist hier nicht erlaubt!");
    if (symbol < 0 && !SymbolTable::IsSideEffectFree(symbol) && !SymbolTable::IsWriting(symbol))
      throw AnyError("Diese Funktion ist hier nicht erlaubt!");
  } else if (!SymbolTable::IsSideEffectFree(symbol)) {
    throw AnyError("Diese Funktion ist hier nicht erlaubt!");
  }
}

// Inline: statements run with full rights, and then nothing is checked.
inline void CheckSafety(const ScriptNode *node, const ScriptNode *firstArg) {
  const ScriptContext *c = CurrentScriptContext();
  if (c && c->safety != ScriptSafety::Full) [[unlikely]]
    CheckSafetyOf(c, node, firstArg);
}

// A scalar converted into an array's element type (the engine reads operands in that type).
struct TypedScalar {
  // Large enough for the widest value stored below and zeroed, so no stray bytes follow a narrow
  // one.
  unsigned char bytes[16] = {};
  TypedScalar(double d, ArryType t) {
    switch (t) {
    case ArrChar: {
      // NaN becomes 0 and values beyond the range stop at its ends, since converting an
      // out-of-range double to an integer is undefined in C++. So 300 is stored as 127 and -200 as
      // -128.
      const int8_t x = static_cast<int8_t>(d != d ? 0 : d >= 127 ? 127 : d <= -128 ? -128 : d);
      std::memcpy(bytes, &x, 1);
      break;
    }
    // Both integer types take four bytes here, with the same treatment of NaN and of the limits.
    case ArrInt:
    case ArrLong: {
      const int32_t x = d != d               ? 0
                        : d >= 2147483647.0  ? INT32_MAX
                        : d <= -2147483648.0 ? INT32_MIN
                                             : static_cast<int32_t>(d);
      std::memcpy(bytes, &x, 4);
      break;
    }
    case ArrFloat: {
      const float x = static_cast<float>(d);
      std::memcpy(bytes, &x, 4);
      break;
    }
    default:
      std::memcpy(bytes, &d, 8);
      break;
    }
  }
};

} // namespace

// The number is converted once, before the loop of the engine, and the engine then reads it from
// the buffer in the array's own type.
void FillArray(Arry &a, double d) {
  SvRequireData(a);
  TypedScalar s(d, a.Type());
  a.Apply(OpAssign, s.bytes);
}

namespace {

// A binary operator or assignment: left, then right (with && and || deciding on the left
// alone when it is a number that settles them).
void EvaluatePair(ScriptValue &result, const ScriptNode *node, ScriptHandler handler) {
  SvSetNumber(result, 0);
  // Both arguments start as numbers, so the guard finds valid entries even if the left side throws
  // before the right one is evaluated.
  ScriptValue args[2] = {SvMakeNumber(0), SvMakeNumber(0)};
  ArgGuard guard{args, 2};
  Evaluate(args[0], node->left);
  // Kind 7 is settled by a left side of 0 and kind 6 by any other number. The result is then the
  // left value itself and not a 0 or 1: 5 || B gives 5, and B is never evaluated. A left side that
  // is no scalar always has the right one evaluated too.
  if ((node->kind == 7 || node->kind == 6) && SvIsScalarKind(args[0].kind)) {
    const double v = SvNumberOf(args[0]);
    if ((node->kind == 7 && v == 0) || (node->kind == 6 && v != 0)) {
      SvCopy(result, args[0]);
      return;
    }
  }
  Evaluate(args[1], node->right);
  // Two numbers are computed in place where possible; a false answer means nothing was done, so
  // the handler can still take the untouched arguments.
  if (ScalarOperation(result, handler, args[0], args[1]))
    return;
  handler(result, node->symbol, args, 2);
}

// Every other node: calls with their argument lists, unary operators, columns, operators on
// operands that are no plain numbers. Out of line, so that the common nodes above stay cheap.
[[gnu::noinline]] void EvaluateCall(ScriptValue &result, const ScriptNode *node,
                                    ScriptHandler handler) {
  const int32_t kind = node->kind;
  const bool call = kind == NodeCall || kind == NodeUserCall || kind == NodeIndex;
  // Argument elements: the left child, then the list at the right.
  const ScriptNode *elements[64];
  std::vector<const ScriptNode *> moreElements;
  int32_t listCount = 0;
  const ScriptNode *firstArg = node->left;
  if (node->right) {
    if (call) {
      const ScriptNode *n = node->right;
      // Count the list links along the left spine.
      int32_t links = 0;
      // An argument list is a chain of comma nodes whose value is marked SvMissing, and an
      // unmarked comma node is an ordinary operator and thus a single argument. For F(a, b, c) the
      // chain is ((a, b), c): two links, hence three elements.
      for (const ScriptNode *m = n; m->kind == NodeComma && m->value.kind == SvMissing; m = m->left)
        ++links;
      listCount = links + 1;
      const ScriptNode **slots = elements;
      if (listCount > 64) {
        moreElements.resize(static_cast<size_t>(listCount));
        slots = moreElements.data();
      }
      const ScriptNode *m = n;
      // The chain hangs to the left, so its outermost link holds the last argument. Filling from
      // the end restores source order: c goes to slot 2, b to slot 1, and what remains, a, to slot
      // 0.
      for (int32_t i = listCount - 1; i > 0; --i) {
        slots[i] = m->right;
        m = m->left;
      }
      slots[0] = m;
      if (!firstArg)
        firstArg = slots[0];
    } else {
      listCount = 1;
      elements[0] = node->right;
    }
  }
  // The first argument is the left child or else the first list element; it is the write target
  // that the Local check looks at.
  CheckSafety(node, firstArg);
  const ScriptNode *const *list = moreElements.empty() ? elements : moreElements.data();

  // A column node brings its data-set number and column in the node's value, and ColumnReader
  // expects to find them in result. Other handlers start from the number 0.
  if (kind == NodeColumn)
    SvCopy(result, node->value);
  else
    SvSetNumber(result, 0);
  const int32_t count = (node->left ? 1 : 0) + listCount;
  if (count == 0) {
    handler(result, node->symbol, nullptr, 0);
    return;
  }
  // Up to five arguments stay on the stack, which spares an allocation; longer lists move to the
  // vector, which must outlive the handler call.
  ScriptValue local[5];
  std::vector<ScriptValue> heap;
  ScriptValue *args = local;
  if (count > 5) {
    heap.resize(static_cast<size_t>(count));
    args = heap.data();
  }
  for (int32_t i = 0; i < count; ++i)
    args[i] = SvMakeNumber(0);
  // Set up only after every entry has been given a valid number, since it may run as soon as the
  // first Evaluate throws.
  ArgGuard guard{args, count};
  int32_t next = 0;
  if (node->left) {
    Evaluate(args[0], node->left);
    next = 1;
    if (count == 2 && (kind == 7 || kind == 6) && SvIsScalarKind(args[0].kind)) {
      const double v = SvNumberOf(args[0]);
      if ((kind == 7 && v == 0) || (kind == 6 && v != 0)) {
        SvCopy(result, args[0]);
        return;
      }
    }
  }
  // List arguments are evaluated from last to first, after the left child. In F(A=1, A=2) the
  // second assignment therefore runs before the first, while the handler still receives them in
  // source order.
  for (int32_t i = listCount - 1; i >= 0; --i)
    Evaluate(args[next + i], list[i]);
  handler(result, node->symbol, args, count);
}

} // namespace

void Evaluate(ScriptValue &result, const ScriptNode *node) {
  // Stands before the early returns so that constants and parameters count against the budget as
  // well.
  CostBudget::Step();
  const int32_t kind = node->kind;
  if (kind == NodeText || kind == NodeLiteral || kind == NodeParameter) {
    SvCopy(result, node->value);
    return;
  }
  // The sign of a symbol is only a mark: both signs address the same table entry, and handlers
  // still receive the signed number.
  const int32_t index = node->symbol < 0 ? -node->symbol : node->symbol;
  const ScriptHandler handler = SymbolTable::At(index).handler;
  // An entry without a handler has nothing to compute, so the value kept in the node is the
  // result.
  if (!handler) {
    SvCopy(result, node->value);
    return;
  }
  const bool call = kind == NodeCall || kind == NodeUserCall || kind == NodeIndex;
  // Calls are kept out even when they have both children, because their right child may be a whole
  // argument list and not one operand.
  if (!call && node->left && node->right) {
    CheckSafety(node, node->left);
    EvaluatePair(result, node, handler);
    return;
  }
  // A call of one argument (IF, WHILE and most functions of a loop's statements).
  if (kind == NodeCall && !node->left && node->right &&
      !(node->right->kind == NodeComma && node->right->value.kind == SvMissing)) {
    CheckSafety(node, node->right);
    SvSetNumber(result, 0);
    ScriptValue arg = SvMakeNumber(0);
    ArgGuard guard{&arg, 1};
    Evaluate(arg, node->right);
    handler(result, node->symbol, &arg, 1);
    return;
  }
  // A scalar variable: its reference, as VariableReader makes it.
  if (kind == NodeVariable && handler == VariableReader && !node->left && !node->right) {
    CheckSafety(node, nullptr);
    // Only a slot that holds a number is answered here. Texts, arrays and handles fall through to
    // EvaluateCall, which calls VariableReader without arguments.
    ScriptValue &slot = SymbolTable::At(index).value;
    if (slot.kind == SvNumberRef) {
      SvSetNumber(result, 0);
      std::memset(result.payload, 0, sizeof result.payload);
      SvPut<double *>(result, reinterpret_cast<double *>(slot.payload));
      result.kind = SvNumberRef;
      return;
    }
  }
  EvaluateCall(result, node, handler);
}

// ---- readers ----

void VariableReader(ScriptValue &result, int32_t symbol, ScriptValue *, int32_t) {
  const int32_t index = symbol < 0 ? -symbol : symbol;
  ScriptValue &slot = SymbolTable::At(index).value;
  if (slot.kind == SvNumberRef) {
    SvSetNumber(result, 0);
    result.kind = SvNumberRef;
    std::memset(result.payload, 0, sizeof result.payload);
    SvPut<double *>(result, reinterpret_cast<double *>(slot.payload));
  } else if (SvIsHandleKind(slot.kind)) {
    SvCopy(result, slot);
    SvSetHandleSlot(result, static_cast<uint16_t>(index));
  } else {
    SvCopy(result, slot);
  }
}

void CommaHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  // The last argument is the value of the whole list, and with no arguments result stays as the
  // caller set it.
  if (count > 0) {
    SvCopy(result, args[count - 1]);
    if (args[count - 1].kind == SvTempArray)
      args[count - 1] = SvMakeNumber(0); // ownership moved into the result
  }
}

// ---- assignment ----

namespace {

bool IsHandleSlot(const ScriptValue &v) {
  if (!SvIsHandleKind(v.kind))
    return false;
  // The slot field tells a handle that was read from a variable or from THIS from one that was
  // merely computed; only the former can be assigned to. The range limits themselves are not
  // variables.
  const uint16_t slot = SvHandleSlot(v);
  return (slot > kUis && slot < kUie) || slot == kThis;
}

void CopyDataSet(ScriptValue &left, const ScriptValue &right, int32_t mode) {
  const int32_t source = SvVerifiedDataSetIndex(right, -1);
  int32_t target = SvHandleDataSet(left);
  if (target < 0)
    Fail("Ungültiger Datensatzindex!");
  // An index the context does not know is first translated, and no request goes out if the
  // translation is negative. The mode is 0 for an assignment with = and 2 for ASSIGN.
  if (!ContextHasDataSet(target))
    target = ResolveDataSetIndex(target);
  if (target >= 0) {
    ScriptRequest r;
    r.kind = ReqDataSetCopy;
    r.first = target;
    r.second = source;
    r.third = mode;
    SendScriptRequest(r);
  }
}

void StoreHandle(ScriptValue &left, const ScriptValue &right) {
  // Both copies are updated: the table entry is the variable itself, while left is what the caller
  // copies into the result.
  ScriptValue &slot = SymbolTable::At(SvHandleSlot(left)).value;
  SvCopyHandle(slot, right);
  SvCopyHandle(left, right);
}

} // namespace

void StoreHandleVariable(const ScriptValue &v, const ScriptValue &h) {
  if (IsHandleSlot(v))
    SvCopyHandle(SymbolTable::At(SvHandleSlot(v)).value, h);
}

// The order of the tests matters: data sets and handles are settled first, then texts, and only
// then may a variable change its type to suit the right side. The Make functions also update left,
// so the code after them sees its new kind.
void AssignValue(ScriptValue &left, ScriptValue &right) {
  if (left.kind == SvDataSetHandle && right.kind == SvDataSetHandle) {
    CopyDataSet(left, right, 0);
    return;
  }
  if (IsHandleSlot(left)) {
    if (!SvIsHandleKind(right.kind))
      Fail("Handles können andere Variablentypen nur mit Set() bzs. DS() zugewiesen werden!");
    StoreHandle(left, right);
    return;
  }
  if (SvIsTextKind(right.kind)) {
    SvRequireStringTarget(left);
    SymbolTable::MakeTextVariable(left, right);
    return;
  }
  if (SvIsVariableKind(left.kind)) {
    if (SvIsArrayKind(right.kind)) {
      if (left.kind != SvArrayVar)
        SymbolTable::MakeArrayVariable(left);
    } else if (SvIsHandleKind(right.kind)) {
      Fail("Handles können nicht in anderen Variablentypen gespeichert werden!");
    } else if (left.kind == SvTextVar) {
      SymbolTable::MakeScalarVariable(left);
    }
  }
  // Relies on the order of the kinds: number and element references come up to SvElementRef, and
  // what lies above needs an array as target or is refused.
  if (left.kind > SvElementRef) {
    if (!SvIsStaticArray(left)) {
      if (left.kind == SvTextVar)
        SymbolTable::MakeArrayVariable(left);
      else if (left.kind == SvTempArray)
        Fail("Die Zuweisung an temporäre Felder ist nicht sinnvoll!");
      else
        Fail("Die Zuweisung an Zahlenwerte ist nicht sinnvoll!");
    }
    Arry &target = *SvArrayPtr(left);
    if (SvIsScalarKind(right.kind)) {
      FillArray(target, SvNumberOf(right));
    } else if (SvIsHandleKind(right.kind)) {
      Fail("Handles können nicht in anderen Variablentypen gespeichert werden!");
    } else if (!SvIsArrayKind(right.kind)) {
      Fail("Numerischer Parameter erwartet!");
    } else {
      Arry &source = *SvArrayPtr(right);
      // Assigning an empty array empties the target and is no error.
      if (!source.Data() || source.Rank() == 0) {
        target.Clear();
      } else {
        // When the comparison gives 0 or 1, values are written into the existing block, so views
        // that share it see them. Other shapes get a new array. A target with data keeps its
        // element type, so an int array of 3 that receives 5 doubles becomes an int array of 5;
        // one without data becomes double.
        const int shape = target.Data() ? target.CompareShape(source) : -1;
        if (shape == 0 || shape == 1) {
          target.SetValues(source);
        } else if (left.kind == SvTempArray) {
          Fail("Die Feldformen sind nicht identisch!");
        } else {
          Arry copy(source, target.Type() == ArrDouble || target.Data() ? target.Type() : ArrDouble,
                    0);
          target.Swap(copy);
        }
      }
    }
    SvNotifyWrite(left, true);
    return;
  }
  // Scalar reference.
  if (SvIsHandleKind(right.kind))
    Fail("Handles können nicht in anderen Variablentypen gespeichert werden!");
  if (!SvIsScalarKind(right.kind) && !SvIsArrayKind(right.kind))
    Fail("Numerischer Parameter erwartet!");
  // There is no number pointer for an array, and then only an array of exactly one element may
  // stand in for a number.
  const double *d = SvNumberPtr(right);
  double value;
  if (d) {
    value = SvLoad(d);
  } else {
    const Arry *a = SvArrayPtr(right);
    if (!a || !a->Data() || a->Rank() == 0 || a->Count() != 1)
      Fail("Die Zuweisung eines Arrays an einen Skalar ist nicht sinnvoll!");
    value = SvNumberOf(right);
  }
  SvStore(SvGet<double *>(left), value);
  // Only an element reference points into an array whose owner must hear of the write; a plain
  // number variable needs no notice.
  if (left.kind == SvElementRef)
    SvNotifyWrite(left, false);
}

void AssignHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count != 2)
    Fail("Zu wenige Parameter!");
  AssignValue(args[0], args[1]);
  SvCopy(result, args[0]);
  SvRelease(args[1]);
}

void SetFunction(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  if (count < 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &left = args[0];
  ScriptValue &right = args[1];
  // A handle variable takes another handle or a window id. An id is accepted only if its window
  // kind lies between HandleDataView and HandleImage. Other targets are assigned as with =.
  if (IsHandleSlot(left)) {
    if (SvIsHandleKind(right.kind)) {
      StoreHandle(left, right);
    } else if (SvIsScalarKind(right.kind) || SvIsArrayKind(right.kind)) {
      const int32_t id = SvIntOf(right);
      const int16_t kind = WindowKindOf(id);
      if (kind < HandleDataView || kind > HandleImage)
        Fail("Kein gültiges Fenster-Id!");
      ScriptValue h{};
      SvMakeHandle(h, id, kind);
      StoreHandle(left, h);
    } else {
      Fail("Handles können andere Variablentypen nur mit Set() bzs. DS() zugewiesen werden!");
    }
    SvCopy(result, left);
    return;
  }
  AssignHandler(result, symbol, args, 2);
}

namespace {

// True when a holds a block of its own, whole and laid out as a new array of its shape: what a
// compact copy of it would be.
bool HoldsWholeBlockAlone(const Arry &a) {
  // Walks from the last dimension to the first and expects each stride to be the product of what
  // lies inside it. For doubles of shape 3 x 4 that is 8 for the last dimension and 4 * 8 = 32 for
  // the first; a gap, a step or a partial range fails the test.
  const ArryDim *d = a.Dims();
  if (!d || a.IsShared() || a.RecordCount() != a.Rank())
    return false;
  uint64_t stride = a.ElementSize();
  for (int r = a.RecordCount() - 1; r >= 0; --r) {
    if (d[r].start != 0 || d[r].step != 1 || d[r].count != d[r].fullLength ||
        d[r].collapse != 0 || d[r].stride != stride)
      return false;
    stride *= d[r].fullLength;
  }
  return true;
}

} // namespace

void AssignFunction(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 2)
    Fail("Zu wenige Parameter!");
  ScriptValue &left = args[0];
  // With three or more arguments the values after the first are joined into one vector of doubles.
  if (count >= 3) {
    if (!SvIsVariableKind(left.kind) && !SvIsArrayKind(left.kind))
      Fail("Vektor-Assign() ist nur für lokale Variablen möglich!");
    for (int32_t i = 1; i < count; ++i) {
      const ScriptValue &v = args[i];
      if (SvIsTextKind(v.kind) ||
          (SvIsArrayKind(v.kind) && SvArrayPtr(v) && SvArrayPtr(v)->Rank() != 1))
        Fail("Skalar oder eindimensionales Array erwartet!");
      if (v.kind == SvDataSetHandle || v.kind == SvMissing || SvIsHandleKind(v.kind))
        Fail("Diese Funktion benötigt ein Array als Parameter!");
    }
    // The limit keeps the byte size of the doubles within 31 bits. The vector is built aside
    // before left is touched, because the variable may be one of its own parts, as in ASSIGN(A, A,
    // 1).
    const int64_t n = SvVectorCount(args + 1, count - 1);
    if (n < 0 || n > INT32_MAX / 8)
      Fail("Zu viele Vektor-Elemente!");
    Arry vector(ArrDouble, static_cast<uint32_t>(n));
    if (n > 0)
      SvConcatenate(vector, args + 1, count - 1);
    if (left.kind != SvArrayVar && SvIsVariableKind(left.kind))
      SymbolTable::MakeArrayVariable(left);
    Arry &target = *SvArrayPtr(left);
    target.Clear();
    if (n > 0)
      target.CopyFrom(vector, Arry::CopyShare);
    SvNotifyWrite(left, false);
    SvCopy(result, left);
    return;
  }
  ScriptValue &right = args[1];
  if (left.kind == SvDataSetHandle) {
    if (right.kind != SvDataSetHandle)
      Fail("Datensatzindex erwartet");
    CopyDataSet(left, right, 2);
  } else if (SvIsVariableKind(left.kind) && SvIsScalarKind(right.kind)) {
    // Read before the variable is converted, since right may refer to that same variable.
    const double d = SvNumberOf(right);
    SymbolTable::MakeScalarVariable(left);
    SvStore(SvGet<double *>(left), d);
  } else if (SvIsVariableKind(left.kind) && SvIsTextKind(right.kind)) {
    SymbolTable::MakeTextVariable(left, right);
  } else {
    Arry &source = SvArrayOf(right);
    if (left.kind != SvArrayVar) {
      if (!SvIsVariableKind(left.kind))
        Fail("Variable nicht gefunden!");
      SymbolTable::MakeArrayVariable(left);
    }
    Arry &target = *SvArrayPtr(left);
    // After the swap the temporary holds the variable's former content, and SvRelease below
    // disposes of it.
    if (right.kind == SvTempArray && HoldsWholeBlockAlone(source)) {
      // The temporary goes away below: the variable takes its block instead of a copy.
      target.Swap(source);
    } else {
      // The copy first shares the source's block and is then given one of its own, so later writes
      // to the variable do not reach the source.
      Arry copy;
      copy.CopyFrom(source, Arry::CopyShare);
      copy.MakeUnique();
      target.Swap(copy);
    }
    SvNotifyWrite(left, false);
    SvRelease(right);
  }
  SvCopy(result, left);
}

// ---- index operator ----

void IndexHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  ScriptValue &x = args[0];
  if (SvIsTextKind(x.kind)) {
    // One index into the entries of a text list; a negative one counts from the end.
    if (count != 2 || !SvIsScalarKind(args[1].kind))
      Fail("Ungültiger String-Array Index!");
    NewStr s;
    SvTextOf(x, s);
    int64_t i = SvIntOf(args[1]);
    // With three entries, -1 becomes 2. An index that is still negative, or too large, yields no
    // entry and fails.
    if (i < 0)
      i += CountEntries(s.text);
    const char *entry = i >= 0 && i <= INT32_MAX ? s.GetEntry(static_cast<int>(i)) : nullptr;
    if (!entry)
      Fail("Ungültiger String-Array Index!");
    SvSetText(result, entry, 0);
    return;
  }
  if (!SvIsArrayKind(x.kind) || !SvArrayPtr(x))
    Fail("Diese Funktion benötigt ein Array als Parameter!");
  Arry &a = *SvArrayPtr(x);
  SvRequireData(a);
  // Fewer indexes than dimensions are allowed, and the remaining dimensions stay whole: A[1] on a
  // 3 x 4 array gives a row of 4.
  if (count - 1 > a.Rank())
    throw ArryError(2, &a, count - 1);
  int32_t idx[Arry::MaxRank];
  int n = 0;
  const int64_t missing = SvIntegerList(args + 1, count - 1, 0, idx, n, Arry::MaxRank);
  if (count == 1)
    n = 0;
  // INT32_MAX marks an index left out, which selects the whole dimension and must not be shifted.
  // Others count from the end when negative: -1 in a dimension of 10 becomes 9.
  for (int k = 0; k < n; ++k)
    if (idx[k] != INT32_MAX && idx[k] < 0)
      idx[k] += static_cast<int32_t>(a.DimSize(k));
  const bool isStatic = SvIsStaticArray(x);
  const bool whole = missing == 0 && n == a.Rank();
  const bool doubles = a.Type() == ArrDouble || a.Type() == ArrLongDouble;
  // The result is a reference to the element, so A[2] = 5 writes into the array. An element of an
  // array that is not static comes back as a plain number.
  if (whole && isStatic && doubles) {
    SvSetElementRef(result, x, idx);
    return;
  }
  if (whole && !isStatic) {
    SvSetNumber(result, SvElementAsDouble(a.ElementPtr(idx, n - 1), a.Type()));
    return;
  }
  Arry *view = &a;
  // A temporary can be cut down in place; any other array must keep its shape, so a new view
  // sharing its data is cut instead.
  if (x.kind != SvTempArray) {
    view = new Arry();
    view->CopyFrom(a, Arry::CopyShare);
  }
  try {
    if (whole) {
      // An element of a static array of another type: a one-element view keeps writes typed.
      for (int k = n - 1; k > 0; --k)
        view->FixIndex(idx[k], k);
      // The cast turns a negative index into a very large one, so a single comparison catches both
      // ends.
      if (static_cast<uint32_t>(idx[0]) >= view->DimSize(0))
        throw ArryError(1, view, idx[0]);
      view->SubRangeDim(idx[0], 1, 1, 0);
    } else {
      // Dimensions are fixed from the highest down, so removing one does not shift the numbers of
      // those still to come.
      for (int k = n - 1; k >= 0; --k)
        if (idx[k] != INT32_MAX)
          view->FixIndex(idx[k], k);
    }
  } catch (...) {
    // Only a view created here is deleted; a temporary still belongs to the context.
    if (view != &a)
      delete view;
    throw;
  }
  if (view == &a) {
    SvCopy(result, x);
    x = SvMakeNumber(0); // the temporary moved into the result
  } else {
    SvSetTempArray(result, view);
  }
}
