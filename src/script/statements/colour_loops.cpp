// FORRGB, FORRGBA (8-bit colours) and FORRGB16, FORRGBA16 (16-bit colours): a loop over the
// colour channels of an image array. Each pass sees one channel as an array of numbers; the
// block runner writes it back into the image and loads the next channel.

#include "base/array/arry.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/statements/loop_record.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

constexpr uint64_t kNewColour16 = 0xBF8D000000000000ull;

// Calls fn(element pointer) for every element of a in element order (last index fastest).
template <class Fn> void ForElements(const Arry &a, Fn fn) {
  const int rank = a.Rank();
  const uint32_t n = a.Count();
  if (n == 0 || rank == 0)
    return;
  std::vector<int32_t> index(static_cast<size_t>(rank), 0);
  for (uint32_t k = 0; k < n; ++k) {
    fn(a.ElementPtr(index.data(), rank - 1));
    for (int d = rank - 1; d >= 0; --d) {
      if (++index[static_cast<size_t>(d)] < static_cast<int32_t>(a.DimSize(d)))
        break;
      index[static_cast<size_t>(d)] = 0;
    }
  }
}

uint64_t Bits(const char *element, int type) {
  if (type == ArrDouble) {
    uint64_t b;
    std::memcpy(&b, element, 8);
    return b;
  }
  const double d = SvElementAsDouble(element, type);
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

bool SameShape(const Arry &a, const Arry &b) {
  if (a.Rank() != b.Rank())
    return false;
  for (int d = 0; d < a.Rank(); ++d)
    if (a.DimSize(d) != b.DimSize(d))
      return false;
  return true;
}

double ChannelOf(uint64_t bits, const char *element, int type, int channel, bool wide) {
  if (wide)
    return static_cast<double>((bits >> (16 * channel)) & 0xFFFF);
  const auto v = static_cast<uint32_t>(static_cast<int32_t>(SvElementAsDouble(element, type)));
  return static_cast<double>((v >> (8 * channel)) & 0xFF);
}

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
    const int rank = image->Rank();
    std::vector<uint32_t> counts(static_cast<size_t>(rank));
    for (int d = 0; d < rank; ++d)
      counts[static_cast<size_t>(d)] = image->DimSize(d);
    channelArray->Create(ArrDouble, rank, counts.data());
    auto *out = reinterpret_cast<double *>(channelArray->FirstElementPtr());
    const int type = image->Type();
    ForElements(*image, [&](const char *e) {
      *out++ = ChannelOf(wide ? Bits(e, type) : 0, e, type, channel, wide);
    });
  }

  // Writes the channel array back into the current channel of the image.
  void Store() {
    if (!wide && channel > 2)
      return; // 8-bit alpha is not set from values
    const Arry &values = *channelArray;
    if (!values.Data())
      return;
    std::vector<double> v;
    v.reserve(values.Count());
    ForElements(values, [&](const char *e) { v.push_back(SvElementAsDouble(e, values.Type())); });
    if (!SameShape(*image, values)) {
      const int rank = values.Rank();
      std::vector<uint32_t> counts(static_cast<size_t>(rank));
      for (int d = 0; d < rank; ++d)
        counts[static_cast<size_t>(d)] = values.DimSize(d);
      image->Create(ArrDouble, rank, counts.data());
      auto *out = reinterpret_cast<double *>(image->FirstElementPtr());
      for (size_t k = 0; k < v.size(); ++k) {
        if (wide) {
          std::memcpy(&out[k], &kNewColour16, 8);
        } else {
          out[k] = v[k] * std::pow(256.0, channel);
        }
      }
      if (!wide)
        return;
    }
    const int type = image->Type();
    size_t k = 0;
    const int shift = (wide ? 16 : 8) * channel;
    const double top = wide ? 65535 : 255;
    std::vector<char *> elements;
    ForElements(*image, [&](const char *e) { elements.push_back(const_cast<char *>(e)); });
    for (char *e : elements) {
      const double x = std::clamp(v[k++], 0.0, top); // NaN stays NaN: taken as 0 below
      const uint64_t part = std::isnan(x) ? 0 : static_cast<uint64_t>(x);
      if (wide) {
        uint64_t bits = Bits(e, type);
        bits = (bits & ~(0xFFFFull << shift)) | (part << shift);
        if (type == ArrDouble) {
          std::memcpy(e, &bits, 8);
        } else {
          double d;
          std::memcpy(&d, &bits, 8);
          WriteNumber(e, type, d);
        }
      } else {
        auto c = static_cast<uint32_t>(static_cast<int32_t>(SvElementAsDouble(e, type)));
        c = (c & ~(0xFFu << shift)) | (static_cast<uint32_t>(part) << shift);
        WriteNumber(e, type, static_cast<double>(static_cast<int32_t>(c)));
      }
    }
  }

  static void WriteNumber(char *e, int type, double d);

  int32_t mask = 7;
  bool wide = false;
  Arry *image = nullptr;
  int32_t channel = 0;
  void *indexVar = nullptr;
  Arry *channelArray = nullptr;
};

void ColourLoop::WriteNumber(char *e, int type, double d) {
  switch (type) {
  case ArrChar: {
    const auto c = static_cast<signed char>(static_cast<int>(d));
    std::memcpy(e, &c, 1);
    break;
  }
  case ArrInt:
  case ArrLong: {
    const auto i = static_cast<int32_t>(d);
    std::memcpy(e, &i, 4);
    break;
  }
  case ArrFloat: {
    const auto f = static_cast<float>(d);
    std::memcpy(e, &f, 4);
    break;
  }
  default:
    std::memcpy(e, &d, 8);
    break;
  }
}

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
