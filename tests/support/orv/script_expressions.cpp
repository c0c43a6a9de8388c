// Test programs on the library start as the program does: the command language evaluates the
// expression texts of the folders below it (number fields, labels, rich-text codes), and the plot
// windows reach the data-entry grid and the imports through their hooks.

#include "datasets/dialogs/dataset_dialogs.h"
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
  }
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ScriptExpressionsEnvironment);

} // namespace
