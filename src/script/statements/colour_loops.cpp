// FORRGB, FORRGBA (8-bit colours) and FORRGB16, FORRGBA16 (16-bit colours): a loop over the
// colour channels of an image array. Each pass sees one channel as an array of numbers; the
// block runner writes it back into the image and loads the next channel.

#include "base/array/arry.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/colour_channels.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/statements/loop_record.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <memory>

namespace {

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

class ColourLoop : public LoopRecord {
public:
  int32_t Kind() const override { return 1; }
  bool Step() override {
    Store();
    int next = channel + 1;
    while (next <= 3 && !(mask & (1 << next)))
      ++next;
    if (next > 3)
      return false;
    channel = next;
    if (indexVar)
      SvStore(indexVar, channel);
    Load();
    return true;
  }

  // The channel array becomes the image's values of the current channel.
  void Load() {
    auto values = DenseDoubles(*image);
    if (wide)
      ExtractColorChannel16(*values, channel);
    else
      ExtractColorChannel8(*values, channel);
    ReplaceContents(*channelArray, *values);
  }

  // Writes the channel array back into the current channel of the image.
  void Store() {
    if (!channelArray->Data())
      return;
    if (wide)
      SetColorChannel16FromArray(*image, *channelArray, channel);
    else
      SetColorChannel8FromArray(*image, *channelArray, channel);
  }

  int32_t mask = 7;
  bool wide = false;
  Arry *image = nullptr;
  int32_t channel = 0;
  void *indexVar = nullptr;
  Arry *channelArray = nullptr;
};

void *ScalarStorage(const ScriptValue &v) {
  if (v.kind == SvNumberRef || v.kind == SvElementRef)
    return SvGet<void *>(v);
  return nullptr;
}

void ColourLoopHandler(ScriptValue &result, ScriptValue *args, bool wide, int32_t defaultMask) {
  Arry &image = SvStaticArrayWithData(args[0], false);
  ScriptValue &channelVar = args[1];
  if (!SvIsStaticArray(channelVar)) {
    if (!SvIsVariableKind(channelVar.kind))
      Fail("Die erste Variable muss ein Feld aufnehmen können!");
    SymbolTable::MakeArrayVariable(channelVar);
  }
  auto record = std::make_unique<ColourLoop>();
  record->mask = defaultMask;
  SvOptional(args[3], record->mask);
  record->wide = wide;
  record->image = &image;
  record->channelArray = SvArrayPtr(channelVar);
  record->indexVar = ScalarStorage(args[2]);
  SvCopy(result, args[0]);
  int first = 0;
  while (first <= 3 && !(record->mask & (1 << first)))
    ++first;
  ScriptRequest r;
  r.kind = 43;
  if (first > 3) { // no channel: the block runner skips the loop's block
    SendScriptRequest(r);
    return;
  }
  record->channel = first;
  if (record->indexVar)
    SvStore(record->indexVar, first);
  record->Load();
  r.first = reinterpret_cast<int64_t>(static_cast<LoopRecord *>(record.get()));
  SendScriptRequest(r);
  if (r.code > 0)
    record.release(); // the block runner owns it now
  ScriptContext *c = CurrentScriptContext();
  if (c && c->env)
    c->env->MarkArrayChanged(image);
}

void ForRgb16(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  ColourLoopHandler(r, a, true, 7);
}
void ForRgba16(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  ColourLoopHandler(r, a, true, 15);
}
void ForRgb(ScriptValue &r, int32_t, ScriptValue *a, int32_t) { ColourLoopHandler(r, a, false, 7); }
void ForRgba(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  ColourLoopHandler(r, a, false, 15);
}

} // namespace

void RegisterColourLoops() {
  SymbolTable::SetHandler("FORRGB16", ForRgb16);
  SymbolTable::SetHandler("FORRGBA16", ForRgba16);
  SymbolTable::SetHandler("FORRGB", ForRgb);
  SymbolTable::SetHandler("FORRGBA", ForRgba);
}
