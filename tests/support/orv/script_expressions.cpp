// Test programs on the library start as the program does: the command language evaluates the
// expression texts of the folders below it (number fields, labels, rich-text codes).

#include "script/script_run.h"

#include <gtest/gtest.h>

namespace {

class ScriptExpressionsEnvironment : public ::testing::Environment {
public:
  void SetUp() override { RegisterScriptExpressions(); }
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ScriptExpressionsEnvironment);

} // namespace
