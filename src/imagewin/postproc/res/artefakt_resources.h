#pragma once
// Template 18800 "Bilddarstellung bearbeiten": the fine tuning of the Bayer artefact correction.

inline constexpr int kArtefaktDialogId = 18800;
inline constexpr int kArtefaktRedSliderId = 18815; // value display on id + 1
inline constexpr int kArtefaktGreenSliderId = 18817;
inline constexpr int kArtefaktBlueSliderId = 18819;
inline constexpr int kArtefaktNeutralId = 18858;
// Five boxes from 18866: red, green, blue, the result in a new window, keep the sub-field.
inline constexpr int kArtefaktRedCheckId = 18866;
inline constexpr int kArtefaktNewWindowId = 18869;
inline constexpr int kArtefaktSubFieldId = 18870;
inline constexpr int kArtefaktHelpContext = 7657;

// Adds the template to the application's module (once); returns its id.
int RegisterArtefaktResources();
