// Every GUI-capable test program runs with one application and a scripted prompter that fails any
// prompt a test did not script, so nothing ever waits for a person; it finds one printer, the
// same on every machine.

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/scripted_prompter.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

class PlatformEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    app_ = new platform::Application("OrvalisTests");
    prompter_ = new platform::ScriptedPrompter;
    prompter_->SetFailureHandler([](const std::string &what) { ADD_FAILURE() << what; });
    platform::SetPrinterLookup([] { return std::vector<std::string>{platform::test::kTestPrinter}; });
  }
  void TearDown() override {
    // The program's Qt application outlives the tests: end an office they started now, so that
    // it does not go on writing its profile after the program's folders are gone.
    platform::ShutdownAutomation();
    platform::SetPrinterLookup(nullptr);
    delete prompter_;
    delete app_;
  }

private:
  platform::Application *app_ = nullptr;
  platform::ScriptedPrompter *prompter_ = nullptr;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new PlatformEnvironment);

} // namespace
