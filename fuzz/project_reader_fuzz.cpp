// Opens the input as a project through the main client, as the project menu would: header,
// description, data-set groups, window records with the command window's text, variables,
// recent lists, tool buttons and layer names. Every prompt is answered at once (No to the
// newer-format question). Any crash, hang or runaway allocation is a finding.

#include "app/client/brelix.h"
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

} // namespace

// fontconfig keeps its caches until the process ends (nothing of ours).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char dir[] = "/tmp/project_fuzz_cfg_XXXXXX";
  if (mkdtemp(dir))
    setenv("ORVALIS_CONFIG_DIR", dir, 1);
  static platform::Application app("OrvalisFuzz");
  static DialoglessPrompter prompter(true);
  platform::SetPrompter(&prompter);
  RegisterProgramWindowKinds();
  g_client = new Brelix;
  g_client->Create();
  g_file = TempName("/tmp/project_fuzz_XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(g_file.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Brelix &c = *g_client;
  // Nothing unsaved: the open asks no closing question.
  c.StateBroadcast(4, kProjectKinds);
  for (uint32_t i = 0; i < c.DataSetCount(); ++i)
    c.DataSet(static_cast<int>(i))->flags &= ~static_cast<uint32_t>(DsModified);
  c.SetModified(false);
  c.descriptionChanged = false;
  c.OpenProject(g_file.c_str(), false);
  platform::Application::Current()->PumpWaitingMessages();
  return 0;
}
