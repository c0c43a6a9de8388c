#pragma once
// The plot windows' file hooks (plot/window/plot_hooks.h): the file information dialog and the
// text and spreadsheet imports of curves.

// Sets the hooks; called where the program or a test program starts.
void InstallPlotFileHooks();
