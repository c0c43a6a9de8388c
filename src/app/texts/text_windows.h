#pragma once
// The main client's entry points into the text windows.

class Brelix;
class EditFrame;
class xdfile;
struct ProjectWindowRecord;

// Command 7497: a new editor at 500 x 300 in the current layer, activated.
EditFrame *OpenEditFrame(Brelix &client);
// An editor rebuilt from its project record and entries; message receives the entries' error
// (the window is kept with what was read).
EditFrame *RestoreEditFrame(Brelix &client, const ProjectWindowRecord &record, xdfile &project,
                            const char **message);
// Command 7119 and its enabler on the client's service hooks.
void InstallTextWindows(Brelix &client);
// The editor and description kinds (new windows and windows from a project).
void RegisterTextWindowKinds();
