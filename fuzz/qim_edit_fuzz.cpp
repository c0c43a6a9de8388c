// Reads the input as an image-edit file into an image window, as opening a .qim file would:
// every edit of the container in turn, for a temporary copy (mode 2) and into the window
// (mode 0, with the choice of the image source). Questions are answered No or OK at once. Any
// crash, hang or runaway allocation is a finding.

#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "base/datafile/xdf_mem_file.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/application.h"

#include "fuzz_prompter.h"
#include "fuzz_temp_file.h"

#include <cstdint>
#include <cstdlib>

// fontconfig keeps its caches until the process ends (nothing of ours).
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static platform::Application app("OrvalisFuzz");
  static DialoglessPrompter prompter(true);
  platform::SetPrompter(&prompter);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = FuzzInputFile(data, size, ".qim");
  XtdDataFile file;
  if (file.Open(name.c_str(), false))
    return 0;
  const uint32_t edits = file.CountEntries(XDF_IMAGE_EDIT);
  for (uint32_t n = 0; n < edits && n < 4; ++n) {
    BitmapView copy;
    copy.ReadEdit(file, static_cast<int32_t>(n), 2, name.c_str());
    BitmapView window;
    window.ReadEdit(file, static_cast<int32_t>(n), 0, name.c_str());
    // What was read is written again, as saving would.
    XtdMemFile out;
    if (!out.CreateImage(0, ""))
      window.WriteEdit(out, false);
  }
  // The next edit after the current entry, as a project restores it.
  file.SetCurrentEntry(0);
  BitmapView restored;
  restored.ReadEdit(file, -1, 1, name.c_str());
  file.Close(false);
  return 0;
}
