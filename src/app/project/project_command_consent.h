#pragma once
// The commands a project carries (user tool buttons and event bindings) run in full mode on
// window and data-set events, so a project from someone else could run anything on opening.
// As with macros in office files, the person allows them once per project file: the answer
// "Ja" is remembered with the path and the digest of the file's content, and renewed whenever
// the program saves the project itself, so the person's own projects ask at most once.

#include <string>

class Brelix;

// After a project was read from file: its entries were read inactive. They become active when
// this path with this content was allowed before, or, with ask set, when the person allows
// them now (remembered). Without an answer "Ja" they stay inactive: kept, saved back
// unchanged, never run.
void ConsentToProjectCommands(Brelix &client, const std::string &file, bool ask);

// After the program saved the project in file: remembered as allowed when it holds entries
// and all of them are active.
void RememberProjectCommands(Brelix &client, const std::string &file);
