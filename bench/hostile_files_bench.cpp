// Hostile files of the numeric road, each through the reader that takes such a file: a 60 KB
// text matrix whose first line is 10000 values wide, 200 KB of scattered XYZ triples, an axis
// label format that asks for 4 GB (expanded three times, as three repaints of the plot do), a
// project counting 8000 editor windows and a 3 KB project with the data-set index 999,999. Each
// must end at once with its message; reported are the shortest run and the growth of the peak
// resident size over the memory held before the run.
//
// FITS: a tile-compressed image whose header repeats ZNAME1/ZVAL1 40 000 times (6.4 MB of
// header), which must be counted as the one frame it holds, and a 130 KB gzip file whose header
// claims 128 MB of zeros, which must be refused with no more memory than the unpacking bound.

#include "bench_client.h"
#include "bench_timing.h"
#include "../tests/image/files/support/fits_cards.h"

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/ascii_file.h"
#include "base/datafile/xdf_file.h"
#include "base/text/text_routines.h"
#include "diagram/axis/axis.h"
#include "diagram/labels/label_format.h"
#include "exchange/text/text_import.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_writer.h"
#include "image/pixels/drgb16.h"
#include "platform/scripted_prompter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <zlib.h>

namespace {

std::string TempPath(const char *name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

uint64_t StatusKb(const char *field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0)
      return std::stoull(line.substr(n + 1));
  return 0;
}

// Runs once with the peak resident size set back to the present one; the peak's growth in MB.
// Free heap memory goes back to the system first, so that what the run allocates shows.
template <class F> double PeakGrowthMb(F &&run) {
  malloc_trim(0);
  if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  const uint64_t before = StatusKb("VmRSS:");
  run();
  const uint64_t peak = StatusKb("VmHWM:");
  return peak > before ? static_cast<double>(peak - before) / 1024.0 : 0.0;
}

// Times the case and takes its memory on one further run; false from the case fails the run.
template <class F> void Measure(benchmark::State &state, F &&run) {
  bench::MinTimes own;
  bool ok = true;
  for (auto _ : state)
    own.Time([&] { ok = run() && ok; });
  const double peak = PeakGrowthMb([&] { ok = run() && ok; });
  if (!ok)
    state.SkipWithError("the input did not end with its message");
  state.counters["min s"] = benchmark::Counter(own.wall);
  state.counters["peak MB"] = benchmark::Counter(peak);
}

void BM_HostileTextMatrix(benchmark::State &state) {
  if (!EnsureClient()) {
    state.SkipWithError("no main client");
    return;
  }
  std::string text;
  for (int i = 0; i < 10000; ++i)
    text += "0 ";
  text += "\n";
  for (int i = 0; i < 20000; ++i)
    text += "1\n";
  platform::ScriptedPrompter prompts;
  Measure(state, [&] {
    prompts.Clear();
    prompts.AnswerMessageBox(platform::IDOK, "Abbruch wegen Speichermangel");
    AsciiFile file;
    file.OpenMemory(text.data(), text.size());
    TextImportOptions options;
    d2DSet set;
    return ReadTextMatrix(&options, file, 1, set, false) == nullptr &&
           prompts.PendingAnswers() == 0;
  });
}
BENCHMARK(BM_HostileTextMatrix)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HostileXyzTriples(benchmark::State &state) {
  std::string text;
  const uint32_t n = 16007;
  for (uint32_t i = 0; i < n; ++i)
    text += std::to_string(i) + " " + std::to_string(i * 7919u % n) + " 1.5\n";
  Measure(state, [&] {
    AsciiFile file;
    file.OpenMemory(text.data(), text.size());
    TextImportOptions options;
    options.layout = TextTripleColumns;
    options.flags |= TextNoDialog;
    d2DSet set;
    const char *error = ReadTextLayout(file, set, options);
    return error && std::string(error) == "Unzulässige Arraygröße";
  });
}
BENCHMARK(BM_HostileXyzTriples)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HostileLabelFormat(benchmark::State &state) {
  Axis axis;
  LabelContext context;
  LabelStyle style;
  LabelFactory factory{&context, 1, style};
  context.axis = &axis;
  context.value = 1;
  const char *format = "a%(ARRSUM(MATRIX(500000000,1))).3f";
  Measure(state, [&] {
    bool shown = true;
    for (int repaint = 0; repaint < 3; ++repaint) {
      factory.Expand(SelectAlternative(format, 0), false);
      shown = shown && factory.text == "aARRSUM(MATRIX(500000000,1))";
    }
    return shown;
  });
}
BENCHMARK(BM_HostileLabelFormat)->Iterations(3)->Unit(benchmark::kMillisecond);

// Nothing unsaved: the next open asks no closing question.
void MarkSaved(Brelix &c) {
  c.StateBroadcast(4, kProjectKinds);
  for (BrelixData *set = c.dataSets.first; set; set = set->next)
    set->flags &= ~static_cast<uint32_t>(DsModified);
  c.SetModified(false);
  c.descriptionChanged = false;
}

// Opens the project, which must fail with the damage message and leave no window.
bool RefusedWithDamage(Brelix &c, platform::ScriptedPrompter &prompts, const std::string &file) {
  MarkSaved(c);
  prompts.Clear();
  prompts.AnswerMessageBox(platform::IDOK, DataFile::ErrorText(DFE_UNKNOWN_TYPE));
  const bool opened = c.OpenProject(file.c_str(), false);
  int windows = 0;
  c.ForEachChild([&](DMDIChild &) { ++windows; });
  MarkSaved(c);
  c.OpenProject("", false);
  return !opened && windows == 0 && prompts.PendingAnswers() == 0;
}

void BM_HostileProjectWindows(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  const std::string file = TempPath("orv-hostile-windows.qpr");
  {
    XtdDataFile xdf;
    xdf.Create(file.c_str(), kProjectStamp, "");
    ProjectHeader h;
    h.flags = 0;
    h.windowCounts[7] = 8000; // editors
    unsigned char head[ProjectHeader::kSize];
    h.Write(head);
    WriteRecordEntry(xdf, XDF_APP_PROJECT, 0, head, sizeof head);
    for (int k = 0; k < 8000; ++k) {
      ProjectWindowRecord r;
      r.kind = static_cast<uint16_t>(WindowKind::Editor);
      r.idOffset = static_cast<uint16_t>(k % 100);
      r.width = r.height = 100;
      unsigned char record[ProjectWindowRecord::kSize];
      r.Write(record);
      WriteRecordEntry(xdf, XDF_APP_VIEW, r.kind, record, sizeof record);
    }
    xdf.Close(true);
  }
  platform::ScriptedPrompter prompts;
  MarkSaved(*client);
  client->OpenProject("", false);
  Measure(state, [&] { return RefusedWithDamage(*client, prompts, file); });
  state.counters["file KB"] = benchmark::Counter(std::filesystem::file_size(file) / 1024.0);
}
BENCHMARK(BM_HostileProjectWindows)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HostileProjectDataSetIndex(benchmark::State &state) {
  Brelix *client = EnsureClient();
  if (!client) {
    state.SkipWithError("no main client");
    return;
  }
  const std::string file = TempPath("orv-hostile-index.qpr");
  platform::ScriptedPrompter prompts;
  MarkSaved(*client);
  client->OpenProject("", false);
  client->DataSet(0)->Y = Arry(ArrDouble, 3u);
  if (!client->SaveProject(file.c_str(), 0)) {
    state.SkipWithError("save failed");
    return;
  }
  {
    XtdDataFile xdf;
    xdf.Open(file.c_str(), true);
    const int32_t at = xdf.FindEntry(0, XDF_APP_DATASET);
    xdf.Seek(xdf.Entry(static_cast<uint32_t>(at)).offset + 4);
    const unsigned char index[4] = {0x3f, 0x42, 0x0f, 0x00}; // 999999
    xdf.WriteCode(index, sizeof index);
    xdf.Close(false);
  }
  MarkSaved(*client);
  client->OpenProject("", false);
  Measure(state, [&] { return RefusedWithDamage(*client, prompts, file); });
  state.counters["file KB"] = benchmark::Counter(std::filesystem::file_size(file) / 1024.0);
}
BENCHMARK(BM_HostileProjectDataSetIndex)->Iterations(3)->Unit(benchmark::kMillisecond);

// A Rice-compressed 64 x 64 image of our own writer with `pairs` more ZNAME1/ZVAL1 cards
// before the END of its image header.
bool WriteManyTileCards(const std::string &file, int pairs) {
  Arry image;
  CreateRGB16Image(image, 64, 64);
  FitsWriteOptions options;
  options.compression = 3; // RICE_1
  if (WriteFitsRGB16(file.c_str(), image, false, FitsModeGrey, nullptr, &options))
    return false;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes =
      imagefiles_test::WithTileCards(std::string(std::istreambuf_iterator<char>(in), {}), pairs);
  in.close();
  if (bytes.empty())
    return false;
  std::ofstream(file, std::ios::binary) << bytes;
  return true;
}

void BM_HostileFitsTileCards(benchmark::State &state) {
  const std::string file = TempPath("orv-hostile-tile-cards.fits");
  if (!WriteManyTileCards(file, 40000)) {
    state.SkipWithError("the file could not be written");
    return;
  }
  Measure(state, [&] { return CountFitsFrames(file.c_str()) == 1; });
  state.counters["file MB"] = benchmark::Counter(std::filesystem::file_size(file) / 1048576.0);
  std::filesystem::remove(file);
}
BENCHMARK(BM_HostileFitsTileCards)->Iterations(3)->Unit(benchmark::kMillisecond);

// A gzip stream of a FITS header declaring 128 MB of pixels, followed by 256 MB of zeros (about
// 250 KB packed): it unpacks far beyond the images it declares and is refused, its frame not
// loaded.
void BM_HostileFitsGzipBomb(benchmark::State &state) {
  const std::string file = TempPath("orv-hostile-bomb.fits");
  {
    gzFile out = gzopen(file.c_str(), "wb9");
    std::string header = "SIMPLE  =                    T";
    for (const char *card : {"BITPIX  =                    8", "NAXIS   =                    2",
                             "NAXIS1  =                 8192", "NAXIS2  =                16384"}) {
      header.resize((header.size() + 79) / 80 * 80, ' ');
      header += card;
    }
    header.resize((header.size() + 79) / 80 * 80, ' ');
    header += "END";
    header.resize(2880, ' ');
    gzwrite(out, header.data(), static_cast<unsigned>(header.size()));
    const std::string zeros(1 << 20, '\0');
    for (int mb = 0; mb < 256; ++mb)
      gzwrite(out, zeros.data(), static_cast<unsigned>(zeros.size()));
    gzclose(out);
  }
  Measure(state, [&] { return CountFitsFrames(file.c_str()) == 0; });
  state.counters["file KB"] = benchmark::Counter(std::filesystem::file_size(file) / 1024.0);
  std::filesystem::remove(file);
}
BENCHMARK(BM_HostileFitsGzipBomb)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
