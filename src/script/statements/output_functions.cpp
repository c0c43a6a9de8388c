// PRINT, ?, PREC, ECHO, CLS, PAUSE, MSGBOX and FORMAT: output goes to the command window as
// requests; FORMAT builds text locally.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/float_specials.h"
#include "base/text/new_str.h"
#include "base/text/text_routines.h"
#include "base/text/value_format.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/session/script_session.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns script values into text and either sends it to the command window or returns it. PRINT and
// ? share PrintValue, which formats numbers, passes arrays on whole, describes handles and joins
// text lists. This precision, changed by PREC, applies to both and to FORMAT with a single number.
// FORMAT otherwise works through its format text in rounds: copy the literal part, parse one
// conversion, check its sizes, format one argument and append it within the text limit.
int32_t gPrecision = 6;

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

// The sign of gPrecision picks the notation: 6 gives "%.6lg" with six significant digits, -2 gives
// "%.2lf" with two decimals, and 0 gives plain "%lg".
std::string NumberFormat() {
  if (gPrecision == 0)
    return "%lg";
  char f[32];
  // The negation is done in 64 bits because the lowest 32-bit integer has no positive counterpart.
  if (gPrecision > 0)
    std::snprintf(f, sizeof f, "%%.%dlg", gPrecision);
  else
    std::snprintf(f, sizeof f, "%%.%lldlf", -static_cast<long long>(gPrecision));
  return f;
}

std::string FormatNumber(double d) {
  // In fixed notation the largest double alone takes 309 digits before the point.
  std::vector<char> out(400);
  FormatDouble(out.data(), out.size(), NumberFormat().c_str(), d);
  return out.data();
}

// Only the address is sent, without a length, so the text has to live until the request returns
// and ends at its first NUL.
void SendText(const std::string &text) {
  ScriptRequest r;
  r.kind = 28;
  r.first = reinterpret_cast<int64_t>(text.c_str());
  SendScriptRequest(r);
}

// Entries of a text list (a NewStr chain).
std::vector<std::string> Entries(const NewStr &list) {
  std::vector<std::string> out;
  if (!list.text)
    return out;
  for (int n = 0;; ++n) {
    const char *e = list.GetEntry(n);
    if (!e)
      break;
    out.emplace_back(e);
  }
  // Text that yields no entry counts as one entry, so it is still printed.
  if (out.empty())
    out.emplace_back(list.text);
  return out;
}

// The kinds are tested in turn: scalar, array, handle, then text; whatever is left over is an
// error.
void PrintValue(const ScriptValue &v, const ScriptValue *second) {
  if (SvIsScalarKind(v.kind)) {
    SendText(FormatNumber(SvNumberOf(v)));
    return;
  }
  if (SvIsArrayKind(v.kind)) {
    const Arry *a = SvArrayPtr(v);
    if (!a || !a->Data())
      Fail("Dieses Array ist nicht initialisiert!");
    // The two blanks at the end keep the printed elements apart. At precision 0 no format is sent,
    // and integer arrays go out unconverted.
    const std::string format = gPrecision != 0 ? NumberFormat() + "  " : std::string();
    // The number format reads doubles: integer elements are printed from a double copy.
    std::unique_ptr<Arry> doubles;
    const bool integers = a->Type() == ArrChar || a->Type() == ArrInt || a->Type() == ArrLong;
    if (gPrecision != 0 && integers) {
      // The copy is owned outside this block because the request below still points to it.
      doubles = std::make_unique<Arry>(*a, ArrDouble, 0);
      a = doubles.get();
    }
    ScriptRequest r;
    r.kind = 29;
    r.first = reinterpret_cast<int64_t>(a);
    r.second = gPrecision != 0 ? reinterpret_cast<int64_t>(format.c_str()) : 0;
    SendScriptRequest(r);
    return;
  }
  if (SvIsHandleKind(v.kind)) {
    NewStr text;
    DescribeHandle(v, text);
    SendText(text.text ? text.text : "");
    return;
  }
  if (!SvIsTextKind(v.kind))
    Fail("Daten dieses Typs können nicht angezeigt werden!");
  std::vector<std::string> separators{" /\n"};
  bool convert = true;
  // The second argument has two meanings: text supplies the separators, while a nonzero number
  // turns escape conversion off.
  if (second && SvIsTextKind(second->kind)) {
    NewStr s;
    SvTextOf(*second, s);
    separators = Entries(s);
  } else if (second) {
    double raw = 0;
    SvOptional(*second, raw);
    convert = raw == 0;
  }
  NewStr text;
  SvTextOf(v, text);
  const std::vector<std::string> entries = Entries(text);
  std::string joined;
  for (size_t i = 0; i < entries.size(); ++i) {
    joined += entries[i];
    // Separators are used in turn and start over when they run out: a, b, c with "," and ";"
    // become "a,b;c". None follows the last entry.
    if (i + 1 < entries.size())
      joined += separators[i % separators.size()];
  }
  SendText(convert ? ConvertOutputEscapes(joined) : joined);
}

void PrintHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const ScriptValue *second = count > 1 && args[1].kind != SvMissing ? &args[1] : nullptr;
  if (second && SvIsTextKind(second->kind) && !SvIsTextKind(args[0].kind))
    Fail("Diese Funktion benötigt einen skalaren Parameter!");
  PrintValue(args[0], second);
  // The printed value is also the result, so PRINT can stand inside a larger expression.
  SvCopy(result, args[0]);
}

void QueryHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  PrintValue(args[0], nullptr);
  SvCopy(result, args[0]);
}

void PrecHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  // The old precision is the result, so a script can restore it later. Without an argument nothing
  // changes and the call is a plain query.
  const int32_t before = gPrecision;
  SvOptional(args[0], gPrecision);
  SvSetNumber(result, before);
}

void EchoHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  // A missing argument is sent as -1; the code that comes back is the result.
  int32_t state = -1;
  SvOptional(args[0], state);
  ScriptRequest r;
  r.kind = 6;
  r.first = state;
  SendScriptRequest(r);
  SvSetNumber(result, r.code);
}

void ClsHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  SimpleScriptRequest(7);
  SvSetNumber(result, 0);
}

void PauseHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  ScriptRequest r;
  r.kind = 20;
  r.first = SvIntOf(args[0]);
  SendScriptRequest(r);
  SvSetNumber(result, 0);
}

void MsgBoxHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  NewStr text, caption;
  SvTextOf(args[0], text);
  if (args[1].kind != SvMissing)
    SvTextOf(args[1], caption);
  int32_t icon = 4, style = 0, cancel = 0, owner = 1;
  SvOptional(args[2], icon);
  SvOptional(args[3], style);
  SvOptional(args[4], cancel);
  SvOptional(args[5], owner);
  const std::string message = ConvertOutputEscapes(text.text ? text.text : "");
  ScriptRequest r;
  r.kind = 8;
  r.first = reinterpret_cast<int64_t>(message.c_str());
  r.second = reinterpret_cast<int64_t>(caption.text ? caption.text : "");
  // The mask keeps bits 0 to 3 and 8 to 11 of the style, and the icon goes in from bit 4 up: style
  // 1 with icon 4 gives 1 + 64 = 65.
  r.third = (style & 0xF0F) + icon * 16;
  // On the way in, code holds two switches, bit 1 for owner and bit 0 for cancel; after the
  // request it holds the answer.
  r.code = (owner != 0 ? 2 : 0) | (cancel != 0 ? 1 : 0);
  SendScriptRequest(r);
  SvSetNumber(result, r.code);
}

// Width and precision of a conversion ("%-12.3f"), each saturated just above the text limit.
struct SpecSizes {
  uint64_t width = 0;
  uint64_t precision = 0;
};

// Expects the percent sign at spec[0]. "%-12.3f" gives width 12 and precision 3; a part that is
// absent counts as 0. A leading zero is simply read as a digit of the width, so "%08x" gives 8.
SpecSizes SizesOf(const char *spec) {
  SpecSizes sizes;
  auto number = [](const char *&p) {
    uint64_t n = 0;
    // Capping at each digit keeps a very long digit string from wrapping round to a small number
    // that would pass the limit.
    for (; *p >= '0' && *p <= '9'; ++p)
      n = std::min(n * 10 + static_cast<uint64_t>(*p - '0'), kMaxTextLength + 1);
    return n;
  };
  const char *p = spec + 1;
  while (*p && std::strchr("+- #", *p))
    ++p;
  sizes.width = number(p);
  if (*p == '.')
    sizes.precision = number(++p);
  return sizes;
}

// One printf conversion of a single argument, sized exactly; a result beyond the text limit
// fails before its room is allocated.
template <class T> std::string PrintfPiece(const char *format, T value) {
  // The first call only measures. Its count leaves out the closing NUL, hence the extra byte that
  // is cut off again after the second call.
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n < 0)
    Fail("Maximale Stringlänge überschritten");
  SvRequireTextLength(static_cast<uint64_t>(n));
  std::string piece(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(piece.data(), piece.size(), format, value);
  piece.resize(static_cast<size_t>(n));
  return piece;
}

void AppendBounded(std::string &output, const char *text, size_t n) {
  // Checked before the append, so output does not grow past the limit first.
  SvRequireTextLength(uint64_t{output.size()} + n);
  output.append(text, n);
}

void FormatHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 1)
    Fail("Diese Funktion erwartet mindestens einen Format-String!");
  // A lone number is no format text; it is written with the precision set by PREC.
  if (count == 1 && SvIsScalarKind(args[0].kind)) {
    const std::string s = FormatNumber(SvNumberOf(args[0]));
    SvSetText(result, s.c_str(), static_cast<int64_t>(s.size()));
    return;
  }
  NewStr formatText;
  SvTextOf(args[0], formatText);
  const char *in = formatText.text ? formatText.text : "";
  std::string output;
  int next = 1;
  std::vector<char> literal(std::strlen(in) + 2);
  for (;;) {
    char *out = literal.data();
    // This call moves both pointers: out marks the end of the literal text, and in ends up at the
    // next conversion. False means that the format is used up.
    const bool conversion = CopyFormatText(out, in);
    AppendBounded(output, literal.data(), static_cast<size_t>(out - literal.data()));
    if (!conversion)
      break;
    char spec[kFormatSpecRoom];
    const char exponentMode = ParseFormatSpec(spec, in, true); // a caret's letter, else 0
    // args[0] is the format, so values start at 1. Too few are an error, while surplus ones are
    // ignored.
    if (next >= count)
      Fail("Weiterer Parameter erwartet!");
    // Widths and precisions are sizes the script asks for: bounded before anything is sized.
    const SpecSizes sizes = SizesOf(spec);
    SvRequireTextLength(sizes.width);
    SvRequireTextLength(sizes.precision);
    const ScriptValue &v = args[next++];
    // After parsing, in still stands on the conversion letter, which is why it is stepped over
    // only at the end of the round. A format that breaks off here yields NUL and ends in the
    // default case.
    const char letter = *in;
    std::string piece;
    switch (letter) {
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'p':
    case 'P':
    case ']': {
      // The number formatter keeps one printf result within its own room.
      char text[4096];
      const char *end = FormatValue(text, sizeof text, spec, SvNumberOf(v), exponentMode);
      piece.assign(text, static_cast<size_t>(end - text));
      break;
    }
    case 'i':
    case 'x':
    case 'X':
    case 'I': {
      std::string f(spec);
      if (letter == 'I' && !f.empty())
        f.back() = 'i';
      // The value is cut to a 32-bit integer because these conversions read an int; passing the
      // double itself would be undefined.
      piece = PrintfPiece(f.c_str(), TruncToInt32(SvNumberOf(v)));
      break;
    }
    case 's': {
      NewStr s;
      SvTextOf(v, s);
      piece = PrintfPiece(spec, static_cast<const char *>(s.text ? s.text : ""));
      break;
    }
    default:
      Fail("Ungültiges Format-Zeichen!");
    }
    AppendBounded(output, piece.data(), piece.size());
    if (*in)
      ++in;
  }
  SvSetText(result, output.c_str(), static_cast<int64_t>(output.size()));
}

} // namespace

void RegisterOutputFunctions() {
  SymbolTable::SetHandler("PRINT", PrintHandler);
  SymbolTable::SetHandler("PREC", PrecHandler);
  SymbolTable::SetHandler("ECHO", EchoHandler);
  SymbolTable::SetHandler("PAUSE", PauseHandler);
  SymbolTable::SetHandler("MSGBOX", MsgBoxHandler);
  SymbolTable::SetHandler("FORMAT", FormatHandler);
  // These two names are looked up first, and a name the symbol table does not have is skipped.
  for (const char *name : {"CLS", "?"}) {
    const int32_t i = SymbolTable::IndexOf(name);
    if (i > 0)
      SymbolTable::At(i).handler = name[0] == '?' ? QueryHandler : ClsHandler;
  }
}
