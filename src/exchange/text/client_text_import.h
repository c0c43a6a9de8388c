#pragma once
// The main client's text import, Brelix::ImportTextFile (client_text_import.cpp); it starts
// from the remembered options, ClientTextImportOptions (script/text_import_options.h).

#include "exchange/text/text_import.h"
