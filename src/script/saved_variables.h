#pragma once
// The command language's variables in a project: one entry of numbers, handles and names,
// followed by one entry per array and text.

#include <cstdint>

class xdfile;
class NewStr;
class ScriptEnv;

const char *SaveVariables(xdfile &container, uint16_t aux, NewStr &warning);
// entry -1: the next variables entry from the current position.
const char *RestoreVariables(int32_t entry, xdfile &container, NewStr &warning, ScriptEnv *env);
