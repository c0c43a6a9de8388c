#pragma once
// What the main client and the start-up know of the command window.

#include <functional>

class Brelix;

// printf-style text output of the arrays, sent to the command window: cut to 207 characters;
// the number of characters, or -1 when formatting failed.
int ArrayPrintHook(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Where array print output goes (the command window registers itself); null: nowhere. A
// negative answer of the sink (a stop was requested) fails the print.
void SetArrayPrintSink(std::function<int(const char *text)> sink);
// The command window's hooks in the client: its menu commands, command files posted to the
// client, tool buttons and event links, and the array print sink.
void InstallCommandWindow(Brelix &client);
