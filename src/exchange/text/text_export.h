#pragma once
// Data sets as text tables: the options of a text export, the shapes a data set may have for
// it, the data lines of each layout, and the choice of layout and separators in "Datensätze als
// Text exportieren:".

#include <cstdint>
#include <string>
#include <vector>

class AsciiFile;
class d2DSet;
namespace platform {
class Window;
}

// Texts of a text export; null: separator asked in the comment dialog, no prefix, no suffix.
struct TextExportOptions {
  const char *separator = nullptr;
  const char *prefix = nullptr; // before every data line
  const char *suffix = nullptr; // after every data line
};

enum TextExportLayout : int {
  TextExpColumns = 0,
  TextExpRows = 1,
  TextExpMatrix = 2,
  TextExpMatrixXY = 3,
  TextExpCoordinates = 4,
};

enum : uint32_t {
  TextExpNameLine = 0x01,    // the set's name as a line (without the comment dialog)
  TextExpFileLine = 0x02,    // the set's remembered file as a line
  TextExpAskComments = 0x04, // the comment dialog per set
  TextExpNoFilePreset = 0x08, // the comment dialog does not preset the file name
  TextExpDecimalComma = 0x10,
};

// The values of a data set as the export sees them: copies in double, each array in its
// memory order (a 2-D field column by column of its first dimension: one text row per X).
struct TextExportData {
  enum Kind { Grid, Cloud, Curve, Single };
  Kind kind = Single;
  std::vector<double> x, y, z; // Single: the one array in x
  uint32_t rows = 0;           // the first dimension of a 2-D field (Grid, or Single 2-D)
  uint32_t columns = 0;        // its second dimension; 0 for 1-D data
};

// False when the arrays form no shape the export takes: a grid or an equal-length X/Y/Z list,
// equal-length X and Y, or exactly one array of at most two dimensions.
bool TextExportShape(const d2DSet &set, TextExportData &data);

// The data lines of one set in the layout, each framed by the options' prefix and suffix; null
// or the German message of a layout the data does not suit. Allocation failures throw.
const char *WriteTextExportData(AsciiFile &file, const TextExportData &data, int layout,
                                const TextExportOptions &options);

// What dialog 15840 chose.
struct TextExportChoice {
  int layout = TextExpColumns;
  uint32_t flags = 0;
  std::string separator;
};

// The dialog 15840 on the program-wide record; false when cancelled.
bool AskTextExportFormat(platform::Window *owner, TextExportChoice &choice);
// Adds the dialog's template to the application's module (once); returns its id.
int RegisterTextExportResources();

inline constexpr int kTextExportDialogId = 15840;
inline constexpr int kTextExportHelp = 5220;
inline constexpr int kTextExportLayoutGroupId = 15842; // buttons 15843-15847 in menu order
inline constexpr int kTextExportFirstCheckId = 15848;  // four check boxes, bits 0-3
