// Opens the input as a project through the main client, as the project menu would: header,
// description, data-set groups, window records, variables, recent lists, tool buttons and
// layer names. Every prompt is answered at once (No to the newer-format question and to the
// question whether the project's commands may run). Any crash, hang or runaway allocation is a
// finding.
//
// The window records go through the real reader (counts, kinds, ids, the entries a window
// owns), but each kind takes its record without building a window: a real window costs tens of
// milliseconds, which held this target to a few inputs per second. The windows' own readers
// have targets of their own (diagram records, image edits, saved variables, editor texts).
//
// Each input ends with a new, empty project and the deletion of the widgets Qt left for its
// event loop, so every input starts from an empty project (a finding replays on its own) and
// memory stays flat. Qt's caches still keep memory from one input to the next, which makes
// libFuzzer's leak check after each input run nearly every input twice and scan the heap (60
// instead of 600 inputs/s): fuzz without it, then check the corpus for leaks in one pass, as
// scripts/fuzz.sh does:
//   build-fuzz/fuzz/project_reader_fuzz -detect_leaks=0 -max_total_time=600 work/ fuzz/corpus/project_reader_fuzz
//   build-fuzz/fuzz/project_reader_fuzz -detect_leaks=1 -runs=0 work/

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "fuzz_prompter.h"
#include "platform/application.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string TempName(const char *pattern) {
  std::string name = pattern;
  const int fd = mkstemp(name.data());
  if (fd >= 0)
    close(fd);
  return name;
}

Brelix *g_client = nullptr;
std::string g_file;

// What a light kind answers for a rebuilt window: never created, never shown, only not null.
DMDIChild *Token() {
  static DMDIChild *token = new DMDIChild(nullptr, "", 25400, nullptr);
  return token;
}

void RegisterLightWindowKinds() {
  for (int k = 0; k < kWindowKindCount; ++k) {
    const auto kind = static_cast<WindowKind>(k);
    WindowKindEntry e;
    if (const WindowKindEntry *real = FindWindowKind(kind))
      e = *real;
    e.kind = kind;
    e.readRecord = [](platform::MdiClient &, const ProjectWindowRecord &, xdfile &) -> DMDIChild * {
      return Token();
    };
    RegisterWindowKind(std::move(e));
  }
}

// Nothing unsaved: the next open asks no closing question.
void MarkSaved(Brelix &c) {
  c.StateBroadcast(4, kProjectKinds);
  for (BrelixData *set = c.dataSets.first; set; set = set->next)
    set->flags &= ~static_cast<uint32_t>(DsModified);
  c.SetModified(false);
  c.descriptionChanged = false;
}

} // namespace

// fontconfig keeps its caches until the process ends (nothing of ours).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Every open writes the recent projects to the settings file (with fsync): in memory
  // where the system offers it.
  char shm[] = "/dev/shm/project_fuzz_cfg_XXXXXX";
  char dir[] = "/tmp/project_fuzz_cfg_XXXXXX";
  if (mkdtemp(shm))
    setenv("ORVALIS_CONFIG_DIR", shm, 1);
  else if (mkdtemp(dir))
    setenv("ORVALIS_CONFIG_DIR", dir, 1);
  static platform::Application app("OrvalisFuzz");
  static DialoglessPrompter prompter(true);
  platform::SetPrompter(&prompter);
  RegisterProgramWindowKinds();
  RegisterLightWindowKinds();
  g_client = new Brelix;
  g_client->Create();
  g_file = TempName(access("/dev/shm", W_OK) == 0 ? "/dev/shm/project_fuzz_XXXXXX"
                                                  : "/tmp/project_fuzz_XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(g_file.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Brelix &c = *g_client;
  MarkSaved(c);
  c.OpenProject(g_file.c_str(), false);
  platform::Application::Current()->PumpWaitingMessages();
  MarkSaved(c);
  c.OpenProject("", false);
  platform::Application::Current()->PumpWaitingMessages();
  platform::Application::Current()->DeleteDestroyedPeers();
  return 0;
}
