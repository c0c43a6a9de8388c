#pragma once
// The template of the interactive alignment dialog "Ausrichten", its two button menus and its
// accelerator table.

inline constexpr int kAlignDialogId = 19400;
inline constexpr int kAlignAcceleratorsId = 19401;

// Buttons.
inline constexpr int kAlDiscard = 19402;   // "&Verwerfen"
inline constexpr int kAlCentreOne = 19403; // "&o"
inline constexpr int kAlShiftText = 19404; // shift of sub-field 1
inline constexpr int kAlAutoLimit = 19405; // "&Auto-Limit"
inline constexpr int kAlLimitRun = 19406;  // "     ... bis &Limit:"
inline constexpr int kAlPadHelp = 19407;   // "&?  "
inline constexpr int kAlCentroid = 19408;  // "&c"
inline constexpr int kAlExchange = 19409;  // "&u"
inline constexpr int kAlHome = 19410;      // keys: Home, End, PageUp, PageDown
inline constexpr int kAlEnd = 19411;
inline constexpr int kAlPageUp = 19412;
inline constexpr int kAlPageDown = 19413;
inline constexpr int kAlLeft = 19414;
inline constexpr int kAlRight = 19415;
inline constexpr int kAlUp = 19416;
inline constexpr int kAlDown = 19417;
inline constexpr int kAlCtrlHome = 19420; // Ctrl+Home, End, PageUp, PageDown
inline constexpr int kAlCtrlEnd = 19421;
inline constexpr int kAlCtrlPageUp = 19422;
inline constexpr int kAlCtrlPageDown = 19423;
inline constexpr int kAlCtrlLeft = 19424; // Ctrl+Left, Right, Up, Down
inline constexpr int kAlCtrlRight = 19425;
inline constexpr int kAlCtrlUp = 19426;
inline constexpr int kAlCtrlDown = 19427;

// Edits.
inline constexpr int kAlBackgroundFirst = 19430; // 19430..19432
inline constexpr int kAlLevelFirst = 19433;      // 19433..19435
inline constexpr int kAlKeepMenu = 19436;        // menu button beside "&Verwerfen"
inline constexpr int kAlLimit = 19437;
inline constexpr int kAlSearchRadius = 19438;
inline constexpr int kAlSearchCount = 19439;
inline constexpr int kAlInterpRadius = 19440;
inline constexpr int kAlMethodGroup = 19441; // buttons 19442..19446
inline constexpr int kAlList = 19447;
inline constexpr int kAlFlagFirst = 19448; // check box 19448 + bit, bits 0..9

// Second pad.
inline constexpr int kAlCentreTwo = 19463;
inline constexpr int kAlLeft2 = 19464;
inline constexpr int kAlRight2 = 19465;
inline constexpr int kAlUp2 = 19466;
inline constexpr int kAlDown2 = 19467;
inline constexpr int kAlRotationText = 19468;

inline constexpr int kAlPreview = 19469;      // "Vo&rschau"
inline constexpr int kAlPreviewWhole = 19470; // "... gan&zes Bild"
inline constexpr int kAlGain = 19471;
inline constexpr int kAlGainLabel = 19472;
inline constexpr int kAlStopAbove = 19473;
inline constexpr int kAlStopLabel = 19474;
inline constexpr int kAlPadLabel = 19475;
inline constexpr int kAlStarMatch = 19476;       // "Stern&feld-Match"
inline constexpr int kAlStarMatchMenu = 19477;   // its menu button
inline constexpr int kAlStarMatchNew = 19478;    // "Ausrichten mit neuen Einstellungen"
inline constexpr int kAlResolutionGroup = 19479; // buttons 19480..19483
inline constexpr int kAlAddImages = 19489;       // "Bilder add&ieren"
inline constexpr int kAlClose = 19490;           // "Schließen"
inline constexpr int kAlAccept = 19491;          // "&Übernehmen"
inline constexpr int kAlNextLine = 19492;        // Alt and "+"
inline constexpr int kAlPreviousLine = 19493;    // Alt and "-"
inline constexpr int kAlPictureFirst = 19494;    // preview windows 19494 + window index

// Help topics.
inline constexpr int kAlHelpDialog = 7649;
inline constexpr int kAlHelpPad = 6320;

// Adds the template, the menus and the accelerators to the application's module (once);
// returns kAlignDialogId.
int RegisterAlignDialogResources();
