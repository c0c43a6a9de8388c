/*
 * Keeps the interpreter's symbols in one fixed array, split by marker entries into sections for
 * operators, constants with keywords, user variables and built-ins. The first access through
 * TheTable builds it, and the built-in families then replace placeholder handlers by way of
 * SetHandler. Afterwards symbols are addressed by index, which name searches deliver. User
 * variables live in fixed slots where an empty name marks a free one, and the count field of the
 * kUis marker holds the highest slot in use. Adding or clearing variables and restoring a saved
 * slice bump the generation.
 */
#include "script/symbol_table.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_eval.h"
#include "script/script_operators.h"
#include "script/script_values.h"
#include "script/builtins/builtin_families.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace symtab;

struct OperatorRow {
  const char *name;
  int32_t priority;
  ScriptHandler handler;
};

// A row's position fixes its index, kOps + 1 + row, so a new row shifts those after it and also
// needs the 30 changed here and in the constructor's loop. The priority ends up in the entry's
// count field: ** has 16, * has 15, + has 14 and = has 4.
const OperatorRow kOperators[30] = {
    {"+", 14, OpPlus},          {"-", 14, OpMinus},       {"*", 15, OpTimes},
    {"/", 15, OpDivide},        {",", 3, CommaHandler},   {"(", 18, nullptr},
    {"[", 18, IndexHandler},    {"==", 11, OpEqual},      {"!=", 11, OpNotEqual},
    {"<", 12, OpLess},          {">", 12, OpGreater},     {"<=", 12, OpLessEqual},
    {">=", 12, OpGreaterEqual}, {"||", 6, OpOr},          {"|", 8, OpBitOr},
    {"^", 9, OpBitXor},         {"&&", 7, OpAnd},         {"&", 10, OpBitAnd},
    {"%", 15, OpRemainderOp},   {"**", 16, OpPower},      {"~", 17, OpComplement},
    {"!", 17, OpNot},           {"]", 3, nullptr},        {"?", 5, nullptr},
    {")", 3, nullptr},          {"=", 4, AssignHandler},  {"+=", 4, OpPlusAssign},
    {"-=", 4, OpMinusAssign},   {"*=", 4, OpTimesAssign}, {"/=", 4, OpDivideAssign},
};

struct ConstantRow {
  const char *name;
  double value;
};

// fCs and Kcd are kept under their upper-case spelling, the only one a script can write.
const ConstantRow kConstants[20] = {
    {"PI", 3.141592653589793},
    {"E", 2.718281828459045},
    {"G", 6.6743e-11},
    {"EPS0", 8.85418781762e-12},
    {"MUE0", 1.2566370614359173e-06},
    {"C", 299792458.0},
    {"H", 6.62607015e-34},
    {"K", 1.380649e-23},
    {"FCS", 9192631770.0},
    {"KCD", 683.0},
    {"RK", 25812.80745},
    {"NA", 6.02214076e23},
    {"R", 8.314462618},
    {"VM", 0.02241396954},
    {"NL", 2.686780111e+25},
    {"Q", 1.602176634e-19},
    {"ME", 9.1093837015e-31},
    {"MP", 1.67262192369e-27},
    {"MN", 1.67492749804e-27},
    {"AMU", 1.6605390666e-27},
};

// Keywords share the section of the constants and follow them directly, from kScs + 21 on.
// SetHandler searches the built-in section only, so it cannot give them a handler.
const char *const kKeywords[9] = {"EXIT",     "QUIT", "CLRVARS", "CLRHNDLS", "BREAK",
                                  "CONTINUE", "ELSE", "DO",      "CLS"};

// The 266 built-ins: name count/flags.
const char kBuiltins[] =
    "IF 1/1, ELSIF 1/1, WHILE 1/1, FOREACH -2/2, FORRGB16 4/2, FORRGBA16 4/2, FORRGB 4/2, "
    "FORRGBA 4/2, GETVERSION 1/1, EXP 1/3, LN 1/3, LOG 1/3, LOGN 2/1, POW 2/1, MOD 2/1, SQR 1/3, "
    "SQRT 1/3, SIN 1/3, COS 1/3, TAN 1/3, SINH 1/3, COSH 1/3, TANH 1/3, ASIN 1/3, ACOS 1/3, "
    "ATAN 1/3, ATAN2 2/1, ERF 1/3, ERFC 1/3, ABS 2/3, MAG 2/1, ARG 2/1, SIGNUM 1/3, FIX 1/3, "
    "CEIL 1/3, FLOOR 1/3, BIT -2/1, MIN 2/1, MAX 2/1, ARRMIN -2/1, ARRMAX -2/1, ARRSUM -2/1, "
    "ARRMEAN -2/1, ARRPROD -2/1, CSUM 1/3, CPROD 1/3, CMIN 1/3, CMAX 1/3, COMPARE 4/1, RGB 4/1, "
    "RED 1/1, GREEN 1/1, BLUE 1/1, ALPHA 1/1, COLOR 2/1, XRGB 2/3, COLOR16 2/1, XRGB16 2/3, "
    "RGB16 4/1, RED16 1/1, GREEN16 1/1, BLUE16 1/1, ALPHA16 1/1, GREY 1/1, GREY16 1/1, JOIN 5/3, "
    "RFFT 3/1, IRFFT 3/1, IFFT -2/1, FFT -2/1, FITPOLY -2/1, POLY -2/1, INTPOLY 1/3, "
    "DIFFPOLY 1/3, DIFF 4/2, INT 4/2, SHRINK 3/2, PRINT 2/3, PREC 1/1, ASSIGN -2/3, "
    "EXCHANGE 2/1, TRANS 1/3, FILL 4/3, SLICE 3/3, XSECT 3/3, UNSLICE 1/2, UNSECT 1/2, SUB 6/3, "
    "UNSUB 2/2, ISSUB 2/2, DIM -2/3, REDIM -2/3, REFER -2/2, REFTO -2/1, VECTOR -2/1, "
    "MATRIX -2/1, LAMINATE 2/3, CATENATE 2/3, ROTATE 3/3, DIMS 1/3, SHAPE 1/3, INDEX 3/3, "
    "TRUEIDX 2/3, VALIDIDX 2/3, INDICES 2/3, IDXIPOL 2/1, LOOKUP 2/1, LOOKUPIPOL 2/1, "
    "LOOKUPXPOL 2/1, IPOL 3/1, IPOL2D 3/3, XPOL 3/1, SORTED 2/1, SORT -2/2, SORTREV -2/2, "
    "SORTBYINDEX 3/2, SORTIDX 2/1, REV 2/3, MEDIAN 5/3, MEAN 5/3, FILTER 3/3, FILTERWEIGHTS 2/2, "
    "MAP 3/3, REPLACE 5/3, CUT 2/2, HAS 2/2, EXEC 4/1, TOOLBUTTON 4/1, VAR 0/4, ISDEF 0/4, "
    "UNDEF 0/4, GETTYPE 1/2, GETERROR 0/1, HANDLE 0/6, SET 2/2, ISVALID 1/3, SETCMNT 2/2, "
    "GETCMNT 1/2, GETINFO 3/2, FIND 3/3, SHOW 3/2, CLOSE 1/2, GETTITLE 1/2, SETTITLE 2/2, "
    "SHOWTOOLTIP 3/2, SETPOS 3/2, SETSIZE 3/2, SETCOLOR 3/2, SETCOLOR16 4/2, DS 1/1, CREATE 2/3, "
    "REMOVE -2/2, MOVETO 3/2, SETACTIVE 1/2, GETACTIVE 1/2, ARRAY 2/2, X 1/3, Y 1/3, Z 1/3, "
    "EXCHXY 1/3, DISTRIB 5/3, DISTRIB2D 7/3, HISTOGRAM 5/3, HISTOGRAM2D 7/3, MAKELINE 1/3, "
    "MAKEGRID 2/3, RASTERIZE 5/3, TRIANGULATE 5/3, VIEW -2/3, ADD -2/2, OPEN 4/2, OPENBIN -2/2, "
    "OPENTXT -2/2, OPENXLS -2/2, OPENIMG 4/2, SAVE 3/2, SAVEAS 4/2, SAVETXT 8/2, SAVEXLS 4/2, "
    "SAVEIMG 5/2, SETDIRTY 2/2, ISDIRTY 1/2, GETFILENAME 2/2, SETFILENAME 2/2, SELECT 4/2, "
    "GETSEL 2/2, ADDTOPLOT 4/2, SETAXIS 7/2, SETAXISTEXT 3/2, SETCURVESTYLE 5/2, SETSYMBOL 3/2, "
    "SETCURVECOLOR 6/2, SETCOLORCODING 7/2, SETCOLORREF 7/2, SETSTYLES 2/2, SETLEGEND 2/2, "
    "PLOT 1/1, ADDDIAG 3/2, ADDCURVE 6/2, SETDIAGTEXT 3/2, SETDIAGLAYOUT 7/2, GETDATA 3/2, "
    "SETDATA 4/2, FIT 1/1, SETWEIGHT 2/2, GETSIM 2/2, SETSIM 4/2, CALCSIM 2/2, GETMODEL 1/2, "
    "SETMODEL 3/2, GETNAME 1/2, GETEQUATION 1/2, GETPARAM 2/2, SETPARAM 4/2, GETPARNAME 2/2, "
    "GETPARSTR 2/2, SETPARFMT 2/2, GETPARCOUNT 1/2, SETITERCOUNT 2/2, ITERATE 4/2, "
    "GETCHISQR 1/2, UNDO 1/2, OPTICS 1/1, IMAGE 1/3, SETGRADATION 4/2, FINDSTARS 12/2, "
    "ADDSTARS 7/2, MATCHSTARS 5/3, MAPIMAGE 4/1, SETRANGE 7/2, ECHO 1/1, OPENDLG 4/3, "
    "SAVEDLG 3/3, PAUSE 1/1, MSGBOX 6/1, INPUT -2/1, EVAL 1/1, VALUE 1/1, SCAN -2/1, "
    "FORMAT -2/1, LEFT 2/1, RIGHT 2/1, MID 3/1, SECTION 5/1, LEN 1/3, TRIM 1/3, RTRIM 1/3, "
    "LTRIM 1/3, INSTR 3/1, SUBST 3/3, CHR 1/1, CNVESC 1/3, CODE 1/1, SELECTFILES -2/1, "
    "SELECTEDFILE 1/1, SELECTEDCOUNT 0/1, FILENAME 3/1, GETFILEINFO 2/1, DELETE 2/1, "
    "SETEVENTLINK 5/1, GETEVENTINFO 1/1, COPY 2/3, PASTE 1/3, DATE 3/1, TIME 3/1, CLOCK 1/1";

// Built-ins that neither change state nor reach outside the interpreter: the only ones a
// pure run (an expression read from a file) may call.
const char kSideEffectFree[] =
    " GETVERSION EXP LN LOG LOGN POW MOD SQR SQRT SIN COS TAN SINH COSH TANH ASIN ACOS ATAN "
    "ATAN2 ERF ERFC ABS MAG ARG SIGNUM FIX CEIL FLOOR BIT MIN MAX ARRMIN ARRMAX ARRSUM ARRMEAN "
    "ARRPROD CSUM CPROD CMIN CMAX COMPARE RGB RED GREEN BLUE ALPHA COLOR XRGB COLOR16 XRGB16 "
    "RGB16 RED16 GREEN16 BLUE16 ALPHA16 GREY GREY16 JOIN RFFT IRFFT IFFT FFT FITPOLY POLY "
    "INTPOLY DIFFPOLY DIFF INT SHRINK TRANS SLICE XSECT SUB ISSUB VECTOR MATRIX LAMINATE "
    "CATENATE ROTATE DIMS SHAPE INDEX TRUEIDX VALIDIDX INDICES IDXIPOL LOOKUP LOOKUPIPOL "
    "LOOKUPXPOL IPOL IPOL2D XPOL SORTED SORTIDX REV MEDIAN MEAN FILTER FILTERWEIGHTS MAP CUT "
    "HAS GETTYPE X Y Z VALUE FORMAT LEFT RIGHT MID SECTION LEN TRIM RTRIM LTRIM INSTR SUBST CHR "
    "CNVESC CODE DATE TIME CLOCK ";

// The pure flags run parallel to entries: pure[i] says whether a pure run may use entries[i].
struct Table {
  SymbolEntry entries[kEntries];
  std::vector<unsigned char> pure;
  Table();
};

// Clearing the field first leaves a zero behind the copied characters. Longer names are cut to 15
// here without notice, which is why FindOrAddVariable checks the length before it calls this.
void SetName(SymbolEntry &e, const char *name) {
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, name, strnlen(name, 15));
}

// The symbol may arrive negated, so its absolute value is the index.
void ConstantReader(ScriptValue &result, int32_t symbol, ScriptValue *, int32_t) {
  SvCopy(result, SymbolTable::At(symbol < 0 ? -symbol : symbol).value);
}

void NothingHandler(ScriptValue &, int32_t, ScriptValue *, int32_t) {}

// Takes the array as a parameter because the constructor needs it while TheTable is still building
// the table and cannot hand it out. A miss gives 0, the index of a reserved entry.
int32_t Find(const SymbolEntry *entries, const char *name) {
  for (int32_t i = 0; i < kEntries; ++i)
    if (std::strcmp(entries[i].name, name) == 0)
      return i;
  return 0;
}

// Fills the sections in turn and derives the pure flags last, since these are found by comparing
// entry names that must already be in place.
Table::Table() : pure(kEntries, 0) {
  std::memset(entries, 0, sizeof entries);
  for (auto &e : entries) {
    e.value.kind = SvNumber;
  }
  for (int i = 0; i < 4; ++i)
    SetName(entries[i], "$$$$");
  entries[0].handler = NothingHandler;
  entries[kColumnReader].handler = ColumnReader;
  entries[kNegate].handler = OpNegate;
  entries[kNegate].count = 1;
  entries[kNegate].value.kind = NotationCall;
  const char *markers[] = {"ops", "ope", "scs", "sce", "uis", "uie", "ufs", "ufe", "sfs", "sfe"};
  const int32_t at[] = {kOps, kOpe, kScs, kSce, kUis, kUie, kUfs, kUfe, kSfs, kSfe};
  // Markers bound the sections, and searches run strictly between two of them, so a marker is not
  // found as a symbol there. Their lower-case names also differ from the upper-case ones scripts
  // write.
  for (int i = 0; i < 10; ++i) {
    SetName(entries[at[i]], markers[i]);
    entries[at[i]].value.kind = SvNumberRef;
  }
  SetName(entries[kEntries - 1], "end");
  for (int i = 0; i < 30; ++i) {
    SymbolEntry &e = entries[kOps + 1 + i];
    SetName(e, kOperators[i].name);
    // The count field has several uses: the priority for an operator, the number from the list for
    // a built-in, and the highest used slot for the kUis marker.
    e.count = kOperators[i].priority;
    e.handler = kOperators[i].handler;
  }
  for (int i = 0; i < 20; ++i) {
    SymbolEntry &e = entries[kScs + 1 + i];
    SetName(e, kConstants[i].name);
    e.value = SvMakeNumber(kConstants[i].value);
    e.handler = ConstantReader;
  }
  for (int i = 0; i < 9; ++i) {
    SymbolEntry &e = entries[kScs + 21 + i];
    SetName(e, kKeywords[i]);
    e.handler = UnavailableHandler;
  }
  SetName(entries[kThis], "THIS");
  // THIS starts as an undefined handle and becomes a real one only through SetThis.
  entries[kThis].value = ScriptValue{};
  entries[kThis].value.kind = SvUndefHandle;
  entries[kThis].handler = VariableReader;
  for (int i = 0; i < 10; ++i) {
    SymbolEntry &e = entries[kV0 + i];
    char name[4] = {'V', static_cast<char>('0' + i), 0, 0};
    SetName(e, name);
    e.value = ScriptValue{};
    e.value.kind = SvNumberRef;
    e.handler = VariableReader;
  }
  // These six slots get no name, so FindSlotOfValue passes over them; their count runs from 1000
  // to 1005.
  for (int i = 0; i < 6; ++i) {
    SymbolEntry &e = entries[kFirstColumnSlot + i];
    e.count = 1000 + i;
    e.value = ScriptValue{};
    e.value.kind = SvForeignArray;
    e.handler = ConstantReader;
  }
  // The slots stay nameless, which is how FindOrAddVariable recognises a free one.
  for (int i = kUis + 1; i < kUie; ++i) {
    entries[i].value = ScriptValue{};
    entries[i].value.kind = SvNumberRef;
    entries[i].handler = VariableReader;
  }
  // Built-ins from the list.
  int32_t index = kSfs + 1;
  const char *p = kBuiltins;
  // Parsing ends at the first item that does not fit the pattern or when the section is full, so a
  // malformed item would silently drop all built-ins after it. For "IF 1/1, ELSIF 1/1" the first
  // pass sets used to 6, and the inner loop then skips the comma and the space.
  while (*p && index < kSfe) {
    char name[32];
    int count = 0, flags = 0, used = 0;
    if (std::sscanf(p, " %31[A-Z0-9] %d/%d%n", name, &count, &flags, &used) != 3)
      break;
    SymbolEntry &e = entries[index++];
    SetName(e, name);
    e.count = count;
    // A built-in has no value of its own, so the kind field carries its flags instead, and a
    // negative count such as that of FOREACH is stored with its sign.
    e.value.kind = static_cast<int16_t>(flags);
    e.handler = UnavailableHandler;
    p += used;
    while (*p == ',' || *p == ' ')
      ++p;
  }
  // These two get their handlers here, directly in the array. IsWriting recognises both by these
  // very functions, so giving either another handler would make it count as not writing.
  entries[Find(entries, "ASSIGN")].handler = AssignFunction;
  entries[Find(entries, "SET")].handler = SetFunction;
  // Pure entries: operators other than the assigning ones and `?`, the constants, the
  // variable readers and the listed built-ins.
  for (int i = 0; i <= kOpe; ++i)
    pure[i] = 1;
  // The loop before marked everything up to kOpe, so the assigning operators and ? have to be
  // taken out again; the comma stays pure.
  for (const char *op : {"=", "+=", "-=", "*=", "/=", "?"})
    for (int i = kOps + 1; i < kOpe; ++i)
      if (std::strcmp(entries[i].name, op) == 0)
        pure[i] = 0;
  // Stops at kScs + 20, just short of the keywords, which start at kScs + 21.
  for (int i = kScs + 1; i <= kScs + 20; ++i)
    pure[i] = 1;
  for (int i = kThis; i < kSce; ++i)
    pure[i] = 1;
  for (int i = kUis + 1; i < kUie; ++i)
    pure[i] = 1;
  for (int i = kSfs + 1; i < kSfe; ++i) {
    // The spaces on both sides force a whole-word match: without them SET-like fragments would
    // pass, as RED does inside RED16. The list therefore has to begin and end with a space. A
    // nameless entry gives two spaces in a row, which the list does not contain.
    std::string key = std::string(" ") + entries[i].name + " ";
    if (std::strstr(kSideEffectFree, key.c_str()))
      pure[i] = 1;
  }
}

Table *gTable = nullptr; // set once the table exists: every variable access asks for it

// While the families register, gTable is still null and SetHandler comes back through here. The
// flag is therefore set before the call, or registration would start over without end; gTable is
// set only once all of it is done.
Table &TheTable() {
  if (gTable)
    return *gTable;
  static Table table;
  // The families install their handlers through SetHandler, which reaches the table again.
  static bool families = false;
  if (!families) {
    families = true;
    RegisterBuiltinFamilies();
  }
  gTable = &table;
  return table;
}

} // namespace

// Empties a slot before it is overwritten. While a script context exists, arrays and texts are
// handed to its Bury and the slot is reset to a number, so the slot no longer refers to them; in
// all other cases the storage is released at once. Callers then set kind and payload themselves.
void ReleaseSlot(ScriptValue &slot) {
  ScriptContext *c = CurrentScriptContext();
  if (c && (slot.kind == SvArrayVar || slot.kind == SvTextVar)) {
    if (slot.kind == SvArrayVar) {
      if (Arry *a = SvArrayPtr(slot))
        c->Bury(a);
    } else if (char *t = SvGet<char *>(slot)) {
      c->Bury(t);
    }
    slot.Reset(SvNumberRef);
    return;
  }
  slot.ReleaseStorage();
}

// Placeholder for keywords and for built-ins that have no handler yet: a call ends in a readable
// error and not in a jump through a null pointer.
void UnavailableHandler(ScriptValue &, int32_t, ScriptValue *, int32_t) {
  throw AnyError("Dieser Befehl ist im aktuellen Kontext nicht verfügbar!");
}

SymbolEntry *SymbolTable::MakeEntries() {
  SymbolEntry *e = TheTable().entries;
  entries_ = e;
  return e;
}

// Accepts a negated index, and answers false for one beyond the table.
bool SymbolTable::IsSideEffectFree(int32_t index) {
  if (index < 0)
    index = -index;
  return index < kEntries && TheTable().pure[index] != 0;
}

// Goes by the handler and not by the name, so the operators and the functions ASSIGN and SET are
// covered by one test. A new assigning handler has to be added here and, if it is an operator, to
// the list of impure ones in the constructor.
bool SymbolTable::IsWriting(int32_t index) {
  if (index < 0)
    index = -index;
  const ScriptHandler h = At(index).handler;
  return h == AssignHandler || h == OpPlusAssign || h == OpMinusAssign || h == OpTimesAssign ||
         h == OpDivideAssign || h == AssignFunction || h == SetFunction;
}

// Both bounds are exclusive. Since 0 is never a hit after a marker, it can stand for not found;
// comparing the first character spares most strcmp calls.
int32_t SymbolTable::Find(const char *name, int32_t afterMarker, int32_t beforeMarker) {
  SymbolEntry *e = Entries();
  for (int32_t i = afterMarker + 1; i < beforeMarker; ++i)
    if (e[i].name[0] == name[0] && std::strcmp(e[i].name, name) == 0)
      return i;
  return 0;
}

// Searches the whole table, markers and operators included, and returns the first hit. If a
// variable and a built-in shared a name, the one at the lower index would win.
int32_t SymbolTable::IndexOf(const char *name) {
  for (int32_t i = 0; i < kEntries; ++i)
    if (std::strcmp(At(i).name, name) == 0)
      return i;
  return 0;
}

// Replaces whatever handler the built-in had, so the last registration counts. A misspelt name
// changes nothing, and the intended built-in keeps its placeholder.
bool SymbolTable::SetHandler(const char *name, ScriptHandler handler) {
  const int32_t i = Find(name, kSfs, kSfe);
  if (i <= 0)
    return false;
  At(i).handler = handler;
  return true;
}

// Returns the index of an existing variable without touching its value or applying kind. A new one
// takes the lowest free slot; the result is -1 if its name exceeds 15 characters and 0 if no slot
// is free, so callers must test for both.
int32_t SymbolTable::FindOrAddVariable(const char *name, int16_t kind) {
  SymbolEntry *e = Entries();
  int32_t &used = e[kUis].count;
  for (int32_t i = kUis + 1; i <= kUis + used; ++i)
    if (std::strcmp(e[i].name, name) == 0)
      return i;
  for (int32_t i = kUis + 1; i < kUie; ++i) {
    if (e[i].name[0])
      continue;
    if (std::strlen(name) > 15)
      return -1;
    SetName(e[i], name);
    SvRelease(e[i].value);
    e[i].value.Reset(kind);
    std::memset(e[i].value.payload, 0, sizeof e[i].value.payload);
    // The count is a high-water mark, not a number of variables: with slots 1 and 3 taken it is 3,
    // and filling slot 2 leaves it at 3.
    if (i - kUis > used)
      used = i - kUis;
    BumpGeneration();
    return i;
  }
  return 0;
}

// Indexes outside the variable section are ignored, so constants and built-ins cannot be cleared
// this way.
void SymbolTable::ClearVariable(int32_t index) {
  SymbolEntry *e = Entries();
  if (index <= kUis || index >= kUie)
    return;
  ReleaseSlot(e[index].value);
  std::memset(e[index].name, 0, sizeof e[index].name);
  e[index].value = SvMakeNumber(0);
  e[index].value.kind = SvNumberRef;
  int32_t &used = e[kUis].count;
  // Clearing the topmost variable lowers the mark past any free slots below it: with 1, 2, 3 and 5
  // in use, clearing 5 takes it from 5 to 3.
  if (index - kUis == used)
    while (used > 0 && !e[kUis + used].name[0])
      --used;
  BumpGeneration();
}

// Mode 1 clears all but handles, mode 2 only handles, and mode 3 empties every slot, including
// those above the mark.
void SymbolTable::ClearVariables(int mode) {
  SymbolEntry *e = Entries();
  if ((mode & 3) == 3) {
    for (int32_t i = kUis + 1; i < kUie; ++i) {
      ReleaseSlot(e[i].value);
      std::memset(e[i].name, 0, sizeof e[i].name);
      e[i].value = ScriptValue{};
      e[i].value.kind = SvNumberRef;
    }
    e[kUis].count = 0;
    BumpGeneration();
    return;
  }
  // The limit is read anew on each pass because ClearVariable may lower it; slots above the
  // lowered limit are nameless, so none is missed.
  for (int32_t i = kUis + 1; i <= kUis + e[kUis].count; ++i) {
    if (!e[i].name[0])
      continue;
    const bool handle = SvIsHandleKind(e[i].value.kind);
    if ((mode == 1 && !handle) || (mode == 2 && handle))
      ClearVariable(i);
  }
}

void SymbolTable::ClearAll() {
  ClearVariables(3);
  SymbolEntry *e = Entries();
  // Constants keep their names and numbers; only entries of this section that hold an array or a
  // text go back to an empty number.
  for (int32_t i = kScs + 1; i < kSce; ++i) {
    if (e[i].value.kind == SvArrayVar || e[i].value.kind == SvTextVar) {
      ReleaseSlot(e[i].value);
      e[i].value = ScriptValue{};
      e[i].value.kind = SvNumberRef;
    }
  }
}

void SymbolTable::ClearSection(int32_t marker, int32_t end) {
  SymbolEntry *e = Entries();
  for (int32_t i = marker + 1; i < end; ++i) {
    std::memset(e[i].name, 0, sizeof e[i].name);
    e[i].value = ScriptValue{};
    e[i].value.kind = SvNumberRef;
  }
  e[marker].count = 0;
  BumpGeneration();
}

// Finds the variable behind a value by address, not by name or content. A number reference must
// point at the slot's own payload, while an array or text must be the same block the slot holds,
// so an equal copy does not match. User variables are searched from the highest slot down, then
// the constant section.
ScriptValue *SymbolTable::FindSlotOfValue(const ScriptValue &v) {
  SymbolEntry *e = Entries();
  auto matches = [&](ScriptValue &slot) {
    switch (v.kind) {
    case SvNumberRef:
      return slot.kind == SvNumberRef &&
             SvGet<const void *>(v) == static_cast<const void *>(slot.payload);
    case SvArrayVar:
    case SvTempArray:
    case SvForeignArray:
      return slot.kind == SvArrayVar && SvGet<void *>(slot) == SvGet<void *>(v);
    case SvTextVar:
      return slot.kind == SvTextVar && SvGet<void *>(slot) == SvGet<void *>(v);
    default:
      return false;
    }
  };
  for (int32_t i = kUis + e[kUis].count; i > kUis; --i)
    if (e[i].name[0] && matches(e[i].value))
      return &e[i].value;
  for (int32_t i = kScs + 1; i < kSce; ++i)
    if (e[i].name[0] && matches(e[i].value))
      return &e[i].value;
  return nullptr;
}

namespace {
ScriptValue &SlotOrThrow(const ScriptValue &v) {
  ScriptValue *slot = SymbolTable::FindSlotOfValue(v);
  if (!slot)
    throw ScriptTextError("Variable nicht gefunden!");
  return *slot;
}
// Builds the form of reference that FindSlotOfValue can trace back: a pointer to the slot's
// payload.
ScriptValue ReferenceTo(ScriptValue &slot) {
  ScriptValue r{};
  r.kind = SvNumberRef;
  SvPut<double *>(r, reinterpret_cast<double *>(slot.payload));
  return r;
}
} // namespace

// A variable that already is an array keeps it, contents included. The slot has to be found before
// v is released, because the search relies on the pointer in v.
void SymbolTable::MakeArrayVariable(ScriptValue &v) {
  ScriptValue &slot = SlotOrThrow(v);
  if (slot.kind != SvArrayVar) {
    ReleaseSlot(slot);
    slot.kind = SvArrayVar;
    SvPut<Arry *>(slot, new Arry());
  }
  SvRelease(v);
  v = slot;
}

void SymbolTable::MakeScalarVariable(ScriptValue &v) {
  ScriptValue &slot = SlotOrThrow(v);
  ReleaseSlot(slot);
  slot.kind = SvNumberRef;
  // All-zero bytes make the number 0, and v then becomes a reference to the slot, so writes
  // through it reach the variable.
  std::memset(slot.payload, 0, sizeof slot.payload);
  SvRelease(v);
  v = ReferenceTo(slot);
}

void SymbolTable::MakeTextVariable(ScriptValue &v, const ScriptValue &text) {
  NewStr s;
  SvTextOf(text, s);
  MakeTextVariable(v, s);
}

void SymbolTable::MakeTextVariable(ScriptValue &v, NewStr &text) {
  ScriptValue &slot = SlotOrThrow(v);
  // The block is secured before the slot is emptied. Detach takes it out of the caller's string,
  // and a null text is replaced by a new block so that the slot does not get a null pointer.
  char *block = text.text ? text.Detach() : NewStr::AllocBlock(1);
  ReleaseSlot(slot);
  slot.kind = SvTextVar;
  SvPut<char *>(slot, block);
  SvRelease(v);
  v = slot;
}

void SymbolTable::SetThis(int32_t windowId) {
  ScriptValue &t = At(kThis).value;
  t = ScriptValue{};
  SvMakeHandle(t, windowId, HandleDataView);
}

struct SymbolTable::Slice {
  int32_t first = 0;
  std::vector<SymbolEntry> records;
};

// Both ends are included: first 10 and last 12 save three entries. The caller owns the slice until
// RestoreSlice deletes it.
SymbolTable::Slice *SymbolTable::SaveSlice(int32_t first, int32_t last) {
  auto *s = new Slice;
  s->first = first;
  s->records.assign(Entries() + first, Entries() + last + 1);
  return s;
}

void SymbolTable::RestoreSlice(Slice *slice) {
  if (!slice)
    return;
  // Clearing has to come before the copy, or it would wipe the restored entries. It also sets the
  // count of kUis to 0, so a slice of variables must include that marker to bring the high-water
  // mark back.
  ClearVariables(3);
  std::memcpy(static_cast<void *>(Entries() + slice->first), slice->records.data(),
              slice->records.size() * sizeof(SymbolEntry));
  delete slice;
  BumpGeneration();
}
