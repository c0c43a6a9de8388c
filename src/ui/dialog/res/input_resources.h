#pragma once
// Dialog templates of the one-value input dialogs and the button dialog.

// Number dialogs (a three-line prompt over an edit, or a narrower edit with a scroll bar).
inline constexpr int kInputNumber = 1270;      // OK, Cancel
inline constexpr int kInputNumberHelp = 1271;  // OK, Cancel, Help
inline constexpr int kInputNumberExtra = 1280; // OK, extra button, Cancel
// One text.
inline constexpr int kInputText = 1272;
inline constexpr int kInputTextHelp = 1273;
inline constexpr int kInputTextExtra = 1297;
// Two texts.
inline constexpr int kInputTwoTexts = 1294;
inline constexpr int kInputTwoTextsHelp = 1295;
inline constexpr int kInputTwoTextsExtra = 1296;
// Message with up to three buttons and a check box.
inline constexpr int kButtonDialog = 1285;

inline constexpr int kInputPromptId = 1275;
inline constexpr int kInputEditId = 1276;  // number edit, or the (first) text edit
inline constexpr int kInputEdit2Id = 1277; // number edit beside the scroll bar, or the second text
inline constexpr int kInputScrollId = 1278;
inline constexpr int kInputCheckId = 1279;
inline constexpr int kInputExtraId = 1281; // extra button; the second label of 1294 and 1295
// The second label of 1296, whose 1281 is the extra button.
inline constexpr int kInputLabel2AltId = 1282;
inline constexpr int kButtonFirstId = 1286; // buttons 1286, 1287, 1288

// Adds the templates to the application's module (once); returns id.
int RegisterInputResources(int id);
