#pragma once
// The data-set choosers and the subrange dialog in the main client: command 7186, client
// requests 10, 11 and the data-set service with index 0, and the notices the client passes to
// its modeless data-set dialogs.

class Brelix;

// Fills the client's hooks; the ones that were set before are passed on.
void InstallDataSetDialogs(Brelix &client);

// Sets the plot windows' grid hooks (plot/window/plot_hooks.h): their curve data editors, the
// number grids of their property dialogs and the plot-curve dialog.
void InstallPlotGridHooks();
