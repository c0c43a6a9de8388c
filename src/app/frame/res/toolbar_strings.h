#pragma once
// The string resources of the toolbar commands: "hint\ntip", the hint shown in the status bar
// while the mouse rests on a button and the tip as its tooltip (a string without a line feed
// serves as both).

// Adds them to the application's resources (once).
void RegisterToolbarStrings();
