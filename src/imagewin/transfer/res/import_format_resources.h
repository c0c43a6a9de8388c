#pragma once
// Dialog 17180 "Zielformat für Bild-Import:": the number format an imported image is converted
// to, or a new image window instead.

inline constexpr int kImportFormatDialogId = 17180;
inline constexpr int kImportFormatGroupId = 17181; // radio buttons 17182-17186
inline constexpr int kImportFormatChoices = 5;

// Adds the template to the application's module (once); returns its id.
int RegisterImportFormatResources();
