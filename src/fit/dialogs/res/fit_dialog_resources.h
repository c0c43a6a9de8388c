#pragma once
// Templates of the fit dialogs: the editor of user-defined fit functions with the menu of its
// Ok arrow, and the model choice.

// Editor of a user-defined fit function.
inline constexpr int kUserFuncDialogId = 1340;
inline constexpr int kUserFuncHelp = 7735;
inline constexpr int kUserFuncEditId = 1341;
inline constexpr int kUserFuncCheckId = 1342;
inline constexpr int kUserFuncTestId = 1343;
inline constexpr int kUserFuncXId = 1344;
inline constexpr int kUserFuncOkId = 1345;
inline constexpr int kUserFuncArrowId = 1346;
inline constexpr int kUserFuncInsertId = 1347;
inline constexpr int kUserFuncMenuId = 1350;
inline constexpr int kUserFuncFreshId = 1351;
inline constexpr int kUserFuncKeepId = 1352;
inline constexpr int kUserFuncDiagramId = 1353;

// Model choice.
inline constexpr int kFitModlDialogId = 9670;
inline constexpr int kFitModlHelp = 8210;
inline constexpr int kFitModlListId = 9671;
inline constexpr int kFitModlFormulaId = 9672;

// Fit-parameter dialog (ids of its own in fit_dialog.h): its menu bar and accelerators.
inline constexpr int kFitDialogMenuBarId = 9600;
int RegisterFitDialogResources();

// Add the templates to the application's module (once); return the dialog id.
int RegisterUserFuncResources();
int RegisterFitModlResources();
