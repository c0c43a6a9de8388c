// Test programs on the library start as the program does: the command language evaluates the
// expression texts of the folders below it (number fields, labels, rich-text codes), the plot
// windows reach the data-entry grid and the imports through their hooks, and the command window's
// INPUT of arrays and data sets opens the grids' dialog.

#include "datasets/dialogs/dataset_dialogs.h"
#include "datasets/grid/grid_input_dialog.h"
#include "exchange/targets/plot_file_hooks.h"
#include "script/script_run.h"

#include <gtest/gtest.h>

namespace {

class ScriptExpressionsEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    RegisterScriptExpressions();
    InstallPlotGridHooks();
    InstallPlotFileHooks();
    RegisterGridInputHooks();
  }
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ScriptExpressionsEnvironment);

} // namespace
