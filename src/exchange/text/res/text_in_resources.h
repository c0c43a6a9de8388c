#pragma once
// The dialog template "Datei im Textformat laden".

inline constexpr int kTextInTemplateId = 15800;
inline constexpr int kTextInCommentsId = 15801; // "&Kommentarzeilen"
inline constexpr int kTextInXId = 15802;
inline constexpr int kTextInYId = 15803;
inline constexpr int kTextInZId = 15804;
inline constexpr int kTextInFileInfoId = 15805; // "Datei-&Info anzeigen"
inline constexpr int kTextInFileNameId = 15807;
inline constexpr int kTextInSetsId = 15808;        // "&Anzahl Ordinaten-Sätze"
inline constexpr int kTextInSeparateXId = 15809;   // one abscissa per ordinate
inline constexpr int kTextInLayoutGroupId = 15810; // 15811..15817, one per layout
inline constexpr int kTextInXLabelId = 15820;
inline constexpr int kTextInPlaceholderId = 15821;  // "&Platzhalter"
inline constexpr int kTextInReplacementId = 15822;  // "&Ersatzwert"
inline constexpr int kTextInDecimalGroupId = 15823; // hidden: 15824 point, 15825 comma
inline constexpr int kTextInOkForAllId = 15826;     // "Ok für a&lle"

// Adds the template to the application's module (once); returns kTextInTemplateId.
int RegisterTextInResources();
