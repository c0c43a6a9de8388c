// A data set of 10^6 points (X and Y) exported as a text table through the command language's
// request (no dialog, column layout, blank separator) against fprintf of the same numbers with
// the same format into a file of the same folder, in the same process (single thread). The
// export goes through the safe-save path, so its figure includes the flush to disk and the
// rename that keep the old file safe; the fprintf reference gets the same fsync.

#include "base/array/arry.h"
#include "datasets/model/brelix_data.h"
#include "exchange/text/text_export.h"
#include "ui/dialog/client_request.h"

#include "bench_client.h"
#include "bench_timing.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kPoints = 1000000;

std::string Folder() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/orv_text_export_bench_XXXXXX";
    if (!mkdtemp(pattern.data()))
      std::abort();
    return pattern;
  }();
  return dir;
}

void PrintfRun(const double *x, const double *y) {
  const std::string name = Folder() + "/printf.txt";
  FILE *f = std::fopen(name.c_str(), "wb");
  for (uint32_t i = 0; i < kPoints; ++i)
    std::fprintf(f, "%G %G\r\n", x[i], y[i]);
  std::fflush(f);
  fsync(fileno(f));
  std::fclose(f);
}

void BM_TextExportMillionPoints(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client || !client->EnsureDataSets(0)) {
    state.SkipWithError("no client");
    return;
  }
  BrelixData &set = *client->DataSet(0);
  set.X = Arry(ArrDouble, kPoints);
  set.Y = Arry(ArrDouble, kPoints);
  auto *x = reinterpret_cast<double *>(set.X.Data());
  auto *y = reinterpret_cast<double *>(set.Y.Data());
  for (uint32_t i = 0; i < kPoints; ++i) {
    x[i] = i * 0.001;
    y[i] = 1.0 / (1.0 + i) - 0.25;
  }
  const bench::MinTimes printfTimes = bench::TimeReference(3, [&] { PrintfRun(x, y); });
  const std::string name = Folder() + "/export.txt";
  const char *texts[4] = {name.c_str(), " ", nullptr, nullptr};
  const int32_t words[3] = {1, TextExpColumns, 0};
  bench::MinTimes times;
  for (auto _ : state) {
    times.Time([&] {
      ClientRequest r;
      r.kind = 8;
      r.code = 1024;
      r.a.SetInt(0);
      r.b.SetPtr(texts);
      r.c.SetPtr(words);
      client->HandleRequest(kRequestScript, reinterpret_cast<platform::LParam>(&r));
      if (r.code != 1)
        state.SkipWithError("export failed");
    });
  }
  bench::ReportAgainst(state, times, printfTimes, "printf");
}
BENCHMARK(BM_TextExportMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
