// TOOLBUTTON, SETEVENTLINK and GETEVENTINFO: user tool buttons and event links of the client,
// reached through the command window's requests.

#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

double Scalar(const ScriptValue &v) {
  if (!SvIsScalarKind(v.kind))
    Fail("Diese Funktion benötigt einen skalaren Parameter!");
  return SvNumberOf(v);
}

std::string TextArg(const ScriptValue &v) {
  if (!SvIsTextKind(v.kind))
    Fail("String erwartet!");
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

// Request 3 with second field -1: the command file named by text is loaded into loaded.
int32_t LoadCommandFile(const std::string &name, NewStr &loaded) {
  // The name and the target string travel as addresses in integer fields, so both must stay alive
  // until SendScriptRequest returns. The same holds for the caption, command and source list given
  // to SendToolRequest.
  ScriptRequest r;
  r.kind = 3;
  r.first = reinterpret_cast<int64_t>(name.c_str());
  r.second = -1;
  r.third = reinterpret_cast<int64_t>(&loaded);
  SendScriptRequest(r);
  return r.code;
}

int32_t SendToolRequest(int64_t first, const char *command, int64_t third, int32_t code) {
  ScriptRequest r;
  r.kind = 4;
  r.first = first;
  r.second = reinterpret_cast<int64_t>(command);
  r.third = third;
  r.code = code;
  SendScriptRequest(r);
  return r.code;
}

// Reads a[0] to a[3] without looking at the argument count, in line with the 4 listed for
// TOOLBUTTON among the built-ins. Mode 1 takes the command from a file, mode 2 sets the request's
// third field to 1, and mode 0 sends the text as given.
void ToolButtonHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  const double number = Scalar(a[0]);
  // The negated comparison rejects NaN as well. Scripts count buttons from 1 and the request from
  // 0, so 3.7 becomes index 2.
  if (!(number >= 1))
    Fail("Ungültiger Tool-Button-Index!");
  const auto index = static_cast<int32_t>(number) - 1;
  int32_t answer;
  if (a[1].kind == SvMissing || a[2].kind == SvMissing) {
    answer = SendToolRequest(0, nullptr, 0, index);
  } else {
    const std::string caption = TextArg(a[1]);
    std::string command = TextArg(a[2]);
    int32_t mode = 0;
    SvOptional(a[3], mode);
    if (mode < 0 || mode > 2)
      Fail("Ungültiger Modus-Parameter!");
    if (mode == 1) {
      NewStr loaded;
      const int32_t resolved = LoadCommandFile(command, loaded);
      // A code below 1 from loading becomes the statement's result and is not thrown, unlike a
      // refused button index further down.
      if (resolved < 1) {
        SvSetNumber(result, resolved);
        return;
      }
      command = loaded.text ? loaded.text : "";
    }
    answer = SendToolRequest(reinterpret_cast<int64_t>(caption.c_str()), command.c_str(),
                             mode == 2 ? 1 : 0, index);
  }
  if (answer <= 0)
    Fail("Ungültiger Tool-Button-Index!");
  SvSetNumber(result, answer);
}

// The event sources: count, filter, then the sources.
std::vector<int32_t> EventSources(const ScriptValue &source, int32_t filter) {
  // Element 0 is the number of sources, filled in at the end, and element 1 the filter. Category 3
  // with filter 0 yields {1, 0, 2}; an array of 62 handles yields 64 elements, the longest list
  // possible.
  std::vector<int32_t> list{0, filter};
  if (source.kind == SvMissing) {
    list.push_back(1);
  } else if (SvIsHandleKind(source.kind)) {
    list.push_back(source.kind == SvDataSetHandle ? SvHandleDataSet(source) + 65536
                                                  : SvHandleId(source));
  } else if (SvIsScalarKind(source.kind)) {
    const double c = SvNumberOf(source);
    if (!(c == 1 || c == 2 || c == 3 || c == 4 || c == 5 || c == 10))
      Fail("Ungültige Ereignisquellen-Kategorie!");
    list.push_back(static_cast<int32_t>(c) - 1);
  } else {
    const Arry &array = SvArray1D(source);
    if (array.Count() > 62)
      Fail("Zu viele Handles!");
    for (uint32_t i = 0; i < array.Count(); ++i) {
      const int32_t at = static_cast<int32_t>(i);
      list.push_back(
          static_cast<int32_t>(SvElementAsDouble(array.ElementPtr(&at, 0), array.Type())));
    }
  }
  list[0] = static_cast<int32_t>(list.size()) - 2;
  return list;
}

void SetEventLinkHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  // A link left out stays -1, which -link - 2 turns into -1, while links 0 to 127 become -2 to
  // -129. The codes stay negative and so cannot meet the button indexes of TOOLBUTTON, which start
  // at 0.
  int32_t link = -1, mode = 0, filter = 0;
  SvOptional(a[0], link);
  SvOptional(a[3], mode);
  SvOptional(a[4], filter);
  const std::vector<int32_t> sources = EventSources(a[1], filter);
  const auto list = reinterpret_cast<int64_t>(sources.data());
  if (a[2].kind == SvMissing) {
    if (link < 0 || link > 127)
      Fail("Ungültiger Link-Index!");
    const int32_t answer = SendToolRequest(0, nullptr, list, -link - 2);
    if (answer <= 0)
      Fail("Ungültiger Link-Index!");
    SvSetNumber(result, answer);
    return;
  }
  std::string command = TextArg(a[2]);
  if (a[0].kind != SvMissing && (link < 1 || link > 127))
    Fail("Ungültiger Link-Index!");
  // An even mode, the default 0 included, means that the text names a command file; with an odd
  // mode the text is the command itself.
  if (mode % 2 == 0) {
    NewStr loaded;
    const int32_t resolved = LoadCommandFile(command, loaded);
    if (resolved <= 0) {
      SvSetNumber(result, resolved);
      return;
    }
    command = loaded.text ? loaded.text : "";
  }
  // Setting the lowest bit keeps the first field nonzero even for mode 0, which tells this request
  // from the one without a command, where the field is 0.
  const int32_t answer = SendToolRequest(mode | 1, command.c_str(), list, -link - 2);
  if (answer <= 0)
    Fail("Ungültiger Link-Index!");
  SvSetNumber(result, answer);
}

void GetEventInfoHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  int32_t selector = 0;
  SvOptional(a[0], selector);
  auto *array = new Arry(); // sized and filled by the client
  // The result gets the array before the request goes out with the same pointer, so what the
  // client fills in is what the script receives.
  SvSetTempArray(result, array);
  ScriptRequest r;
  r.kind = 19;
  r.first = reinterpret_cast<int64_t>(array);
  r.second = selector;
  r.third = 0;
  SendScriptRequest(r);
}

} // namespace

// The names must match entries of the built-in list in symbol_table.cpp: SetHandler answers an
// unknown name with false, and that answer is not looked at here.
void RegisterToolStatements() {
  SymbolTable::SetHandler("TOOLBUTTON", ToolButtonHandler);
  SymbolTable::SetHandler("SETEVENTLINK", SetEventLinkHandler);
  SymbolTable::SetHandler("GETEVENTINFO", GetEventInfoHandler);
}
