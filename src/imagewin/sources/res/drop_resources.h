#pragma once
// The push-button dialogs that ask what to do with dropped files: 19260 for several files or a
// folder, 19261 (with the master and bad-pixel buttons) for one file.

inline constexpr int kDropManyDialogId = 19260;
inline constexpr int kDropOneDialogId = 19261;
inline constexpr int kDropLightId = 19262;
inline constexpr int kDropAppendId = 19263;
inline constexpr int kDropDarksId = 19264;
inline constexpr int kDropFlatsId = 19265;
inline constexpr int kDropMasterDarkId = 19266;
inline constexpr int kDropMasterBiasId = 19267;
inline constexpr int kDropMasterFlatId = 19268;
inline constexpr int kDropBadPixelsId = 19269;
inline constexpr int kDropSettingsCheckId = 19272;
inline constexpr int kDropOverwriteCheckId = 19273;

// Adds both templates to the application's module (once); returns the template id asked for.
int RegisterDropResources(int id);
