#pragma once
// Registration of the statement built-ins (control statements, EXEC, EVAL, queries), the
// output and format functions, the text functions and the file-name and date functions.

#include <cstdint>

void RegisterControlStatements();
void RegisterOutputFunctions();
void RegisterTextFunctions();
void RegisterFileDateFunctions();
void RegisterDialogFunctions();
void RegisterToolStatements();
void RegisterColourLoops();
// All of the above (idempotent).
void RegisterStatementBuiltins();

class Arry;
// Writes a number into the element of array at a position in element order (last index fastest).
void StoreArrayElement(Arry &array, uint64_t linear, double value);

// Status code of the last star detection, answered by GETERROR.
void SetLastStarStatus(int32_t status);
// Why a window refused a command's work (a fit formula; null or empty: nothing refused),
// answered by GETERROR as a text until the next star detection or the next such answer.
void SetLastErrorText(const char *text);
