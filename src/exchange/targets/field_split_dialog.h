#pragma once
// Dialog 15830 "2D Datenfeld importieren:": how a two-dimensional field read from a file or a
// spreadsheet becomes data sets, split by columns or rows, kept as one field or read as a
// three-dimensional line, with the program-wide options of the split.

#include <cstdint>

namespace platform {
class Window;
}

inline constexpr int kFieldSplitDialogId = 15830;
inline constexpr int kFieldSplitFirstCheckId = 15831;  // the four options, bits 0-3
inline constexpr int kFieldSplitFirstButtonId = 15835; // the four choices, in their order

// Option bits.
inline constexpr uint32_t kFieldFirstAsX = 0x1;     // the first row or column gives X
inline constexpr uint32_t kFieldOwnX = 0x2;         // every set its own X, not the first's
inline constexpr uint32_t kFieldSheetComment = 0x4; // the sheet's name into the comment
inline constexpr uint32_t kFieldFileComment = 0x8;  // the file's name into the comment

// Choices of the dialog.
enum FieldSplitChoice : int {
  FieldSplitCancelled = 0,
  FieldSplitColumns = 1,
  FieldSplitRows = 2,
  FieldKeep2D = 3,
  Field3DLine = 4,
};

// The options for the program's run; they start as bits 0, 2 and 3.
uint32_t &FieldSplitOptions();

// Asks how to split: firstAsX offers the option of bit 0, threeLines the 3-D line (the field
// has three rows or three columns). The choice; the options are kept unless cancelled.
int AskFieldSplit(platform::Window *parent, bool firstAsX, bool threeLines);

// Registers the template (once); answers its id.
int RegisterFieldSplitResources();
