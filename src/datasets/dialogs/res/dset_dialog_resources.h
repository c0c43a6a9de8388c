#pragma once
// Dialog templates of the data-set choosers: several data sets (17080), one data set (17081),
// the data view's choice (17025), the plot curves (17010), and the data subrange (17090).

#include <cstdint>

// "Datensätze auswählen".
inline constexpr int kDSetSelDialogId = 17080;
inline constexpr int kDSetSmplSelDialogId = 17081;
inline constexpr int kDSetSelListId = 17082;
inline constexpr int kDSetSelPromptId = 17083;
inline constexpr int kDSetSelAllId = 17084;
inline constexpr int kDSetSelNoneId = 17085;
inline constexpr int kDSetSelUnsavedId = 17086;
inline constexpr int kDSetSelMarkLabelId = 17087;
inline constexpr int32_t kDSetSelHelp = 7640;

// "Daten und Optionen für Datenansicht wählen".
inline constexpr int kDiagrDialogId = 17025;
inline constexpr int kDiagrListId = 17026;
inline constexpr int kDiagrLineId = 17027;   // "&Kurve", three states
inline constexpr int kDiagrSymbolId = 17028; // "&Symbol", three states
inline constexpr int kDiagrColourId = 17029; // colour edit, palette button 17030
inline constexpr int kDiagrPaletteId = 17030;
inline constexpr int kDiagrLabelsId = 17031; // "&Datenpunktbeschriftung", three states
inline constexpr int kDiagrMarkId = 17032;   // shown (entry bit 0)
inline constexpr int kDiagrAllId = 17033;
inline constexpr int kDiagrInvertId = 17034;
inline constexpr int kDiagrShownId = 17035;
inline constexpr int kDiagrMarkedId = 17036;
inline constexpr int kDiagrOwnId = 17037; // own display settings of the view
inline constexpr int kDiagrPreviewId = 17038;
inline constexpr int kDiagrColourLabelId = 17039;
inline constexpr int32_t kDiagrHelp = 7625;

// "Plotkurven auswählen".
inline constexpr int kPAuswahlDialogId = 17010;
inline constexpr int kPAuswahlListId = 17011;
inline constexpr int kPAuswahlCopyId = 17012; // "als &Kopie": entry bit 2 clear
inline constexpr int kPAuswahlMarkId = 17013; // marked for the plot (bit 0)
inline constexpr int kPAuswahlAllId = 17014;
inline constexpr int kPAuswahlColourId = 17015; // colour edit, palette button 17016
inline constexpr int kPAuswahlPaletteId = 17016;
inline constexpr int kPAuswahlAxisGroupId = 17017; // "Bezugsachse": buttons 17018, 17019
inline constexpr int kPAuswahlLeftId = 17018;
inline constexpr int kPAuswahlNewAxisId = 17019;
inline constexpr int kPAuswahlInvertId = 17020;
inline constexpr int kPAuswahlMarkedId = 17021;
inline constexpr int kPAuswahlFileId = 17022; // "Daten aus einer Datei laden"
inline constexpr int kPAuswahlPreviewId = 17023;
inline constexpr int kPAuswahlColourLabelId = 17024;
inline constexpr int kPlotListLabelId = 15381;
inline constexpr int kDiagramListLabelId = 15383;
inline constexpr int32_t kPAuswahlHelp = 7620;

// "Datenausschnitt" of data sets.
inline constexpr int kSubDialogId = 17090;
inline constexpr int kSubSetBoxId = 17093;
inline constexpr int kSubSkipId = 17097; // "&Nicht ändern"
inline constexpr int kSubSwapId = 17098; // "«  &X<>Y"
inline constexpr int kSubArrayNameId = 17099;
inline constexpr int32_t kSubHelp = 7605;

// Each adds its template to the application's module (once) and answers its id.
int RegisterDSetSelResources();
int RegisterDSetSmplSelResources();
int RegisterDiagrResources();
int RegisterPAuswahlResources();
int RegisterSubDialogResources();
