// The requests every window answers, driven by a whole command file on a plot, an image window
// and the command window (its THIS) of the started program, as a user's file would drive them.

#include "script/driver_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kData = std::string(ORV_TEST_DATA_DIR) + "/script/";

TEST(WindowRequestsByCommandFile, TitlesShowPlaceFindAndClose) {
  const DriverRun run =
      RunDriver(kData + "window_requests.qcm", "--open=plot --open=image --open=command");
  const std::string expected =
      " titel:Plot 1 |Bild 1 |Befehlseingabe\r\n"
      " neu:15303 |Messplot Nord |5099 |Eingabe\r\n"
      // By caption ignoring case, by its end, by number; no data view to find.
      " suche:Plot 1 (\"Messplot Nord\") |Plot 1 (\"Messplot Nord\") |Bildbearbeitung 1 (\"Bild "
      "1\") |0\r\n"
      // 13 maximises (current layer), 5 is not served, 10 hides only outside the layer.
      " zeigen:15303 |0 |20303 |20303 |0 |5099\r\n"
      " lage:15303 |15303 |20303 |5099 |15303 |15303 |20303\r\n"
      // VIEW opens a data view (of an empty data set: nothing to show in its title), which FIND
      // then finds and CLOSE closes.
      " ansicht:1 |Datenansicht  |Datenansicht 1 (\"Datenansicht \") |1 |0\r\n"
      // Once closed, a window answers 0 (and an empty title) to everything.
      " schliessen:1 |0 | |0 |0 |1 |1 |0\r\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.status, 0);
}

TEST(WindowRequestsByCommandFile, WindowsOfAClientWithoutThemAreNotFound) {
  const DriverRun run = RunDriverLines("HANDLE V\nV = FIND(1, 1)\nPRINT(ISVALID(V))\n"
                                       "V = FIND(2, 1)\nPRINT(ISVALID(V))\n"
                                       "V = FIND(5, 1)\nPRINT(ISVALID(V))\n");
  EXPECT_EQ(run.output, "000");
  EXPECT_EQ(run.status, 0);
}

} // namespace
