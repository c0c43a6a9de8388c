#pragma once
// Registration of the built-in function families with the symbol table.

void RegisterMathFunctions();
void RegisterReductions();
void RegisterArrayConstruction();
void RegisterColourFunctions();
void RegisterFourierFunctions();
void RegisterPolynomialFunctions();
void RegisterSortingFunctions();
void RegisterFilterFunctions();
void RegisterInterpolationFunctions();
void RegisterViewFunctions();
void RegisterCoordinateMap();
void RegisterWindowHandleFunctions();
void RegisterClipboardFunctions();
void RegisterFileFunctions();
void RegisterDataSetFunctions();
void RegisterImageFunctions();
void RegisterPlotFunctions();
void RegisterFitFunctions();

// Installs the handlers of every family (called once when the symbol table is built).
void RegisterBuiltinFamilies();
