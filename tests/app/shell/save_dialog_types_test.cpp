// Every save dialog of the program that offers several types, run as the real dialog and answered
// as a person does: a type chosen in its list and a name typed without extension. The name gets
// the chosen type's extension (so the type decides the format), and the chosen type comes back.

#include "app/client/file_filters.h"
#include "app/texts/file_edit.h"
#include "base/datafile/support/temp_dir.h"
#include "fit/window/fit_frame.h"
#include "image/files/image_save.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/prompt/timer_steps.h"
#include "platform/qt_prompter.h"
#include "plot/window/plot_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

struct SaveTypes {
  const char *what;
  std::string filter;
  std::string defaultExt;
  std::vector<std::string> added; // the extension added for each type, in the list's order
};

TEST(SaveDialogTypes, ANameWithoutExtensionGetsTheChosenTypesExtension) {
  const FName editName = BitmapView::MakeEditFileName();
  const SaveTypes lists[] = {
      {"Bild speichern, Bilder konvertieren, Master speichern",
       kSaveImageFilter,
       "png",
       {"png", "png", "jpg", "tif", "tif", "fits", "bmp", "xdf", "png", "png"}},
      {"Bilder-Stack exportieren", kStackExportFilter, "png", {"tif", "fits", "png", "xdf", "png"}},
      {"Bild mit Pixel-Gewichten", kWeightsExportFilter, "png", {"png", "tif", "fits", "xdf", "png"}},
      {"Editor, RTF-Text", FileEdit::kFilter, "rtf", {"rtf", "rtf", "txt", "qcm", "rtf"}},
      {"Plot speichern", PlotWindow::kSaveFilter, "qgm", {"qgm", "xdf", "qgm"}},
      {"Datensätze exportieren (Text, Asyst, Bitmap, Excel)",
       kImportFilter,
       "txt",
       {"txt", "dat", "trn", "xls", "bmp", "xdf", "txt"}},
      {"Fit-Modell speichern", FitFrame::kModelFilter, "fmo", {"fmo", "xdf", "fmo"}},
      {"Bildbearbeitung speichern", editName.Filter(), editName.DefaultExt(), {"qim", "xdf", "qim"}},
  };
  TempDir temp;
  for (const SaveTypes &list : lists) {
    ASSERT_EQ(ParseFileFilter(list.filter).size(), list.added.size()) << list.what;
    for (int type = 1; type <= static_cast<int>(list.added.size()); ++type) {
      QtPrompter qt;
      Answerer answerer;
      answerer.steps = {[] { return QtPrompter::ViewOpenDialog().has_value(); },
                        [type] { return QtPrompter::ChooseFileType(type); },
                        [] { return QtPrompter::TypeFileName("konvert"); },
                        [] { return QtPrompter::AcceptOpenDialog(); }};
      FileDialogSpec spec;
      spec.filter = list.filter;
      spec.defaultExt = list.defaultExt;
      spec.initialDir = temp.path.string();
      const auto result = qt.AskSaveFile(nullptr, spec);
      ASSERT_TRUE(result && result->names.size() == 1) << list.what << ", type " << type;
      EXPECT_EQ(result->names[0], "konvert." + list.added[static_cast<size_t>(type - 1)])
          << list.what << ", type " << type;
      EXPECT_EQ(result->filterIndex, type) << list.what;
    }
  }
}

} // namespace
