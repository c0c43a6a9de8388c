#pragma once
// The folder choice of the file-name objects: the system's folder dialog titled
// "Verzeichnis suchen:", opened at the folder path names (when it names one).

class NewStr;

namespace platform {
class Window;
}

// True with the chosen folder in path; false, path unchanged, when cancelled.
bool BrowseForFolder(platform::Window *owner, NewStr &path);
