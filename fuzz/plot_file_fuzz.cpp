// Loads the input as a plot file into a plot window every way the window reads files: the whole
// plot and its settings (ReadPlot), plot settings, diagrams and diagram parts with curves and
// bare data (LoadElements kinds 1-3), each object on its own (LoadXdfObject) and the template
// reader. Message boxes answer OK and decline questions; the window's own dialogs (choices of
// plots, diagrams, curves, axis groups, the text import) are confirmed as they open, so the
// reading behind them runs too. Any crash, hang or runaway allocation is a finding.

#include "base/datafile/file_kind.h"
#include "base/datafile/xdf_file.h"
#include "diagram/diagram.h"
#include "fuzz_prompter.h"
#include "fuzz_temp_file.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "plot/props/new_diagram.h"
#include "plot/window/plot_window.h"
#include "script/script_run.h"
#include "ui/dialog/hdialog.h"
#include "ui/files/fname.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Confirms every modal dialog below the window, then cancels one that refuses to close.
class DialogConfirmer : public platform::Window {
public:
  explicit DialogConfirmer(platform::Window &owner) : owner_(owner) {
    Create();
    SetTimer(1, 1);
  }
  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    if (m.msg != platform::WM_TIMER)
      return Window::Respond(m);
    for (platform::Window *w : owner_.GetChildren())
      if (auto *d = dynamic_cast<HDialog *>(w);
          d && d->Exists() && (d->IsExecuting() || d->InOwnModalLoop())) {
        const int button = tries_++ < 2 ? platform::IDOK : platform::IDCANCEL;
        d->SendMessage(platform::WM_COMMAND, platform::CommandWParam(button, platform::BN_CLICKED),
                       0);
        return 0;
      }
    tries_ = 0;
    return 0;
  }

private:
  platform::Window &owner_;
  int tries_ = 0;
};

PlotWindow *g_plot = nullptr;

void Reset(PlotWindow &plot) {
  plot.Clear();
  plot.UndoList().Clear();
  plot.SetModified(false);
  plot.LoadOptions() = PlotLoadOptions{};
}

} // namespace

// fontconfig keeps its caches until the process ends (nothing of ours).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char dir[] = "/tmp/plot_file_fuzz_cfg_XXXXXX";
  if (mkdtemp(dir))
    setenv("ORVALIS_CONFIG_DIR", dir, 1);
  static platform::Application app("OrvalisFuzz");
  RegisterScriptExpressions();
  static DialoglessPrompter prompter(true);
  platform::SetPrompter(&prompter);
  g_plot = new PlotWindow(nullptr, "Fuzz");
  g_plot->Create();
  static DialogConfirmer confirmer(*g_plot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = FuzzInputFile(data, size, ".qgm");
  PlotWindow &plot = *g_plot;
  Reset(plot);
  {
    XtdDataFile file;
    if (!file.Open(name.c_str(), false)) {
      plot.ReadPlot(file, name.c_str(), false, -2);
      plot.ReadPlot(file, name.c_str(), true, 0);
      file.Close(false);
    }
  }
  for (int16_t kind = PlotLoadSettings; kind <= PlotLoadParts; ++kind) {
    const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
      break;
    PlotLoadOptions options;
    options.kind = kind;
    options.parts = kind == PlotLoadParts ? PlotPartAll : PlotPartCurves;
    options.targetDiagram = plot.Diagrams().Count() > 0 ? 1 : 0;
    options.targetCurve = 1;
    plot.LoadElements(handle, name.c_str(), options, FK_XDF);
    ::close(handle);
  }
  Reset(plot);
  for (int32_t index = 0; index < 64; ++index)
    plot.LoadXdfObject(2, index, name.c_str());
  Reset(plot);
  FName templateName;
  templateName.SetOwner(&plot);
  templateName.SetExternal(name.c_str());
  // The template reader's diagram is freed as the owner it returns goes.
  LoadDiagramTemplate(templateName, "Vorlage", 255, -1);
  platform::Application::Current()->PumpWaitingMessages();
  platform::Application::Current()->DeleteDestroyedPeers();
  return 0;
}
