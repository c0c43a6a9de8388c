#pragma once
// Dialog template of the total-size run: bar and status text of the job dialogs, button 1 takes
// the last size for every image still without one, button 2 cancels.

inline constexpr int kTotalSizeDialog = 18990;

// Adds the template to the application's module (once); returns id.
int RegisterTotalSizeResources(int id);
