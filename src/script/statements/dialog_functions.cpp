// INPUT, OPENDLG and SAVEDLG: dialogs of the command window, sent as requests.

#include "base/array/arry.h"
#include "base/datafile/file_names.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/session/script_session.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <string>
#include <vector>

namespace {

// Lets a script ask the user for values or file names by putting addresses of local buffers into a
// ScriptRequest; the answer comes back in the request's code. InputHandler drops trailing missing
// arguments, splits off an optional second text and then picks InputOne or InputMany, which both
// build their text list with DialogTexts and go through Send. FileDialog serves both file
// statements. The requests carry raw addresses, so every buffer has to stay alive until
// SendScriptRequest returns.
[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

std::string TextArg(const ScriptValue &v) {
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

// Both kinds hold a pointer to the storage of one number, and the input functions hand that
// pointer to the dialog.
bool IsNumberTarget(const ScriptValue &v) {
  return v.kind == SvNumberRef || v.kind == SvElementRef;
}

// The dialog writes straight into the array's storage, so the environment has to be told
// afterwards. A null array or a missing context is silently ignored.
void MarkChanged(const Arry *array) {
  ScriptContext *c = CurrentScriptContext();
  if (array && c && c->env)
    c->env->MarkArrayChanged(*array);
}

// The dialog texts: caption, second text, then the prompts (escapes converted).
void DialogTexts(NewStr &list, const ScriptValue *caption, const std::string &second,
                 const std::vector<const ScriptValue *> &prompts) {
  // The caption goes in as given, while the second text and the prompts have their escapes
  // converted.
  list.Assign(caption && caption->kind != SvMissing ? TextArg(*caption).c_str() : "");
  list.AddEntry(ConvertOutputEscapes(second).c_str());
  for (const ScriptValue *p : prompts) {
    // Each target gets a prompt entry, a default one if the script gave none, so prompts and
    // targets stay paired.
    const std::string prompt = p && p->kind != SvMissing ? TextArg(*p) : "Eingabe:";
    list.AddEntry(ConvertOutputEscapes(prompt).c_str());
  }
}

// The code field travels both ways: it takes the cancel setting in and brings the answer out.
int32_t Send(int32_t kind, NewStr &texts, int64_t second, int64_t third, int32_t cancel) {
  ScriptRequest r;
  r.kind = kind;
  r.first = reinterpret_cast<int64_t>(&texts);
  r.second = second;
  r.third = third;
  r.code = cancel;
  SendScriptRequest(r);
  return r.code;
}

int32_t InputOne(ScriptValue *a, int32_t count, const std::string &second) {
  ScriptValue &target = a[0];
  NewStr texts;
  // The script's order for one target is target, prompt, caption, cancel, so the caption is a[2]
  // and the prompt a[1].
  DialogTexts(texts, count > 2 ? &a[2] : nullptr, second, {count > 1 ? &a[1] : nullptr});
  int32_t cancel = 0;
  if (count > 3)
    SvOptional(a[3], cancel);
  // The dialog edits a copy, and the variable is replaced only after a positive answer; otherwise
  // it keeps its text.
  if (target.kind == SvTextVar) {
    NewStr text(TextArg(target).c_str());
    const int32_t answer = Send(24, texts, 0, reinterpret_cast<int64_t>(&text), cancel);
    if (answer > 0)
      SymbolTable::MakeTextVariable(target, text);
    return answer;
  }
  // Here the request gets the array itself rather than a copy, so nothing is copied back and only
  // the change is marked.
  if (SvIsArrayKind(target.kind)) {
    Arry &array = SvArrayOf(target);
    const int32_t answer = Send(22, texts, 0, reinterpret_cast<int64_t>(&array), cancel);
    if (answer > 0)
      MarkChanged(&array);
    return answer;
  }
  if (target.kind == SvDataSetHandle) {
    BrelixData *set = nullptr;
    const int32_t index = SvVerifiedDataSetIndex(target, 0, &set);
    const int32_t answer = Send(23, texts, 0, reinterpret_cast<int64_t>(set), cancel);
    ScriptContext *c = CurrentScriptContext();
    if (answer > 0 && c && c->env)
      c->env->MarkSetChanged(index);
    return answer;
  }
  if (!IsNumberTarget(target))
    Fail("Skalare, Array- oder String-Variable erwartet!");
  // A list of one pointer gives request 21 the same shape as in InputMany: the list's address,
  // then its length.
  void *storage[1] = {SvGet<void *>(target)};
  const int32_t answer = Send(21, texts, reinterpret_cast<int64_t>(storage), 1, cancel);
  // An element reference also carries its array at offset 8; a plain number has no array to mark.
  if (answer > 0 && target.kind == SvElementRef)
    MarkChanged(SvGet<const Arry *>(target, 8));
  return answer;
}

int32_t InputMany(ScriptValue *a, int32_t count, const std::string &second) {
  std::vector<void *> storages;
  std::vector<const ScriptValue *> prompts;
  int32_t i = 0;
  // Takes pairs of target and prompt until something else follows. For a, "A", b, "B", "T", 1 it
  // stops at i = 4, which leaves "T" as caption and 1 as cancel.
  while (i + 1 < count && IsNumberTarget(a[i])) {
    if (storages.size() == 10)
      Fail("Zu viele Parameter!");
    storages.push_back(SvGet<void *>(a[i]));
    prompts.push_back(&a[i + 1]);
    i += 2;
  }
  // Only caption and cancel may remain after the pairs; more means that a later target is not a
  // number.
  if (storages.empty() || count - i > 2)
    Fail("Mehrfach-Eingaben sind nur für skalare Variablen möglich!");
  NewStr texts;
  DialogTexts(texts, i < count ? &a[i] : nullptr, second, prompts);
  int32_t cancel = 0;
  if (i + 1 < count)
    SvOptional(a[i + 1], cancel);
  const int32_t answer = Send(21, texts, reinterpret_cast<int64_t>(storages.data()),
                              static_cast<int64_t>(storages.size()), cancel);
  // Targets sit at the even positions below i, with their prompts in between.
  if (answer > 0)
    for (int32_t k = 0; k < i; k += 2)
      if (a[k].kind == SvElementRef)
        MarkChanged(SvGet<const Arry *>(a[k], 8));
  return answer;
}

void InputHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t n) {
  // The choices below go by the argument count, so trailing missing arguments must not be counted.
  int32_t count = n;
  while (count > 0 && a[count - 1].kind == SvMissing)
    --count;
  if (count < 1)
    Fail("Zu wenige Parameter!");
  std::string second;
  // With x, "P", "T", 0, "S" the count is 5 and a[2] is text, so "S" becomes the second text. With
  // a, "A", b, "B", "T" the argument a[2] is a number, so "T" stays the caption.
  if (count > 4 && count % 2 == 1 && SvIsTextKind(a[count - 1].kind) &&
      (SvIsTextKind(a[count - 3].kind) || a[count - 3].kind == SvMissing)) {
    second = TextArg(a[count - 1]);
    --count;
  }
  // With three or four arguments, text at a[2] is the caption of a single target; otherwise a
  // second target may stand there.
  const bool one = count <= 2 || (count <= 4 && SvIsTextKind(a[2].kind));
  SvSetNumber(result, one ? InputOne(a, count, second) : InputMany(a, count, second));
}

// OPENDLG (save false) and SAVEDLG (save true).
void FileDialog(ScriptValue &result, int32_t symbol, ScriptValue *a, bool save) {
  // A negative symbol means object notation: a[0] is then the variable that receives the name, and
  // the result is the answer code instead of the name.
  const bool object = symbol < 0;
  std::string initial;
  if (object) {
    if (!SvIsVariableKind(a[0].kind))
      Fail("Die Zuweisung eines Strings ist hier nicht möglich!");
    if (a[0].kind == SvTextVar)
      initial = TextArg(a[0]);
  } else if (a[0].kind != SvMissing) {
    initial = TextArg(a[0]);
  }
  const bool pipe = IsPipeName(initial.c_str());
  const int32_t kind = pipe ? 32 : save ? 31 : 30;
  std::string caption = a[1].kind != SvMissing ? TextArg(a[1]) : std::string();
  // A caption given as empty text is replaced by the default as well.
  if (caption.empty())
    caption = pipe ? "Named Pipe auswählen" : save ? "Datei speichern" : "Datei öffnen";
  int32_t flags = 0, options = 0;
  SvOptional(a[2], flags);
  if (!save)
    SvOptional(a[3], options);
  // This buffer carries the suggested name in and the chosen name out.
  NewStr name(initial.c_str());
  ScriptRequest r;
  r.kind = kind;
  r.first = reinterpret_cast<int64_t>(&name);
  r.second = reinterpret_cast<int64_t>(caption.c_str());
  // The options sit above the low eight bits: flags 2 and options 3 give 2 + 3 * 256 = 770.
  r.code = flags + (save ? 0 : options * 256);
  SendScriptRequest(r);
  if (object) {
    if (r.code != 0)
      SymbolTable::MakeTextVariable(a[0], name);
    SvSetNumber(result, r.code);
    return;
  }
  // With code 0 the function form answers the name it started with, whatever the request left in
  // the buffer.
  if (r.code == 0)
    name.Assign(initial.c_str());
  SvSetText(result, name);
}

void OpenDlgHandler(ScriptValue &result, int32_t symbol, ScriptValue *a, int32_t) {
  FileDialog(result, symbol, a, false);
}
void SaveDlgHandler(ScriptValue &result, int32_t symbol, ScriptValue *a, int32_t) {
  FileDialog(result, symbol, a, true);
}

} // namespace

void RegisterDialogFunctions() {
  SymbolTable::SetHandler("INPUT", InputHandler);
  SymbolTable::SetHandler("OPENDLG", OpenDlgHandler);
  SymbolTable::SetHandler("SAVEDLG", SaveDlgHandler);
}
