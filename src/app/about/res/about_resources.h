#pragma once
// The dialog template of the program's information dialog.

inline constexpr int kAboutDialogId = 11402;
inline constexpr int kAboutHiddenId = 11403;
inline constexpr int kAboutWebLinkId = 11404;
inline constexpr int kAboutMailLinkId = 11405;
inline constexpr int kAboutNewsId = 11407;
inline constexpr int kAboutCreditsId = 11408;

// Places of the two scrolling texts in dialog units (left, top, right, bottom).
inline constexpr int kAboutNewsRect[4] = {7, 82, 299, 152};
inline constexpr int kAboutCreditsRect[4] = {7, 166, 299, 216};

// Adds the template to the application's module (once); returns kAboutDialogId.
int RegisterAboutResources();
