#pragma once
// Dialog templates and keys of the comment dialog.

inline constexpr int kCmntLinesDialog = 15430; // up to four single-line comments
inline constexpr int kCmntTextDialog = 15432;  // one multi-line comment with a check box
inline constexpr int kCmntHelpDialog = 15433;  // one full-size comment, OK, Cancel, Help
inline constexpr int kCmntPlainDialog = 15434; // one full-size comment, OK

inline constexpr int kCmntCheckId = 15435;
inline constexpr int kCmntSkipId = 15436;
inline constexpr int kCmntFirstEditId = 15438; // to 15441

inline constexpr int kCmntZoomIn = 1141;
inline constexpr int kCmntZoomOut = 1142;
inline constexpr int kCmntAccelerators = 1143;

// Adds the templates and the accelerator table to the application's module (once).
void RegisterCmntResources();
