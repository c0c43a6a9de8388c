#pragma once
// Dialog templates of the progress and job dialogs.

inline constexpr int kProgressSimple = 1390;   // bar, status text, Cancel
inline constexpr int kProgressSimpleOk = 1391; // bar, status text, OK and Cancel
inline constexpr int kProgressJob = 1392;      // bar, status text, Finish, Pause, Cancel
inline constexpr int kProgressLog = 1393;      // as 1392 with a log box
inline constexpr int kProgressAlignLog = 1394; // as 1393, larger, with a second edit 101

inline constexpr int kProgressBarId = 1396;
inline constexpr int kProgressFinishId = 1397;
inline constexpr int kProgressTextId = 1398;
inline constexpr int kProgressLogId = 1399;
inline constexpr int kProgressStartCmd = 1400;

// Adds the templates to the application's module (once); returns id.
int RegisterProgressResources(int id);
