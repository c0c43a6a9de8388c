#pragma once
// The dialog template "Diagramm erzeugen".

inline constexpr int kDiagStyleTemplateId = 1400;
inline constexpr int kDiagStyleLoadId = 1401;      // "&Vorlage laden"
inline constexpr int kDiagStyleContourId = 1402;   // "mit &Konturlinien"
inline constexpr int kDiagStyleTypeGroupId = 1405; // 1406 2D, 1407 3D, 1408 top view
inline constexpr int kDiagStyleFormGroupId = 1409; // 1410 standard, 1411 simple

// Adds the template to the application's module (once); returns kDiagStyleTemplateId.
int RegisterDiagStyleResources();
