#pragma once
// The printers a test program finds: the test environment gives every program the one printer
// kTestPrinter, whatever the machine has, so that no test depends on it; a test puts another
// list in place for its run (an empty one: a machine without a printer).

#include "platform/printer.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::test {

inline constexpr char kTestPrinter[] = "Testdrucker";

class SystemPrintersAre {
public:
  explicit SystemPrintersAre(std::vector<std::string> names)
      : previous_(SetPrinterLookup([names = std::move(names)] { return names; })) {}
  ~SystemPrintersAre() { SetPrinterLookup(std::move(previous_)); }
  SystemPrintersAre(const SystemPrintersAre &) = delete;
  SystemPrintersAre &operator=(const SystemPrintersAre &) = delete;

private:
  PrinterLookup previous_;
};

} // namespace platform::test
