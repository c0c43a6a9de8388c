// A sheet of 1000 x 1000 numbers read by ImportSpreadsheet (open the file in the office, read
// the used area through the bridge, convert every cell, close) against the office's own
// getDataArray of the same area, as the bridge times it in the same run on a document already
// open. The office runs in processes of its own, so the ratio is of wall times (minimum of the
// runs). Beside it: the getDataArray seen from here, and the opening and closing of the file.
// Skipped without soffice/python3-uno.

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "bench_timing.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "exchange/spreadsheet/spreadsheet_import.h"
#include "exchange/spreadsheet/spreadsheet_read.h"
#include "platform/automation.h"
#include "script/spreadsheet_import_options.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 1000;

bool OfficeThere() {
  return (::access("/usr/bin/soffice", X_OK) == 0 ||
          ::access("/usr/lib/libreoffice/program/soffice", X_OK) == 0) &&
         std::system("/usr/bin/python3 -c 'import uno' >/dev/null 2>&1") == 0;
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
  } catch (const std::exception &e) {
    state.SkipWithError(e.what());
    return;
  }
  bench::MinTimes own;
  bool ok = true;
  for (auto _ : state)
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
  if (!ok)
    state.SkipWithError("import failed");
  using benchmark::Counter;
  state.counters["min s"] = Counter(own.wall);
  state.counters["getDataArray s"] = Counter(office);
  state.counters["x getDataArray wall"] = Counter(own.wall / office);
  state.counters["round trip s"] = Counter(roundTrip.wall);
  state.counters["open+close s"] = Counter(openClose.wall);
}

} // namespace

BENCHMARK(BM_SpreadsheetImport)->Unit(benchmark::kMillisecond)->Iterations(3);

