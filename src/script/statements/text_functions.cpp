// Text functions: lengths, substrings, searching, trimming, character codes and numbers.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/float_specials.h"
#include "base/text/new_str.h"
#include "script/script_values.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <string>

namespace {

std::string TextArg(const ScriptValue &v) {
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

void SetText(ScriptValue &result, const std::string &s) {
  SvSetText(result, s.c_str(), static_cast<int32_t>(s.size()));
}

// Substring with the shared rules: a negative start counts from the end; count cut to the rest.
std::string Sub(const std::string &t, int64_t start, int64_t count, bool limited) {
  const int64_t len = static_cast<int64_t>(t.size());
  if (start < 0)
    start = std::max<int64_t>(0, len + start);
  if (start > len)
    start = len;
  if (!limited)
    count = len - start;
  count = std::min(count, len - start);
  if (count <= 0)
    return std::string();
  return t.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void LenHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  SvSetNumber(r, static_cast<double>(TextArg(a[0]).size()));
}
void LeftHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  int64_t n = SvIntOf(a[1]);
  if (n < 0)
    n += static_cast<int64_t>(t.size());
  SetText(r, Sub(t, 0, n, true));
}
void RightHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  const int64_t n = SvIntOf(a[1]);
  if (n >= 0)
    SetText(r, n == 0 ? std::string() : Sub(t, -n, n, true));
  else
    SetText(r, Sub(t, -n, 0, false));
}
void MidHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  SetText(r, Sub(TextArg(a[0]), SvIntOf(a[1]), SvIntOf(a[2]), true));
}

void InstrHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  int32_t start = 0;
  SvOptional(a[1], start);
  const std::string pattern = TextArg(a[2]);
  const int64_t len = static_cast<int64_t>(t.size());
  int64_t answer = -1;
  if (start >= 0) {
    if (start <= len) {
      const size_t at = t.find(pattern, static_cast<size_t>(start));
      answer = at == std::string::npos ? -1 : static_cast<int64_t>(at);
    }
  } else {
    const int64_t limit = len + start;
    if (limit >= 0) {
      size_t at = t.find(pattern);
      while (at != std::string::npos && static_cast<int64_t>(at) <= limit) {
        answer = static_cast<int64_t>(at);
        at = t.find(pattern, at + 1);
      }
    }
  }
  SvSetNumber(r, static_cast<double>(answer));
}

// Trimming functions write their result back in object notation.
void WriteBack(int32_t symbol, ScriptValue *a, const std::string &s) {
  if (symbol < 0 && SvIsVariableKind(a[0].kind) && a[0].kind == SvTextVar) {
    NewStr text(s.c_str());
    SymbolTable::MakeTextVariable(a[0], text);
  }
}

void Trim(ScriptValue &r, int32_t symbol, ScriptValue *a, int flags) {
  std::string t = TextArg(a[0]);
  if (flags & 1)
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
  if (flags & 2) {
    const size_t last = t.find_last_not_of(' ');
    t.erase(last == std::string::npos ? 0 : last + 1);
  }
  WriteBack(symbol, a, t);
  SetText(r, t);
}
void TrimHandler(ScriptValue &r, int32_t s, ScriptValue *a, int32_t) { Trim(r, s, a, 3); }
void LTrimHandler(ScriptValue &r, int32_t s, ScriptValue *a, int32_t) { Trim(r, s, a, 1); }
void RTrimHandler(ScriptValue &r, int32_t s, ScriptValue *a, int32_t) { Trim(r, s, a, 2); }

void SubstHandler(ScriptValue &r, int32_t symbol, ScriptValue *a, int32_t) {
  std::string t = TextArg(a[0]);
  if (a[2].kind == SvMissing) {
    const int32_t mode = SvIntOf(a[1]);
    for (char &c : t) {
      if (mode == 0 && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      else if (mode == 1 && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    const std::string x = SvIsTextKind(a[1].kind) ? TextArg(a[1]) : std::string();
    const std::string y = SvIsTextKind(a[2].kind) ? TextArg(a[2]) : std::string();
    if (x.size() != 1 || y.size() != 1)
      throw ScriptTextError("Nur einzelne Zeichen können ersetzt werden!");
    std::replace(t.begin(), t.end(), x[0], y[0]);
  }
  WriteBack(symbol, a, t);
  SetText(r, t);
}

void CnvEscHandler(ScriptValue &r, int32_t symbol, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size()) {
      const char d = t[i + 1];
      const char c = d == '\\' ? '\\' : d == 'n' ? '\n' : d == 't' ? '\t' : d == 'r' ? '\r' : 0;
      if (c) {
        out += c;
        ++i;
        continue;
      }
    }
    out += t[i];
  }
  WriteBack(symbol, a, out);
  SetText(r, out);
}

void ChrHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  std::string out;
  if (SvIsArrayKind(a[0].kind)) {
    const Arry &array = SvArrayOf(a[0]);
    Arry flat(array, ArrDouble, 0);
    const double *d = reinterpret_cast<const double *>(flat.FirstElementPtr());
    for (uint32_t i = 0; i < flat.Count(); ++i)
      out += static_cast<char>(TruncToInt32(d[i]));
  } else {
    out += static_cast<char>(SvIntOf(a[0]));
  }
  SetText(r, out);
}

void CodeHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  if (t.size() <= 1) {
    SvSetNumber(r, t.empty() ? 0 : static_cast<signed char>(t[0]));
    return;
  }
  const uint32_t n = static_cast<uint32_t>(t.size());
  Arry *out = new Arry(ArrDouble, 1, &n);
  double *d = reinterpret_cast<double *>(out->FirstElementPtr());
  for (uint32_t i = 0; i < n; ++i)
    d[i] = static_cast<signed char>(t[i]);
  SvSetTempArray(r, out);
}

void ValueHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  SvSetNumber(r, AtofSpecial(TextArg(a[0]).c_str()));
}

} // namespace

void RegisterTextFunctions() {
  SymbolTable::SetHandler("LEN", LenHandler);
  SymbolTable::SetHandler("LEFT", LeftHandler);
  SymbolTable::SetHandler("RIGHT", RightHandler);
  SymbolTable::SetHandler("MID", MidHandler);
  SymbolTable::SetHandler("INSTR", InstrHandler);
  SymbolTable::SetHandler("TRIM", TrimHandler);
  SymbolTable::SetHandler("LTRIM", LTrimHandler);
  SymbolTable::SetHandler("RTRIM", RTrimHandler);
  SymbolTable::SetHandler("SUBST", SubstHandler);
  SymbolTable::SetHandler("CNVESC", CnvEscHandler);
  SymbolTable::SetHandler("CHR", ChrHandler);
  SymbolTable::SetHandler("CODE", CodeHandler);
  SymbolTable::SetHandler("VALUE", ValueHandler);
}
