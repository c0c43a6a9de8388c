#pragma once
// The main client's general import: the file filters of its three file-name objects, the
// commands of the data-file menus (7161-7179) and the client's hooks that reach the import
// (dropped files, transfer targets and their assignment, a clipboard bitmap as an array, the
// recent-project menu). The work itself is Brelix::ImportFile and its neighbours.

#include "app/client/file_filters.h"

class Brelix;

// After an import that filled sets: the views refreshed, the comment mark cleared and the new
// sets offered in a data view.
void ShowImportedSets(Brelix &client);

// Sets the filters and installs the DataFiles command hook and the client's import hooks.
void InstallGeneralImport(Brelix &client);
