#pragma once
// The project commands of the main client (menu 7102) and the project name object's set-up.

class Brelix;

// Installs the project service of the client's command table and sets up its project name.
void InstallProjectCommands(Brelix &client);
// The last OpenProject ended because the user declined (closing question, file dialog,
// newer-format question), not because of an error.
bool ProjectOpenCancelled();
