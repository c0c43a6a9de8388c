#pragma once
// The program's own icons: the frame's large icon and the small one (also the picture of the
// information dialog), both one drawing of a night sky with stars.

// Adds both icons to the application's resources (once).
void RegisterProgramIcons();
