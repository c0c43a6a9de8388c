#pragma once
// The picture checks of the property dialogs: a dialog shown modeless is rendered into a PNG in
// ORV_PROPS_PNG_DIR (default: the current folder), for a person to look at.

#include "platform/dc.h"
#include "ui/dialog/hdialog.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace plottest {

inline std::string PicturePath(const char *name) {
  const char *dir = std::getenv("ORV_PROPS_PNG_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

// Creates dialog (when it is not yet shown), renders it and writes name; the dialog stays.
inline void SnapDialog(HDialog &dialog, const char *name) {
  if (!dialog.Exists()) {
    ASSERT_TRUE(dialog.Create());
  }
  dialog.Show(platform::SW_SHOW);
  uitest::Pump(20);
  const platform::Rect r = dialog.GetClientRect();
  platform::MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(platform::RenderWindow(dialog, dc));
  EXPECT_TRUE(dc.SavePng(PicturePath(name)));
}

} // namespace plottest
