#pragma once
// The main client's remembered text-import options: the defaults, but one editable ordinate
// series. Brelix::ImportTextFile (client_text_import.cpp) starts from them.

#include "exchange/text/text_import.h"

TextImportOptions &ClientTextImportOptions();
