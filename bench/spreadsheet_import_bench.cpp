// A sheet of 1000 x 1000 numbers read by ImportSpreadsheet (open the file in the office, read
// the used area through the bridge, convert every cell, close) against the office's own
// getDataArray of the same area, as the bridge times it in the same run on a document already
// open. The office runs in processes of its own, so the ratio is of wall times (minimum of the
// runs). The import hands the closing of the document to the office and returns: between the
// runs, untimed, the bridge is asked for its service manager, which waits for that close ("close
// after" is the longest such wait). Beside it: the getDataArray seen from here, opening plus
// closing the file, and the import's steps one by one (minimum of three runs each):
//   1 open: load, sheet, range (1a: the office's own loading, as the bridge times it);
//   2 getDataArray in the office;
//   3 reply: the bridge packs, encodes and writes the cells, read here meanwhile;
//   4 decode: the rest of the round trip, the last piece read and the decoding here;
//   5 convert: the cells into the array;
//   6 close, waited for.
// Skipped without soffice/python3-uno.

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "../tests/support/packed_cells.h"
#include "bench_timing.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "platform/automation.h"
#include "script/spreadsheet_import_options.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSide = 1000;

bool OfficeThere() {
  return (::access("/usr/bin/soffice", X_OK) == 0 ||
          ::access("/usr/lib/libreoffice/program/soffice", X_OK) == 0) &&
         std::system("/usr/bin/python3 -c 'import uno' >/dev/null 2>&1") == 0;
}

double CallSeconds(const OpenOfficeCalc &calc, const char *which) {
  return calc.Range().Call(which).R8Value();
}

// The import's steps one by one, through the same calls.
struct Steps {
  bench::MinTimes open, convert, close;
  double office = std::numeric_limits<double>::infinity();
  double load = std::numeric_limits<double>::infinity();
  double reply = std::numeric_limits<double>::infinity();
  double decode = std::numeric_limits<double>::infinity();
};

void TimeSteps(Steps &steps, const char *path) {
  SpreadsheetImportOptions options;
  options.sheetNumber = 1;
  OpenOfficeCalc calc;
  double load = 0;
  steps.open.Time([&] {
    calc.Connect(path, SsFileCsv, SsConnectReadOnly);
    load = calc.Desktop().Call("Bridge_CallSeconds").R8Value();
    calc.OpenSheet(options);
    calc.SelectRange(RangeSpecOf(options));
  });
  platform::Variant values;
  bench::MinTimes read;
  read.Time([&] { calc.ReadValues(values, 1000000); });
  const double reply = CallSeconds(calc, "Bridge_ReplySeconds");
  const double office = CallSeconds(calc, "Bridge_CallSeconds");
  steps.office = std::min(steps.office, office);
  steps.load = std::min(steps.load, load);
  steps.reply = std::min(steps.reply, reply);
  steps.decode = std::min(steps.decode, read.wall - office - reply);
  steps.convert.Time([&] {
    pSA reader;
    reader.Init(values);
    Arry z;
    reader.ReadMatrix(z);
    benchmark::DoNotOptimize(z.Count());
  });
  steps.close.Time([&] { calc.Close(); });
}

// Waits, untimed in the runs, for what the import left to the office (its close).
double Settle() {
  const auto t0 = std::chrono::steady_clock::now();
  platform::CreateAutomationObject("com.sun.star.ServiceManager", CalcBridgeOptions());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const std::string &SheetFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "orv_spreadsheet_bench.csv").string();
    FILE *f = std::fopen(p.c_str(), "w");
    for (int r = 0; r < kSide; ++r)
      for (int c = 0; c < kSide; ++c)
        std::fprintf(f, "%.6g%c", r * 0.5 + c * 1e-3, c + 1 < kSide ? ',' : '\n');
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_SpreadsheetImport(benchmark::State &state) {
  if (!OfficeThere()) {
    state.SkipWithError("soffice or python3-uno missing");
    return;
  }
  setenv("ORVALIS_OFFICE_HEADLESS", "1", 1);
  DateBaseMode() = 1;
  InvalidCellMode() = 1;
  // The reference: the office's own getDataArray as the bridge times it, on an open document.
  // Beside it, for the account of where the import's time goes: the same call seen from here
  // (the bridge's encoding, the pipe and the decoding added), and opening plus closing the file.
  double office = std::numeric_limits<double>::infinity();
  bench::MinTimes roundTrip, openClose;
  Steps steps;
  try {
    OpenOfficeCalc calc;
    if (!calc.Connect(SheetFile().c_str(), SsFileCsv, SsConnectReadOnly)) {
      state.SkipWithError("the office does not start");
      return;
    }
    calc.AttachSheets();
    calc.SelectSheet(0);
    calc.SelectRange(SpreadsheetRangeSpec{});
    for (int i = 0; i < 3; ++i) {
      roundTrip.Time([&] {
        const platform::Variant rows = calc.Range().Call("getDataArray");
        benchmark::DoNotOptimize(rows.Dimensions());
      });
      office = std::min(office, calc.Range().Call("Bridge_CallSeconds").R8Value());
    }
    calc.Close();
    for (int i = 0; i < 3; ++i)
      openClose.Time([&] {
        OpenOfficeCalc again;
        again.Connect(SheetFile().c_str(), SsFileCsv, SsConnectReadOnly);
        again.Close();
      });
    for (int i = 0; i < 3; ++i)
      TimeSteps(steps, SheetFile().c_str());
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  bench::MinTimes own;
  bool ok = true;
  double closeAfter = 0;
  for (auto _ : state) {
    own.Time([&] {
      SpreadsheetImport import;
      d3DSet view;
      import.target = &view;
      SpreadsheetImportOptions options;
      options.sheetNumber = 1;
      std::string error;
      ok = ok && ImportSpreadsheet(nullptr, SheetFile().c_str(), import, error, options) == 0 &&
           view.Z.Count() == uint32_t{kSide} * kSide;
    });
    state.PauseTiming();
    try {
      closeAfter = std::max(closeAfter, Settle());
    } catch (const std::exception &) {
      ok = false;
    }
    state.ResumeTiming();
  }
  if (!ok)
    state.SkipWithError("import failed");
  using benchmark::Counter;
  state.counters["min s"] = Counter(own.wall);
  state.counters["getDataArray s"] = Counter(office);
  state.counters["x getDataArray wall"] = Counter(own.wall / office);
  state.counters["round trip s"] = Counter(roundTrip.wall);
  state.counters["open+close s"] = Counter(openClose.wall);
  state.counters["close after s"] = Counter(closeAfter);
  state.counters["1 open s"] = Counter(steps.open.wall);
  state.counters["1a load in the office s"] = Counter(steps.load);
  state.counters["2 getDataArray s"] = Counter(steps.office);
  state.counters["3 reply s"] = Counter(steps.reply);
  state.counters["4 decode s"] = Counter(steps.decode);
  state.counters["5 convert s"] = Counter(steps.convert.wall);
  state.counters["6 close s"] = Counter(steps.close.wall);
}

} // namespace

BENCHMARK(BM_SpreadsheetImport)->Unit(benchmark::kMillisecond)->Iterations(3);


namespace {

// The bridge's reply of a 1000 x 1000 range of numbers as one JSON text, packed as the bridge
// sends it.
std::string PackedReply() {
  std::vector<uint64_t> cells;
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      cells.push_back(std::bit_cast<uint64_t>(r * 0.5 + c * 1e-3));
  return R"({"t":"d2","n":[1000,1000],"b":")" + packedcells::Packed(cells) + R"(","s":[]})";
}

// Our own part of the import without the office: the reply decoded, then converted to the array.
void BM_SpreadsheetCellsDecode(benchmark::State &state) {
  DateBaseMode() = 1;
  InvalidCellMode() = 1;
  const std::string reply = PackedReply();
  for (auto _ : state) {
    const platform::Variant values = platform::DecodeBridgeValue(reply);
    pSA reader;
    reader.Init(values);
    Arry z;
    reader.ReadMatrix(z);
    benchmark::DoNotOptimize(z.Count());
  }
}

// The bridge's part of the round trip without the office: a stand-in that answers every call
// with the same 1000 x 1000 range through the bridge's own reply code (pack, encode, write),
// read and decoded here.
void BM_SpreadsheetBridgeReply(benchmark::State &state) {
  if (!OfficeThere()) {
    state.SkipWithError("soffice or python3-uno missing");
    return;
  }
  const std::string script =
      (std::filesystem::temp_directory_path() / "orv_bridge_reply_bench.py").string();
  FILE *f = std::fopen(script.c_str(), "w");
  std::fprintf(f,
               "import importlib.util, json, sys\n"
               "spec = importlib.util.spec_from_file_location('calc_bridge', '%s')\n"
               "bridge = importlib.util.module_from_spec(spec)\n"
               "spec.loader.exec_module(bridge)\n"
               "rows = tuple(tuple(r * 0.5 + c * 1e-3 for c in range(%d)) for r in range(%d))\n"
               "b = bridge.Bridge()\n"
               "out = bridge.widened(sys.stdout.buffer)\n"
               "for line in sys.stdin:\n"
               "    op = json.loads(line)['op']\n"
               "    if op == 'quit':\n"
               "        break\n"
               "    b.send(out, b.reply([{'t': 'o', 'h': 1}, 0, ''] if op == 'create' else rows))\n",
               CalcBridgeOptions().script.c_str(), kSide, kSide);
  std::fclose(f);
  platform::AutomationOptions options;
  options.script = script;
  try {
    const platform::ObjectRef root =
        platform::CreateAutomationObject("com.sun.star.ServiceManager", options);
    bool whole = true;
    for (auto _ : state) {
      const platform::Variant rows = root.Call("getDataArray");
      whole = whole && rows.Count(0) == uint32_t{kSide} && rows.At(kSide - 1).Count(0) == uint32_t{kSide};
    }
    if (!whole)
      state.SkipWithError("the range did not come back whole");
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
  }
  platform::ShutdownAutomation();
  std::filesystem::remove(script);
}

} // namespace

BENCHMARK(BM_SpreadsheetCellsDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadsheetBridgeReply)->Unit(benchmark::kMillisecond)->UseRealTime();
