/*
 * Calls the family registration functions one after another; a new family gets its handlers
 * installed only once its function is declared in the included header and called here.
 */
#include "script/builtins/builtin_families.h"

void RegisterBuiltinFamilies() {
  RegisterMathFunctions();
  RegisterReductions();
  RegisterArrayConstruction();
  RegisterFourierFunctions();
  RegisterSortingFunctions();
  RegisterPolynomialFunctions();
  RegisterFilterFunctions();
  RegisterInterpolationFunctions();
  RegisterViewFunctions();
  RegisterColourFunctions();
  RegisterCoordinateMap();
  RegisterWindowHandleFunctions();
  RegisterClipboardFunctions();
  RegisterFileFunctions();
  RegisterDataSetFunctions();
  RegisterImageFunctions();
  RegisterPlotFunctions();
  RegisterFitFunctions();
}
