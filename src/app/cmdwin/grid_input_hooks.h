#pragma once
// The command window's INPUT of an array or a data set edits it in the grid input dialog, which
// is built on the data-entry grids above the command window. The grids set this hook with
// RegisterGridInputHooks (datasets/grid/grid_input_dialog.h) where the program, a command-file
// run or a test program starts.

class Arry;
class d2DSet;
namespace platform {
class Window;
}

struct GridInputHooks {
  // The dialog over array, or over set when array is null; empty cells and unbounded values are
  // accepted. True for OK, which has written the edits back.
  bool (*edit)(platform::Window *parent, const char *caption, const char *prompt, Arry *array,
               d2DSet *set, const char *help) = nullptr;
};

inline GridInputHooks &TheGridInputHooks() {
  static GridInputHooks hooks;
  return hooks;
}
