#pragma once
// Moving a file to the desktop trash (the freedesktop trash of the user's data folder:
// files/ and info/*.trashinfo under $XDG_DATA_HOME/Trash, else ~/.local/share/Trash), so that a
// removal can be undone.

// True when the file is in the trash now; false leaves it where it was.
bool MoveFileToTrash(const char *path);
